#!/usr/bin/python3
"""A reload keeps the completed count (the save in IndexedDB). The bot wins level 1 with
?autoplay&headless&trace: on the fixed frame clock it plays as the desktop's headless bot, which
wins level 1 every time, whereas on the page's real clock a loaded machine's uneven frames can
lose it a level, and this test is about the save, not the bot. Once the next level has started (the save was committed well before), the tab
is reloaded in the same profile and on the same origin, and the bot's first line after it
names the level after the last one won before, as the desktop's report counts levels from the
saved completed count."""

import re

import cdp
import webtest as wt
from test_autoplay import LEVEL_LIMIT


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir) as browser:
        wt.open_game(browser, "autoplay&headless&trace")
        won = browser.wait_console(r"^level 0 (won|lost)\b", LEVEL_LIMIT, fail=wt.ERROR_LINE)
        if " won " not in won.text + " ":
            raise wt.Failure("the bot lost level 1: %r" % won.text)
        wt.wait_frame(browser, "the next level starting", wt.has_key("Game/LevelStarted"), won.index)
        completed = 1 + max(int(m.group(1)) for m in
                            (re.match(r"^level (\d+) won\b", l.text) for l in browser.lines(browser.mark)) if m)
        wt.note("completed before the reload: %d" % completed)

        browser.reload()
        # From the new page's first frame on: a line the old page printed on its way out is no answer.
        first = wt.wait_first_frame(browser)
        after = browser.wait_console(r"^level \d+ (won|lost)\b", LEVEL_LIMIT, since=first.index + 1, fail=wt.ERROR_LINE)
        wt.note("after the reload: %s" % after.text)
        level = int(re.match(r"^level (\d+)", after.text).group(1))
        if level != completed:
            raise wt.Failure("after the reload the bot played level %d (from 0); the save held %d completed "
                             "levels, so level %d was due: the completed count was not kept" % (level, completed, completed))


if __name__ == "__main__":
    wt.run("web.reload_keeps_completed_count", main)
