#!/usr/bin/python3
"""A finger plays level 1 on a phone. With ?trace, a tap on the menu's Play button starts the
game; then one finger pulled like a slingshot dashes the player away from the pull (the trace
shows Game/DragStart, Game/DragEnd, the player moving along the pull's direction), and only the
first finger aims: a second finger put down, moved and lifted during a drag changes nothing, and
when the first finger is lifted while the second is still down, the drag ends there and the
second finger starts nothing."""

import math
import time

import cdp
import webtest as wt

MOVES = 8
DURATION = 0.4
MAX_ANGLE_DEG = 10.0


def expected_direction(start, end):
    """The world direction (x, z) a pull from start to end (CSS px, y down) dashes towards: away
    from the finger, screen x to world x and screen up to world z."""
    dx, dz = start[0] - end[0], end[1] - start[1]
    n = math.hypot(dx, dz)
    return dx / n, dz / n


def angle_deg(a, b):
    dot = max(-1.0, min(1.0, a[0] * b[0] + a[1] * b[1]))
    return math.degrees(math.acos(dot))


def wait_still(browser, since):
    """Until the player stands (after a dash: Game/MovingEnd)."""
    return wt.wait_frame(browser, "the player standing", lambda f: f.get("player") and not f["player"]["moving"],
                         since)


def restart_level(browser, assets):
    """After a death: taps the result screen's button ("Retry" after a loss) where its layout puts
    it, as a player would, and waits for the level to start again; returns the console index
    after it."""
    wt.wait_frame(browser, "the result screen after the death", lambda f: f.get("screen") == "ResultScreen",
                  browser.mark)
    wt.after_frames(browser, 30)  # the screen fades in
    layout = wt.screen_layout(assets, "ResultScreen", wt.canvas_rect(browser))
    mark = len(browser.console)
    browser.tap(wt.centre(layout["Next"]["box"]))
    line, _ = wt.wait_frame(browser, "the level starting again (Game/LevelStarted)",
                            wt.has_key("Game/LevelStarted"), mark)
    return line.index + 1


def keys_between(browser, since, until=None):
    keys = []
    for line, frame in wt.frames_since(browser, since):
        if until is not None and line.index >= until:
            break
        keys.extend(frame.get("keys", []))
    return keys


def check_dash(browser, since, pull, what):
    """After a release: the drag ended, the player dashes away from the pull and moves. The
    direction is read at the dash's top speed: on the way up each axis of the velocity meets its
    target on its own (the dash rule moves them towards it separately), so only there does the
    velocity point where the dash was aimed."""
    end_line, end = wt.wait_frame(browser, "Game/DragEnd after %s" % what, wt.has_key("Game/DragEnd"), since)
    wt.wait_frame(browser, "the player dashing after %s" % what,
                  lambda f: f.get("player") and f["player"]["moving"] and wt.speed(f) > 0.5, since)
    _, later = wait_still(browser, end_line.index + 1)
    dash = [f for line, f in wt.frames_since(browser, end_line.index)
            if f["frame"] <= later["frame"] and f.get("player") and f["player"]["moving"]]
    # Up to the first slowdown: braking, or a wall or enemy in the way turning the dash.
    top = dash[0]
    for f in dash:
        if wt.speed(f) < wt.speed(top) * 0.95:
            break
        if wt.speed(f) >= wt.speed(top):
            top = f
    v = top["player"]["velocity"]
    n = wt.speed(top)
    direction = (v[0] / n, v[2] / n)
    want = expected_direction(*pull)
    off = angle_deg(direction, want)
    wt.note("  %s: dash from frame %d, top speed %.2f at frame %d, direction (%.2f, %.2f), the pull's (%.2f, %.2f): "
            "%.1f deg off" % (what, dash[0]["frame"], n, top["frame"], direction[0], direction[1], want[0], want[1], off))
    if off > MAX_ANGLE_DEG:
        raise wt.Failure("%s: the player dashed towards (%.2f, %.2f), %.0f deg away from the pull's (%.2f, %.2f)" % (
            what, direction[0], direction[1], off, want[0], want[1]))
    start_pos = end["player"]["position"]
    moved = math.hypot(later["player"]["position"][0] - start_pos[0], later["player"]["position"][2] - start_pos[2])
    if moved < 0.5:
        raise wt.Failure("%s: the player moved only %.2f m in the dash" % (what, moved))
    return later


