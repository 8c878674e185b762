"""A small Chrome DevTools Protocol client for the browser tests: Debian's python3 and its
python3-websocket, nothing else.

It starts Debian's chromium headless on a fresh profile, serves a page folder on a free loopback
port, emulates a phone (390 x 844 CSS px at device pixel ratio 3, touch), and gives the tests
what a person and an observer have: the console, screenshots, touch input, reload.

    with cdp.Browser(page_dir) as browser:
        browser.navigate("index.html?trace")
        browser.wait_console(r"^stillblade: first frame$", timeout=60)
        browser.drag((195, 500), (195, 650), moves=10, duration=0.3)
"""

import base64
import collections
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import websocket

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}

CHROMIUM_FLAGS = [
    "--headless=new",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]


class BrowserError(Exception):
    """The browser, the page or the protocol did not do what was asked."""


class ConsoleLine:
    __slots__ = ("index", "text", "level", "timestamp", "received")

    def __init__(self, index, text, level, timestamp, received):
        self.index = index          # position in Browser.console, from 0
        self.text = text
        self.level = level          # "log", "error", "warning", ... ("exception" for an uncaught one)
        self.timestamp = timestamp  # the browser's clock, ms since the epoch
        self.received = received    # time.monotonic() here when it arrived

    def __repr__(self):
        return "ConsoleLine(%d, %r)" % (self.index, self.text)


def find_chromium():
    explicit = os.environ.get("STILLBLADE_CHROMIUM")
    if explicit:
        return explicit
    found = shutil.which("chromium")
    if not found:
        raise BrowserError("no chromium on PATH (install Debian's chromium: scripts/install-deps.sh web, "
                           "or point STILLBLADE_CHROMIUM at one)")
    return found


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map.update({".wasm": "application/wasm", ".data": "application/octet-stream",
                           ".js": "text/javascript", ".txt": "text/plain"})

    def end_headers(self):
        # A test that copies a new recording in must get it, never a cached one.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


class PageServer:
    """Serves one folder over HTTP on the loopback interface, from a thread."""

    def __init__(self, root, port=0):
        handler = lambda *a, **k: _Handler(*a, directory=str(root), **k)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, name="page-server", daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(5)


