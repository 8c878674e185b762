"""What the browser tests share: their command line, the pass/fail ending, opening the game and
reading its console (the game's own lines and the per-frame `trace: ` JSON), and where the
game's buttons are on the phone's screen, worked out from the screen templates under assets/."""

import argparse
import json
import math
import os
import sys
import time
import traceback

import cdp

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))

# Limits against a hung page, never pass/fail thresholds: SwiftShader draws in software, and a
# loaded CI machine may be several times slower than a desktop.
LOAD_LIMIT = 180
STEP_LIMIT = 120

ERROR_LINE = r"^stillblade: error:"
TRACE_PREFIX = "trace: "


class Failure(Exception):
    """The page did something else than the test expects."""


def arguments(description, desktop=False, more=None):
    p = argparse.ArgumentParser(description=description)
    if more:
        more(p)
    p.add_argument("--page-dir", required=True, help="the web build's page folder (build/web)")
    p.add_argument("--out-dir", default=None, help="where screenshots and measured figures go "
                   "(default: a folder web-test-out beside the page folder)")
    p.add_argument("--assets", default=os.path.join(SOURCE_ROOT, "assets"), help="the game's assets folder")
    if desktop:
        p.add_argument("--desktop-bin", required=desktop == "required", help="the desktop build's stillblade binary")
    args = p.parse_args()
    args.page_dir = os.path.abspath(args.page_dir)
    if not os.path.isfile(os.path.join(args.page_dir, "index.html")):
        p.exit(1, "FAIL: %s has no index.html: build the web target first (scripts/web.sh)\n" % args.page_dir)
    if args.out_dir is None:
        args.out_dir = os.path.join(os.path.dirname(args.page_dir), "web-test-out")
    os.makedirs(args.out_dir, exist_ok=True)
    if desktop and args.desktop_bin and not os.access(args.desktop_bin, os.X_OK):
        p.exit(1, "FAIL: no desktop binary at %s: build it first (cmake --preset release && "
                  "cmake --build --preset release)\n" % args.desktop_bin)
    return args


def run(name, body):
    """Runs body(); prints PASS or FAIL with the reason, and exits 0 or 1."""
    started = time.monotonic()
    try:
        body()
    except (Failure, cdp.BrowserError) as e:
        print("FAIL %s: %s" % (name, e), flush=True)
        sys.exit(1)
    except Exception:
        traceback.print_exc()
        print("FAIL %s: the test itself broke (above)" % name, flush=True)
        sys.exit(1)
    print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
    sys.exit(0)


def note(text):
    print(text, flush=True)


def write_figure(out_dir, name, text):
    path = os.path.join(out_dir, name)
    with open(path, "w") as f:
        f.write(text if text.endswith("\n") else text + "\n")
    return path


# -- the page ---------------------------------------------------------------------------------

def open_game(browser, query=""):
    """Opens index.html with `query` ("autoplay&trace", ...) and waits for the game's first
    frame; returns the console line. A page that reports an error, or finds no WebGL2, fails."""
    browser.navigate("index.html" + ("?" + query if query else ""))
    return wait_first_frame(browser)


def wait_first_frame(browser):
    try:
        line = browser.wait_console(r"^stillblade: first frame$", LOAD_LIMIT, fail=ERROR_LINE)
    except cdp.BrowserError as e:
        state = page_state(browser)
        raise Failure("the game drew no first frame (body data-state %r): %s" % (state, e))
    state = page_state(browser)
    if state != "running":
        raise Failure("after its first frame the page's body data-state is %r, not 'running'" % state)
    return line


def page_state(browser):
    try:
        return browser.evaluate("document.body ? document.body.dataset.state : null", timeout=10)
    except cdp.BrowserError as e:
        return "unknown (%s)" % e


def canvas_rect(browser):
    """The canvas's place in the viewport (CSS px) and its drawing buffer size."""
    r = browser.evaluate("""(() => {
        const c = document.getElementById('canvas');
        if (!c) return null;
        const b = c.getBoundingClientRect();
        return {left: b.left, top: b.top, width: b.width, height: b.height,
                bufferWidth: c.width, bufferHeight: c.height, dpr: window.devicePixelRatio};
    })()""")
    if not r:
        raise Failure('the page has no <canvas id="canvas">')
    if r["width"] <= 0 or r["height"] <= 0:
        raise Failure("the canvas has no size on screen: %r" % r)
    return r


def after_frames(browser, frames):
    """Returns once the page has run `frames` more animation frames."""
    browser.evaluate("new Promise(done => { let n = %d; const f = () => (--n > 0 ? "
                     "requestAnimationFrame(f) : done(true)); requestAnimationFrame(f); })" % frames,
                     timeout=STEP_LIMIT)


# -- the trace --------------------------------------------------------------------------------

def trace_of(line):
    """The frame of a `trace: ` console line, or None for another line."""
    if not line.text.startswith(TRACE_PREFIX):
        return None
    try:
        return json.loads(line.text[len(TRACE_PREFIX):])
    except ValueError as e:
        raise Failure("a trace line is not JSON (%s): %s" % (e, line.text[:200]))


def frames_since(browser, since):
    out = []
    for line in browser.lines(since):
        frame = trace_of(line)
        if frame is not None:
            out.append((line, frame))
    return out