def one_finger(browser, a, b, c, out_dir):
    """A plain slingshot pull with one finger; the screen while aiming is kept."""
    mark = len(browser.console)
    browser.drag(a, b, MOVES, DURATION, release=False)
    browser.screenshot(out_dir + "/level-aiming.png")
    browser.finger_up(0)
    return mark, (a, b)


def second_finger_during_drag(browser, a, b, c, out_dir):
    """Finger 0 pulls; finger 1 comes down elsewhere, sweeps and lifts; then finger 0 finishes
    its pull. Nothing of finger 1 may end the drag or move the player."""
    mark = len(browser.console)
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    browser.finger_down(a, 0)
    browser.glide(a, mid, MOVES // 2, DURATION / 2, 0)
    browser.finger_down(c, 1)
    browser.glide(c, (c[0] + 120, c[1] - 200), MOVES, DURATION, 1)
    browser.finger_up(1)
    wt.after_frames(browser, 10)
    keys = keys_between(browser, mark)
    if "Game/DragEnd" in keys:
        raise wt.Failure("a second finger ended the first finger's drag (trace keys %s)" % keys)
    if any(f.get("player") and f["player"]["moving"] for _, f in wt.frames_since(browser, mark)):
        raise wt.Failure("a second finger made the player dash while the first was still down")
    browser.glide(mid, b, MOVES // 2, DURATION / 2, 0)
    time.sleep(DURATION / MOVES)
    browser.finger_up(0)
    return mark, (a, b)


def first_finger_lifted_first(browser, a, b, c, out_dir):
    """Finger 0 pulls, finger 1 comes down, finger 0 lifts: the drag ends with finger 0's pull.
    Finger 1 then sweeps and lifts and must start no drag of its own."""
    mark = len(browser.console)
    browser.finger_down(a, 0)
    browser.glide(a, b, MOVES, DURATION, 0)
    browser.finger_down(c, 1)
    time.sleep(DURATION / MOVES)
    browser.finger_up(0)
    released = len(browser.console)
    browser.glide(c, (c[0] - 100, c[1] + 150), MOVES, DURATION, 1)
    browser.finger_up(1)
    wt.after_frames(browser, 10)
    later = keys_between(browser, released)
    if later.count("Game/DragStart") > 0:
        raise wt.Failure("the second finger started a drag of its own after the first was lifted (keys %s)" % later)
    return mark, (a, b)


# Each case: what it drives, the pull as fractions of the canvas (start, end) and where the
# second finger goes down. The pulls are short, so the dashes stay clear of the walls: up and to
# the right, up and to the left, then back down.
CASES = [
    (one_finger, (0.5, 0.55), (0.46, 0.58), None),
    (second_finger_during_drag, (0.5, 0.55), (0.54, 0.58), (0.25, 0.85)),
    (first_finger_lifted_first, (0.5, 0.55), (0.5, 0.50), (0.8, 0.3)),
]


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir) as browser:
        wt.open_game(browser, "trace")
        since = wt.start_game_by_touch(browser, args.assets)
        canvas = wt.canvas_rect(browser)
        at = lambda f: (canvas["left"] + f[0] * canvas["width"], canvas["top"] + f[1] * canvas["height"])
        wait_still(browser, since)
        for i, (drive, a, b, c) in enumerate(CASES):
            wt.note("%s:" % drive.__name__)
            mark, pull = drive(browser, at(a), at(b), at(c) if c else None, args.out_dir)
            starts = keys_between(browser, mark).count("Game/DragStart")
            if starts != 1:
                raise wt.Failure("%s: %d drags started, one expected" % (drive.__name__, starts))
            after = check_dash(browser, mark, pull, drive.__name__)
            if not after["player"]["alive"] and i + 1 < len(CASES):
                # The level's gunners play on the browser's real clock, so on a slow machine one
                # may get a shot in; the dash was checked, and the next case starts the level again.
                wt.note("  the player died after the dash; restarting the level for the next case")
                since = restart_level(browser, args.assets)
                wait_still(browser, since)
        browser.screenshot(args.out_dir + "/level-after-drags.png")


if __name__ == "__main__":
    wt.run("web.touch_drag_dashes", main)