class Browser:
    """One headless chromium with one phone-sized tab on `page_dir`. Use it as a context manager:
    leaving the block, by failure too, kills chromium's process group and removes its profile."""

    def __init__(self, page_dir, device=PHONE, touch=True, flags=(), log=None):
        self.page_dir = os.path.abspath(page_dir)
        self.flags = list(flags)  # more chromium switches, e.g. --disable-webgl2
        self.device = dict(device)
        self.touch_emulation = touch
        self.log = log or (lambda text: None)
        self.console = []
        self.navigated_at = None     # time.monotonic() when the last navigation or reload was asked
        self._lock = threading.Condition()
        self._replies = {}
        self._next_id = 0
        self._ws = None
        self._reader = None
        self._proc = None
        self._server = None
        self._session = None
        self._tmp = None
        self._closed = False
        self._fingers = {}

    # -- life ---------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        self._tmp = tempfile.mkdtemp(prefix="stillblade-web-")
        self.profile_dir = os.path.join(self._tmp, "profile")
        os.mkdir(self.profile_dir)
        self._server = PageServer(self.page_dir)
        self.url = self._server.url
        cmd = [find_chromium()] + CHROMIUM_FLAGS + [
            "--user-data-dir=" + self.profile_dir, "--remote-debugging-port=0"] + self.flags
        if os.geteuid() == 0:
            cmd.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        cmd.append("about:blank")
        self._chromium_log = os.path.join(self._tmp, "chromium.log")
        with open(self._chromium_log, "wb") as out:
            self._proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                          start_new_session=True)
        port, path = self._devtools_address(timeout=60)
        self._ws = websocket.create_connection("ws://127.0.0.1:%d%s" % (port, path), timeout=None,
                                               suppress_origin=True, enable_multithread=True)
        self._reader = threading.Thread(target=self._read, name="cdp-reader", daemon=True)
        self._reader.start()
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self._session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                  session=False)["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", self.device)
        if self.touch_emulation:
            self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def _devtools_address(self, timeout):
        marker = os.path.join(self.profile_dir, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self._proc.poll() is not None:
                raise BrowserError("chromium exited with %d before it listened:\n%s"
                                   % (self._proc.returncode, self.chromium_log_tail()))
            try:
                with open(marker) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[0].strip().isdigit() and lines[1].startswith("/"):
                    return int(lines[0]), lines[1].strip()
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise BrowserError("chromium wrote no DevToolsActivePort within %d s:\n%s"
                           % (timeout, self.chromium_log_tail()))

    def chromium_log_tail(self, lines=20):
        try:
            with open(self._chromium_log, errors="replace") as f:
                return "".join(collections.deque(f, lines))
        except (OSError, TypeError):
            return ""

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self._ws is not None:
            try:
                self._ws.close()
            except Exception:
                pass
        if self._proc is not None and self._proc.poll() is None:
            for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 10)):
                try:
                    os.killpg(self._proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self._proc.wait(wait)
                    break
                except subprocess.TimeoutExpired:
                    continue
        if self._proc is not None:
            # The zygote and renderers live in the same group and may outlast the browser process.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    os.killpg(self._proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    break
                time.sleep(0.05)
        if self._server is not None:
            self._server.close()
        if self._tmp is not None:
            shutil.rmtree(self._tmp, ignore_errors=True)

    # -- protocol -----------------------------------------------------------------------------

    def _read(self):
        while True:
            try:
                raw = self._ws.recv()
            except Exception:
                break
            if not raw:
                break
            try:
                msg = json.loads(raw)
            except ValueError:
                continue
            if "id" in msg:
                with self._lock:
                    self._replies[msg["id"]] = msg
                    self._lock.notify_all()
            else:
                self._event(msg.get("method"), msg.get("params", {}))
        with self._lock:
            self._ws_gone = True
            self._lock.notify_all()

    def _event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            parts = []
            for arg in params.get("args", []):
                if "value" in arg:
                    v = arg["value"]
                    parts.append(v if isinstance(v, str) else json.dumps(v))
                else:
                    parts.append(arg.get("description", arg.get("type", "")))
            self._add_line(" ".join(parts), params.get("type", "log"), params.get("timestamp"))
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            text = d.get("exception", {}).get("description") or d.get("text", "exception")
            self._add_line("uncaught: " + text, "exception", params.get("timestamp"))

    def _add_line(self, text, level, timestamp):
        with self._lock:
            self.console.append(ConsoleLine(len(self.console), text, level, timestamp, time.monotonic()))
            self._lock.notify_all()

    def call(self, method, params=None, session=True, timeout=60):
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = self._session
        self._ws.send(json.dumps(msg))
        deadline = time.monotonic() + timeout
        with self._lock:
            while mid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or getattr(self, "_ws_gone", False):
                    raise BrowserError("%s: no answer from chromium%s" % (
                        method, "" if left <= 0 else " (its connection closed)"))
                self._lock.wait(min(left, 1.0))
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise BrowserError("%s: %s" % (method, reply["error"].get("message", reply["error"])))
        return reply.get("result", {})

    # -- the page -----------------------------------------------------------------------------

    def navigate(self, path=""):
        """Opens `path` (relative to the served folder, query included) and returns at once."""
        self.navigated_at = time.monotonic()
        self.mark = len(self.console)
        result = self.call("Page.navigate", {"url": self.url + path})
        if result.get("errorText"):
            raise BrowserError("cannot open %s: %s" % (self.url + path, result["errorText"]))

    def reload(self):
        """Reloads the tab: same profile, same origin."""
        self.navigated_at = time.monotonic()
        self.mark = len(self.console)
        self.call("Page.reload", {"ignoreCache": False})

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                 "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            d = result["exceptionDetails"]
            raise BrowserError("evaluating %r: %s" % (
                expression[:80], d.get("exception", {}).get("description") or d.get("text")))
        return result.get("result", {}).get("value")

    def screenshot(self, path, scale=1.0):
        """Writes what the tab shows to `path` as PNG, at device pixels times `scale`; returns
        the PNG's bytes."""
        params = {"format": "png", "captureBeyondViewport": False}
        if scale != 1.0:
            w, h = self.device["width"], self.device["height"]
            params["clip"] = {"x": 0, "y": 0, "width": w, "height": h,
                              "scale": scale}
        data = base64.b64decode(self.call("Page.captureScreenshot", params)["data"])
        with open(path, "wb") as f:
            f.write(data)
        return data

    # -- console ------------------------------------------------------------------------------

    def lines(self, since=0):
        with self._lock:
            return self.console[since:]

    def wait_console(self, pattern, timeout, since=None, fail=None):
        """The first console line from index `since` (default: the last navigation) matching the
        regex `pattern`. Raises BrowserError after `timeout` seconds, or as soon as a line
        matching `fail` (a regex) or an uncaught exception shows up."""
        rx = re.compile(pattern)
        bad = re.compile(fail) if fail else None
        start = self.mark if since is None else since
        deadline = time.monotonic() + timeout
        i = start
        with self._lock:
            while True:
                while i < len(self.console):
                    line = self.console[i]
                    i += 1
                    if rx.search(line.text):
                        return line
                    if line.level == "exception" or (bad and bad.search(line.text)):
                        raise BrowserError("the page failed while waiting for /%s/: %s" % (pattern, line.text))
                left = deadline - time.monotonic()
                if left <= 0:
                    tail = [l.text[:200] for l in self.console[max(start, len(self.console) - 8):]]
                    raise BrowserError("no console line matched /%s/ within %g s; the last lines:\n  %s"
                                       % (pattern, timeout, "\n  ".join(tail) or "(none)"))
                if self._proc.poll() is not None:
                    raise BrowserError("chromium exited (%d) while waiting for /%s/"
                                       % (self._proc.returncode, pattern))
                self._lock.wait(min(left, 0.5))

    mark = 0

    # -- touch --------------------------------------------------------------------------------
    # Chromium's Input.dispatchTouchEvent, as it behaves: a touchStart or touchMove carries every
    # finger that is down and presses or moves those that changed; a touchEnd carries the
    # fingers it lifts (none: all of them). Points are CSS px of the viewport.

    def _dispatch(self, kind, fingers):
        tps = [{"x": float(x), "y": float(y), "id": int(fid), "radiusX": 1, "radiusY": 1, "force": 1}
               for fid, (x, y) in sorted(fingers.items())]
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": tps})

    def finger_down(self, point, finger=0):
        self._fingers[finger] = tuple(point)
        self._dispatch("touchStart", self._fingers)

    def finger_move(self, point, finger=0):
        if finger not in self._fingers:
            raise BrowserError("finger %d is not down" % finger)
        self._fingers[finger] = tuple(point)
        self._dispatch("touchMove", self._fingers)

    def finger_up(self, finger=0):
        if finger not in self._fingers:
            raise BrowserError("finger %d is not down" % finger)
        self._dispatch("touchEnd", {finger: self._fingers.pop(finger)})

    def fingers_cancel(self):
        """The system took every finger away (a call, a gesture of the browser's own)."""
        self._fingers.clear()
        self._dispatch("touchCancel", {})

    def tap(self, point, hold=0.1, finger=0):
        self.finger_down(point, finger)
        time.sleep(hold)
        self.finger_up(finger)

    def glide(self, start, end, moves=10, duration=0.3, finger=0):
        """Moves a finger that is down (at `start`) to `end` in `moves` even steps over
        `duration` seconds."""
        for i in range(1, moves + 1):
            time.sleep(duration / moves)
            t = i / moves
            self.finger_move((start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t), finger)

    def drag(self, start, end, moves=10, duration=0.3, finger=0, release=True):
        """A finger pressed at `start`, moved to `end` in `moves` even steps over `duration`
        seconds and, unless `release` is false, lifted there a step later."""
        self.finger_down(start, finger)
        self.glide(start, end, moves, duration, finger)
        if release:
            time.sleep(duration / moves)
            self.finger_up(finger)
