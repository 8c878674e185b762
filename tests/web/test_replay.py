#!/usr/bin/python3
"""A recording made on the desktop plays the same levels in the browser. The desktop's bot plays
with --headless --autoplay --record --trace until three levels (--levels N) are won and the next has been
asked for; the recording is cut there and copied beside a copy of the page; the page opens with
?replay=rec.txt&trace and must show the desktop's "level N won" lines for those levels in
order. Its `trace: ` lines are then compared with the desktop's trace frame by frame (numbers
as numbers, exactly): the first frame that differs and its fields, and for each field the first
frame where it differs, are printed and written to replay_first_difference.txt (and .json) in
the output folder. Differences are reported, not failed: only the levels won decide.
Last, the replay runs again with ?frames=N to stop on the first result screen, which is kept as
result.png (the bot taps Next at once, so a live run shows it for two frames only)."""

import json
import math
import os
import re
import shutil
import subprocess
import tempfile

import cdp
import webtest as wt
from test_autoplay import LEVEL_LIMIT

LEVELS = 3
FRAMES_PER_LEVEL = 60 * 60    # the bot wins a level in about 10 s of game time
AFTER_LAST_LEVEL = 30         # frames kept after the bot asks for the next level


def record_on_desktop(desktop_bin, work, levels):
    rec, trace = os.path.join(work, "desktop-rec.txt"), os.path.join(work, "desktop-trace.jsonl")
    save = tempfile.mkdtemp(prefix="stillblade-save-", dir=work)
    frames_limit = FRAMES_PER_LEVEL * levels
    r = subprocess.run([desktop_bin, "--headless", "--autoplay", "--frames", str(frames_limit), "--record", rec,
                        "--trace", trace, "--save-dir", save], capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise wt.Failure("the desktop recording run failed (%d): %s" % (r.returncode, (r.stderr or r.stdout)[-500:]))
    frames = [json.loads(l) for l in open(trace)]
    nexts = [f["frame"] for f in frames if "Result/Next" in f["keys"]]
    if len(nexts) < levels:
        raise wt.Failure("the desktop's bot asked for the next level only %d times in %d frames:\n%s" % (
            len(nexts), frames_limit, r.stdout))
    cut = min(nexts[levels - 1] + AFTER_LAST_LEVEL, len(frames))
    with open(rec) as f:
        lines = f.read().split("\n")
    # The header, then one line per frame from frame 1.
    kept = [lines[0]] + [l for l in lines[1:] if l and not l.startswith("#")][:cut]
    with open(rec, "w") as f:
        f.write("\n".join(kept) + "\n")
    return rec, trace, cut


def result_screen_frame(trace):
    for line in open(trace):
        frame = json.loads(line)
        if frame["screen"] == "ResultScreen":
            return frame["frame"]
    raise wt.Failure("the desktop's trace shows no result screen")


def desktop_replay(desktop_bin, rec, work):
    """What the desktop's own replay of the cut recording prints: the lines to expect."""
    save = tempfile.mkdtemp(prefix="stillblade-save-", dir=work)
    out = os.path.join(work, "desktop-replay.jsonl")
    r = subprocess.run([desktop_bin, "--headless", "--replay", rec, "--trace", out, "--save-dir", save],
                       capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise wt.Failure("the desktop's replay of its recording failed (%d): %s" % (r.returncode, r.stderr[-500:]))
    return [l for l in r.stdout.split("\n") if re.match(r"^level \d+ (won|lost)\b", l)], out


def flatten(value, path, out):
    if isinstance(value, dict):
        for k, v in value.items():
            flatten(v, path + "." + k if path else k, out)
    elif isinstance(value, list) and path != "keys":
        for i, v in enumerate(value):
            flatten(v, "%s[%d]" % (path, i), out)
    else:
        out[path] = value
    return out


def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and float(a) == float(b)
    return a == b


def compare(desktop, browser):
    """First differing frame, its fields, and each field's first differing frame."""
    first, first_fields, per_field = None, [], {}
    for d in desktop:
        n = d["frame"]
        b = browser.get(n)
        if b is None:
            if first is None:
                first, first_fields = n, [("(frame)", "traced", "missing")]
            per_field.setdefault("(frame)", (n, "traced", "missing"))
            continue
        fd, fb = flatten(d, "", {}), flatten(b, "", {})
        diffs = [(k, fd.get(k), fb.get(k)) for k in sorted(set(fd) | set(fb)) if not same(fd.get(k), fb.get(k))]
        for k, x, y in diffs:
            per_field.setdefault(k, (n, x, y))
        if diffs and first is None:
            first, first_fields = n, diffs
    return first, first_fields, per_field


def describe(first, fields, per_field, frames):
    if first is None:
        return "The browser's trace equals the desktop's for all %d frames." % frames
    lines = ["First frame that differs: %d (of %d)" % (first, frames), "Fields that differ there (desktop -> browser):"]
    for k, x, y in fields:
        delta = ""
        if isinstance(x, (int, float)) and isinstance(y, (int, float)) and not isinstance(x, bool):
            delta = "  (difference %.3g)" % abs(float(x) - float(y))
        lines.append("  %s: %s -> %s%s" % (k, json.dumps(x), json.dumps(y), delta))
    lines.append("First differing frame of each field:")
    for k, (n, x, y) in sorted(per_field.items(), key=lambda kv: kv[1][0]):
        lines.append("  %6d  %s: %s -> %s" % (n, k, json.dumps(x), json.dumps(y)))
    return "\n".join(lines)


def main():
    args = wt.arguments(__doc__, desktop="required", more=lambda p: p.add_argument(
        "--levels", type=int, default=LEVELS, help="how many levels the recording covers (default %d)" % LEVELS))
    work = tempfile.mkdtemp(prefix="stillblade-replay-")
    try:
        rec, raw_trace, cut = record_on_desktop(args.desktop_bin, work, args.levels)
        expected, replay_trace = desktop_replay(args.desktop_bin, rec, work)
        wt.note("desktop: %d frames recorded; its replay prints %s" % (cut, expected))
        wins = [l for l in expected if " won " in l]
        if len(wins) < args.levels:
            raise wt.Failure("the desktop's replay of its own recording won only %s" % expected)
        page = os.path.join(work, "page")
        shutil.copytree(args.page_dir, page)
        shutil.copy(rec, os.path.join(page, "rec.txt"))
        shutil.copy(rec, os.path.join(args.out_dir, "replay-rec.txt"))

        with cdp.Browser(page) as browser:
            wt.open_game(browser, "replay=rec.txt&trace")
            since = browser.mark
            for want in expected:
                line = browser.wait_console(r"^level \d+ (won|lost)\b", LEVEL_LIMIT, since=since, fail=wt.ERROR_LINE)
                since = line.index + 1
                wt.note("  browser: %s   (desktop: %s)" % (line.text, want))
                if line.text.split()[:3] != want.split()[:3]:
                    raise wt.Failure("the replay in the browser printed %r where the desktop printed %r" % (
                        line.text, want))
            wt.wait_frame(browser, "the recording's last frame %d" % cut, lambda f: f.get("frame", 0) >= cut, browser.mark)
            seen, seen_text = {}, {}
            for line, frame in wt.frames_since(browser, browser.mark):
                seen.setdefault(frame.get("frame"), frame)
                seen_text.setdefault(frame.get("frame"), line.text[len(wt.TRACE_PREFIX):])

            # The same profile again: a replay plays from a fresh save of its own, so the levels
            # the run above won neither move it on nor were kept in the player's progress.
            stop = result_screen_frame(raw_trace) + 1
            wt.open_game(browser, "replay=rec.txt&trace&frames=%d" % stop)
            browser.wait_console(r"^stillblade: stopped after %d frames$" % stop, LEVEL_LIMIT, fail=wt.ERROR_LINE)
            last = [f for _, f in wt.frames_since(browser, browser.mark)][-1]
            if last["frame"] != stop or last["screen"] != "ResultScreen":
                raise wt.Failure("?frames=%d stopped at frame %d on %s, not on the result screen" % (
                    stop, last["frame"], last["screen"]))
            want = json.loads(open(raw_trace).readlines()[stop - 1])
            if compare([want], {stop: last})[0] is not None:
                raise wt.Failure("the replay stopped at frame %d shows %s where the desktop's shows %s" % (
                    stop, json.dumps(last), json.dumps(want)))
            wt.after_frames(browser, 5)
            browser.screenshot(os.path.join(args.out_dir, "result.png"))

        desktop_text = [l.rstrip("\n") for l in open(raw_trace)][:cut]
        desktop = [json.loads(l) for l in desktop_text]
        desktop_again = [json.loads(l) for l in open(replay_trace)][:cut]
        if desktop_again != desktop:
            wt.note("note: the desktop's replay trace differs from its recording run's")
        first, fields, per_field = compare(desktop, seen)
        text = describe(first, fields, per_field, len(desktop))
        first_text = next((d["frame"] for d, t in zip(desktop, desktop_text) if seen_text.get(d["frame"]) != t), None)
        text += ("\nAs text, every line is the desktop's byte for byte." if first_text is None else
                 "\nAs text, the first line that differs is frame %d:\n  desktop: %s\n  browser: %s" % (
                     first_text, desktop_text[first_text - 1], seen_text.get(first_text)))
        wt.note(text)
        wt.write_figure(args.out_dir, "replay_first_difference.txt", text)
        with open(os.path.join(args.out_dir, "replay_first_difference.json"), "w") as f:
            json.dump({"frames": len(desktop), "first": first, "fields": fields,
                       "perField": {k: list(v) for k, v in per_field.items()},
                       "desktopFrame": desktop[first - 1] if first else None,
                       "browserFrame": seen.get(first) if first else None}, f, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    wt.run("web.replay_wins_the_desktop_levels", main)
