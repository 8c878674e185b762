#!/usr/bin/python3
"""The browser driver itself, on a fixture page (tests/web/fixture/): phone emulation, console
lines, touch sequences as the page's listeners see them, screenshots, reload in the same
profile, uncaught exceptions, and a teardown that leaves no chromium and no temp folder. The
game's browser tests stand on each of these."""

import argparse
import os
import re
import signal

import cdp
import png
import webtest as wt

FIXTURE = os.path.join(wt.HERE, "fixture")


def touch_lines(browser, since):
    return [l.text[len("fixture: "):] for l in browser.lines(since) if l.text.startswith("fixture: touch")]


def settle(browser, since, count):
    """Until the fixture has logged `count` touch events since `since`."""
    for _ in range(count):
        line = browser.wait_console(r"^fixture: touch", 10, since=since)
        since = line.index + 1
    wt.after_frames(browser, 2)


# Each case: what it does, and the touch events the page must see (kind, changed fingers, how
# many are down after it).
TOUCH_CASES = [
    ("one-finger drag", lambda b: b.drag((100, 400), (100, 500), moves=4, duration=0.1),
     ["touchstart 0:100,400 down=1", "touchmove 0:100,425 down=1", "touchmove 0:100,450 down=1",
      "touchmove 0:100,475 down=1", "touchmove 0:100,500 down=1", "touchend 0:100,500 down=0"]),
    ("second finger comes and goes", lambda b: (b.finger_down((50, 60), 0), b.finger_down((300, 700), 1),
                                                b.finger_move((310, 690), 1), b.finger_up(1), b.finger_up(0)),
     ["touchstart 0:50,60 down=1", "touchstart 1:300,700 down=2", "touchmove 1:310,690 down=2",
      "touchend 1:310,690 down=1", "touchend 0:50,60 down=0"]),
    ("first finger lifted first", lambda b: (b.finger_down((50, 60), 0), b.finger_down((300, 700), 1),
                                             b.finger_up(0), b.finger_move((200, 600), 1), b.finger_up(1)),
     ["touchstart 0:50,60 down=1", "touchstart 1:300,700 down=2", "touchend 0:50,60 down=1",
      "touchmove 1:200,600 down=1", "touchend 1:200,600 down=0"]),
    ("cancelled by the system", lambda b: (b.finger_down((80, 90), 0), b.fingers_cancel()),
     ["touchstart 0:80,90 down=1", "touchcancel 0:80,90 down=0"]),
]


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--out-dir", default=os.path.join(os.getcwd(), "web-test-out"), help="where screenshots go")
    out_dir = p.parse_args().out_dir
    os.makedirs(out_dir, exist_ok=True)
    browser = cdp.Browser(FIXTURE)
    with browser:
        wt.open_game(browser, "trace")
        device = browser.evaluate("[innerWidth, innerHeight, devicePixelRatio, navigator.maxTouchPoints, "
                                  "'ontouchstart' in window, matchMedia('(pointer: coarse)').matches]")
        if device[:3] != [390, 844, 3] or device[3] < 1 or not device[4]:
            raise wt.Failure("the phone emulation is off: [width, height, ratio, touch points, touch events, "
                             "coarse pointer] = %s" % device)
        if browser.evaluate("document.body.dataset.state") != "running":
            raise wt.Failure("the fixture's state is not 'running'")
        if not any(l.text.startswith("trace: ") for l in browser.lines()):
            raise wt.Failure("no trace line collected from the console")

        for name, drive, want in TOUCH_CASES:
            since = len(browser.console)
            drive(browser)
            settle(browser, since, len(want))
            got = touch_lines(browser, since)
            if got != want:
                raise wt.Failure("%s: the page saw\n  %s\ninstead of\n  %s" % (name, "\n  ".join(got), "\n  ".join(want)))
            wt.note("touch: %s ok" % name)

        full = png.decode(browser.screenshot(os.path.join(out_dir, "fixture.png")))
        small = png.decode(browser.screenshot(os.path.join(out_dir, "fixture-css-px.png"), scale=1 / 3))
        if (full.width, full.height, small.width, small.height) != (1170, 2532, 390, 844):
            raise wt.Failure("screenshots of %dx%d and %dx%d, 1170x2532 and 390x844 expected" % (
                full.width, full.height, small.width, small.height))
        # The band: x from 1/4 to 3/4, y from 70% to 80% of the height down (GL's y is up).
        for image in (full, small):
            band = (image.width * 0.3, image.height * 0.72, image.width * 0.7, image.height * 0.78)
            outside = (image.width * 0.3, image.height * 0.4, image.width * 0.7, image.height * 0.5)
            if image.share_near(band, (0x1f, 0x6f, 0xd1), 4) < 0.99 or image.share_near(outside, (31, 41, 51), 4) < 0.99:
                raise wt.Failure("the %dx%d screenshot does not show the fixture's blue band where it is drawn" % (
                    image.width, image.height))

        first = int(re.search(r"run (\d+)", browser.wait_console(r"^fixture: run", 10).text).group(1))
        browser.reload()
        wt.wait_first_frame(browser)
        again = int(re.search(r"run (\d+)", browser.wait_console(r"^fixture: run", 10).text).group(1))
        if again != first + 1:
            raise wt.Failure("after a reload the fixture counts run %d, not %d: the profile was not kept" % (again, first + 1))

        browser.navigate("index.html?throw")
        try:
            browser.wait_console(r"^never printed$", 30)
            raise wt.Failure("an uncaught exception in the page went unseen")
        except cdp.BrowserError as e:
            if "thrown on purpose" not in str(e):
                raise wt.Failure("waiting stopped for another reason than the page's exception: %s" % e)
        pid, profile = browser._proc.pid, browser.profile_dir

    # The switch the no-WebGL2 test uses takes WebGL2 away indeed.
    with cdp.Browser(FIXTURE, flags=["--disable-webgl2"]) as bare:
        bare.navigate("index.html")
        bare.wait_console(r"^stillblade: error: no WebGL2$", 60)

    try:
        os.killpg(pid, 0)
        raise wt.Failure("chromium's process group %d outlived the driver" % pid)
    except ProcessLookupError:
        pass
    if os.path.exists(profile):
        raise wt.Failure("the profile folder %s was left behind" % profile)


if __name__ == "__main__":
    wt.run("web.driver_on_fixture", main)
