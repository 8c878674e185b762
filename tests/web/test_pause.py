#!/usr/bin/python3
"""The pause on a phone's browser. With ?trace, a tap on Play starts level 1; Escape pauses it
(the trace shows Pause/Open, then paused frames whose game time stands still), a tap on the pause
screen's Resume resumes it; the page losing its focus (a blur: another tab, the home button)
pauses it by itself, the focus coming back does not resume it, and the back key (Escape) does."""

import cdp
import webtest as wt

PAUSED_FRAMES = 30


def key(browser, code, key_name, vk):
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "code": code, "key": key_name,
                                                 "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})


def escape(browser):
    key(browser, "Escape", "Escape", 27)


def still_while_paused(browser, since, what):
    """The paused frames from `since` on: at least PAUSED_FRAMES of them, every one with the game
    time of the first."""
    wt.after_frames(browser, PAUSED_FRAMES + 5)
    paused = [f for _, f in wt.frames_since(browser, since) if f.get("paused")]
    if len(paused) < PAUSED_FRAMES:
        raise wt.Failure("%s: %d paused frames traced, at least %d expected" % (what, len(paused), PAUSED_FRAMES))
    times = {f["gameTime"] for f in paused}
    if len(times) != 1:
        raise wt.Failure("%s: the game time moved while paused: %s" % (what, sorted(times)[:5]))
    wt.note("  %s: %d paused frames at game time %s" % (what, len(paused), paused[0]["gameTime"]))


def resumed(browser, since, what):
    wt.wait_frame(browser, "%s: Pause/Resume" % what, wt.has_key("Pause/Resume"), since)
    line, _ = wt.wait_frame(browser, "%s: a frame of the world's again" % what,
                            lambda f: not f.get("paused") and f.get("screen") == "GameScreen", since)
    _, later = wt.wait_frame(browser, "%s: the game time going on" % what, lambda f: not f.get("paused"), line.index + 1)
    return later


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir) as browser:
        wt.open_game(browser, "trace")
        wt.start_game_by_touch(browser, args.assets)
        wt.after_frames(browser, 30)

        wt.note("Escape, then Resume:")
        mark = len(browser.console)
        escape(browser)
        line, _ = wt.wait_frame(browser, "Escape: Pause/Open", wt.has_key("Pause/Open"), mark)
        still_while_paused(browser, line.index + 1, "Escape")
        browser.screenshot(args.out_dir + "/paused.png")
        layout = wt.screen_layout(args.assets, "PauseScreen", wt.canvas_rect(browser))
        mark = len(browser.console)
        browser.tap(wt.centre(layout["Resume"]["box"]))
        resumed(browser, mark, "Resume")

        wt.note("a blur, the focus back, then Escape:")
        wt.after_frames(browser, 10)
        mark = len(browser.console)
        browser.evaluate("window.dispatchEvent(new FocusEvent('blur')), true")
        line, frame = wt.wait_frame(browser, "the blur heard", lambda f: "focus lost" in f.get("input", []), mark)
        if "Pause/Open" not in frame.get("keys", []):
            raise wt.Failure("the blur did not pause the game: %s" % frame)
        still_while_paused(browser, line.index + 1, "blur")
        mark = len(browser.console)
        browser.evaluate("window.dispatchEvent(new FocusEvent('focus')), true")
        wt.wait_frame(browser, "the focus back", lambda f: "focus gained" in f.get("input", []), mark)
        still_while_paused(browser, mark, "focus back")
        mark = len(browser.console)
        escape(browser)
        resumed(browser, mark, "Escape after the blur")


if __name__ == "__main__":
    wt.run("web.pause", main)
