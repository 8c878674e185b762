#!/usr/bin/python3
"""The main menu draws on a phone: the page opens at 390 x 844 CSS px, ratio 3, draws its first
frame within 5 s of the navigation, fills the screen with a canvas at the device pixel ratio, and
its screenshot shows the menu where the menu's template puts it: the Play button in its colour,
light title and label text, and a picture that is not one flat colour.
With --desktop-bin, the desktop's own screenshot of the menu is checked the same way, which
shows the layout is read as the game reads it, and the button's colour is compared loosely."""

import os
import subprocess
import tempfile

import cdp
import png
import webtest as wt

FIRST_FRAME_LIMIT_S = 5.0
NEAR = 28          # per channel: the browser's and the desktop's rasterisers differ a little
LIGHT = (235, 235, 235)


def check_menu(image, layout, scale, who):
    """The menu's checks on one screenshot; layout boxes are in CSS px, `scale` image px per CSS
    px. Returns the Play button's mean colour."""
    whole = (0, 0, image.width, image.height)
    colours = image.colour_count(whole, step=max(1, image.width // 200))
    if colours < 16:
        raise wt.Failure("%s: the screen has %d colours: a blank or one-colour canvas, not the menu" % (who, colours))
    start = layout["Start"]
    if start["colour"] is None:
        raise wt.Failure("the menu's Start button has no Image colour in its template")
    button = wt.scaled(start["box"], scale)
    # The button's sides, clear of its label.
    sides = [wt.inset((button[0], button[1], button[0] + (button[2] - button[0]) * 0.2, button[3]), 0.1, 0.15),
             wt.inset((button[2] - (button[2] - button[0]) * 0.2, button[1], button[2], button[3]), 0.1, 0.15)]
    for side in sides:
        share = image.share_near(side, start["colour"], NEAR)
        if share < 0.8:
            raise wt.Failure("%s: only %.0f%% of the Play button's side %s is its colour %s (mean %s)" % (
                who, share * 100, fmt(side), start["colour"], fmt(image.mean(side))))
    h = button[3] - button[1]
    above = (button[0], button[1] - 1.5 * h, button[2], button[1] - 0.5 * h)
    if image.share_near(above, start["colour"], NEAR) > 0.5:
        raise wt.Failure("%s: the screen above the Play button is its colour too: no button drawn" % who)
    for name, box in (("Title", layout["Title"]["box"]), ("Label", start["box"])):
        region = wt.scaled(box, scale)
        light = image.share_near(region, LIGHT, 40)
        if light < 0.01:
            raise wt.Failure("%s: the %s region %s has no light text (%.2f%% light pixels)" % (
                who, name, fmt(region), light * 100))
    return image.mean(wt.inset(button, 0.05, 0.15))


def fmt(values):
    return "(" + ", ".join("%.0f" % v for v in values) + ")"


def desktop_reference(desktop_bin, assets, out_dir):
    """The desktop's menu screenshot and its layout at 540 x 960, or None with a note when the
    desktop cannot open a window here."""
    shot = os.path.join(out_dir, "menu-desktop.png")
    with tempfile.TemporaryDirectory(prefix="stillblade-save-") as save:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        r = subprocess.run([desktop_bin, "--video-driver", "offscreen", "--frames", "5", "--screenshot", shot,
                            "--save-dir", save], env=env, capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or not os.path.isfile(shot):
        wt.note("note: no desktop reference (exit %d: %s)" % (r.returncode, (r.stderr or r.stdout).strip()[:300]))
        return None
    image = png.read(shot)
    canvas = {"left": 0, "top": 0, "width": image.width, "height": image.height}
    return image, wt.screen_layout(assets, "MainMenuScreen", canvas)


def main():
    args = wt.arguments(__doc__, desktop="optional")
    desktop_bin = getattr(args, "desktop_bin", None)
    with cdp.Browser(args.page_dir) as browser:
        line = wt.open_game(browser)
        origin = browser.evaluate("performance.timeOrigin")
        first_ms = line.timestamp - origin
        wt.note("first frame %.0f ms after the navigation started (page clock; %.0f ms as seen here)" % (
            first_ms, (line.received - browser.navigated_at) * 1000))
        wt.write_figure(args.out_dir, "first_frame_ms.txt", "%.0f" % first_ms)
        if first_ms > FIRST_FRAME_LIMIT_S * 1000:
            raise wt.Failure("the first frame came %.1f s after the navigation, over %.0f s" % (
                first_ms / 1000, FIRST_FRAME_LIMIT_S))

        title = browser.evaluate("document.title")
        if title != "Stillblade":
            raise wt.Failure("the page title is %r, not 'Stillblade'" % title)
        canvas = wt.canvas_rect(browser)
        view = browser.evaluate("[innerWidth, innerHeight, document.documentElement.scrollHeight, "
                                "document.documentElement.scrollWidth]")
        wt.note("viewport %dx%d, canvas %s" % (view[0], view[1], canvas))
        if abs(canvas["width"] - view[0]) > 1 or abs(canvas["height"] - view[1]) > 1:
            raise wt.Failure("the canvas (%gx%g CSS px) does not fill the %dx%d portrait viewport" % (
                canvas["width"], canvas["height"], view[0], view[1]))
        if view[2] > view[1] + 1 or view[3] > view[0] + 1:
            raise wt.Failure("the page scrolls: %dx%d of content in a %dx%d viewport" % (view[3], view[2], view[0], view[1]))
        for axis, buffer in (("width", "bufferWidth"), ("height", "bufferHeight")):
            want = canvas[axis] * canvas["dpr"]
            if abs(canvas[buffer] - want) > canvas["dpr"]:
                raise wt.Failure("the canvas draws %d px across its %g CSS px %s: not at the device pixel ratio %g" % (
                    canvas[buffer], canvas[axis], axis, canvas["dpr"]))

        wt.after_frames(browser, 10)
        browser.screenshot(os.path.join(args.out_dir, "menu.png"))
        small = os.path.join(args.out_dir, "menu-css-px.png")
        browser.screenshot(small, scale=1 / canvas["dpr"])
        layout = wt.screen_layout(args.assets, "MainMenuScreen", canvas)
        web_button = check_menu(png.read(small), layout, 1.0, "browser")
        wt.note("browser: the menu is drawn; Play button mean colour %s" % fmt(web_button))

    if desktop_bin:
        ref = desktop_reference(desktop_bin, args.assets, args.out_dir)
        if ref:
            image, layout = ref
            desk_button = check_menu(image, layout, 1.0, "desktop")
            wt.note("desktop: Play button mean colour %s" % fmt(desk_button))
            if any(abs(a - b) > NEAR for a, b in zip(web_button, desk_button)):
                raise wt.Failure("the Play button's colour differs from the desktop's: %s against %s" % (
                    fmt(web_button), fmt(desk_button)))


if __name__ == "__main__":
    wt.run("web.menu_draws", main)
