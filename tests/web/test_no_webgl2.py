#!/usr/bin/python3
"""Without WebGL2 (chromium started with --disable-webgl2) the page says so: its body's
data-state becomes "no-webgl2", it shows a message naming WebGL2, and nothing is thrown."""

import time

import cdp
import webtest as wt


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir, flags=["--disable-webgl2"]) as browser:
        browser.navigate("index.html")
        deadline = time.monotonic() + wt.LOAD_LIMIT
        state = wt.page_state(browser)
        while state in (None, "loading") and time.monotonic() < deadline:
            time.sleep(0.2)
            state = wt.page_state(browser)
        if state != "no-webgl2":
            raise wt.Failure("without WebGL2 the page's body data-state is %r, not 'no-webgl2'" % state)
        text = browser.evaluate("document.body.innerText") or ""
        if "webgl" not in text.lower():
            raise wt.Failure("without WebGL2 the page shows no message about it; its text: %r" % text[:300])
        thrown = [l.text for l in browser.lines() if l.level == "exception"]
        if thrown:
            raise wt.Failure("the page threw without WebGL2: %s" % thrown[0])
        browser.screenshot(args.out_dir + "/no-webgl2.png")
        wt.note("message shown: %r" % " ".join(text.split())[:200])


if __name__ == "__main__":
    wt.run("web.no_webgl2_says_so", main)