def wait_frame(browser, what, predicate, since, timeout=STEP_LIMIT):
    """The first traced frame from console index `since` on for which predicate(frame) holds;
    returns (line, frame). Fails naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    i = since
    while True:
        for line in browser.lines(i):
            i = line.index + 1
            if line.level == "exception" or line.text.startswith("stillblade: error:"):
                raise Failure("the page failed while waiting for %s: %s" % (what, line.text))
            frame = trace_of(line)
            if frame is not None and predicate(frame):
                return line, frame
        if time.monotonic() > deadline:
            last = [f for _, f in frames_since(browser, max(since, len(browser.console) - 3))]
            raise Failure("no traced frame showed %s within %d s%s" % (
                what, timeout, "; the last: %s" % json.dumps(last[-1]) if last else "; no trace lines at all "
                "(does the page take ?trace?)"))
        try:
            browser.wait_console(r"^" + TRACE_PREFIX, min(2.0, max(0.1, deadline - time.monotonic())), since=i)
        except cdp.BrowserError:
            pass


def has_key(key):
    return lambda frame: key in frame.get("keys", [])


def speed(frame):
    p = frame.get("player")
    if not p:
        return 0.0
    v = p["velocity"]
    return math.hypot(v[0], v[2])


# -- the screen layout ------------------------------------------------------------------------

def _template(assets, name):
    path = os.path.join(assets, "templates", name + ".json")
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise Failure("cannot read the screen template %s: %s" % (path, e))


def _reference_resolution(assets):
    # The screens hang under the screens manager's canvas; its reference sizes their layout.
    path = os.path.join(assets, "resources", "Prefabs", "ScreensManager.json")
    try:
        with open(path) as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        raise Failure("cannot read %s: %s" % (path, e))
    stack = [doc]
    while stack:
        node = stack.pop()
        for c in node.get("components", []):
            if c.get("type") == "Canvas":
                return c.get("referenceResolution", [1080, 1920])
        stack.extend(node.get("children", []))
    raise Failure("%s has no Canvas" % path)


def screen_layout(assets, template, canvas):
    """The rects of the named entities of a screen template, in CSS px of the viewport as
    (left, top, right, bottom), laid out as the game's UiRect and Canvas do: anchors and pivot
    in the parent's rect, y up, in canvas units scaled by min(width / reference width,
    height / reference height) of the screen. Also gives each entity's Image colour."""
    ref = _reference_resolution(assets)
    k = min(canvas["width"] / ref[0], canvas["height"] / ref[1])  # CSS px per canvas unit
    root = (0.0, 0.0, canvas["width"] / k, canvas["height"] / k)  # x, y, w, h in canvas units, y up
    out = {}

    def place(node, parent):
        rect = parent
        colour = None
        for c in node.get("components", []):
            if c.get("type") == "UiRect":
                amin, amax = c.get("anchorMin", [0.5, 0.5]), c.get("anchorMax", [0.5, 0.5])
                pivot, pos = c.get("pivot", [0.5, 0.5]), c.get("anchoredPosition", [0, 0])
                delta = c.get("sizeDelta", [100, 100])
                px, py, pw, ph = parent
                lo = (px + pw * amin[0], py + ph * amin[1])
                hi = (px + pw * amax[0], py + ph * amax[1])
                size = (hi[0] - lo[0] + delta[0], hi[1] - lo[1] + delta[1])
                at = (lo[0] + (hi[0] - lo[0]) * pivot[0] + pos[0], lo[1] + (hi[1] - lo[1]) * pivot[1] + pos[1])
                rect = (at[0] - size[0] * pivot[0], at[1] - size[1] * pivot[1], size[0], size[1])
            elif c.get("type") == "Image" and isinstance(c.get("color"), str):
                colour = parse_colour(c["color"])
        x, y, w, h = rect
        out[node.get("name", "?")] = {
            "box": (canvas["left"] + x * k, canvas["top"] + canvas["height"] - (y + h) * k,
                    canvas["left"] + (x + w) * k, canvas["top"] + canvas["height"] - y * k),
            "colour": colour,
        }
        for child in node.get("children", []):
            place(child, rect)

    place(_template(assets, template), root)
    return out


def parse_colour(text):
    t = text.lstrip("#")
    if len(t) not in (6, 8):
        raise Failure("cannot read the colour %r" % text)
    return tuple(int(t[i:i + 2], 16) for i in (0, 2, 4))


def centre(box):
    return ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)


def inset(box, fx, fy):
    """The box shrunk by the fractions fx, fy of its size on each side."""
    w, h = box[2] - box[0], box[3] - box[1]
    return (box[0] + w * fx, box[1] + h * fy, box[2] - w * fx, box[3] - h * fy)


def scaled(box, s):
    return tuple(v * s for v in box)


def start_game_by_touch(browser, assets):
    """On the main menu (with ?trace): taps Play where the menu's layout puts it, and waits until
    the level is playing (the bus's Game/LevelStarted). Returns the console index after it."""
    _, frame = wait_frame(browser, "the main menu", lambda f: f.get("screen") == "MainMenuScreen", browser.mark)
    layout = screen_layout(assets, "MainMenuScreen", canvas_rect(browser))
    play = centre(layout["Start"]["box"])
    mark = len(browser.console)
    browser.tap(play)
    wait_frame(browser, "the game starting after a tap on Play at (%.0f, %.0f) CSS px" % play,
               has_key("Menu/StartGame"), mark)
    line, _ = wait_frame(browser, "the level starting (Game/LevelStarted)", has_key("Game/LevelStarted"), mark)
    return line.index + 1
