#!/usr/bin/python3
"""Frame time in the browser while the bot plays (?autoplay): the intervals between the page's
animation frames, on which the game's main loop runs, sampled over a stretch of level play, as
median, 95th percentile and worst, written to frame_time.txt for docs/performance.md. It
checks only that frames keep coming; the figures are for reading, never a threshold."""

import statistics

import cdp
import webtest as wt

SETTLE_FRAMES = 120   # past the menu and the first level's loading
SAMPLE_FRAMES = 600


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


def metrics(browser):
    return {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir) as browser:
        wt.open_game(browser, "autoplay")
        wt.after_frames(browser, SETTLE_FRAMES)
        browser.call("Performance.enable")
        before = metrics(browser)
        stamps = browser.evaluate("""new Promise(done => {
            const t = [];
            const f = (now) => { t.push(now); if (t.length <= %d) requestAnimationFrame(f); else done(t); };
            requestAnimationFrame(f);
        })""" % SAMPLE_FRAMES, timeout=600)
        after = metrics(browser)
        gaps = [b - a for a, b in zip(stamps, stamps[1:])]
        # The page's main thread per frame: JavaScript and wasm, and all its tasks (the drawing
        # itself, SwiftShader's, runs in the GPU process and is not in these).
        script_ms = (after["ScriptDuration"] - before["ScriptDuration"]) * 1000 / len(gaps)
        task_ms = (after["TaskDuration"] - before["TaskDuration"]) * 1000 / len(gaps)
        errors = [l.text for l in browser.lines(browser.mark) if l.text.startswith("stillblade: error:")]
        if errors:
            raise wt.Failure("the page failed during the sample: %s" % errors[0])
        won = [l.text for l in browser.lines(browser.mark) if l.text.startswith("level ")]
    median, p95 = statistics.median(gaps), percentile(gaps, 95)
    text = ("frames sampled: %d (after %d frames of play, bot playing)\n"
            "frame interval median: %.1f ms (%.0f fps)\nframe interval p95: %.1f ms\nframe interval worst: %.1f ms\n"
            "frames over 20 ms: %d\nmain thread per frame: %.1f ms of script (the game), %.1f ms of tasks in all\n"
            "bot lines during the sample: %s" % (
                len(gaps), SETTLE_FRAMES, median, 1000 / median, p95, max(gaps),
                sum(1 for g in gaps if g > 20), script_ms, task_ms, "; ".join(won) or "none"))
    wt.note(text)
    wt.write_figure(args.out_dir, "frame_time.txt", text)


if __name__ == "__main__":
    wt.run("web.frame_time", main)
