#!/usr/bin/python3
"""The built-in bot wins levels 1 to 3 in the browser: ?autoplay&headless, and the console shows
the bot's lines "level 0 won ...", "level 1 won ...", "level 2 won ..." in that order, the same text
the desktop's --autoplay prints (levels counted from 0). On the fixed frame clock the page plays
as the desktop's headless bot, which wins these levels every time; on the page's real clock a
loaded machine's uneven frames changed what the bot foresaw and lost it level 1 now and then,
and this test is about the game in the browser, not the bot's luck with the clock (the real
clock's frames are web.frame_time's). A lost level or a page error fails at once; the limits are
against a hung page only (SwiftShader draws in software)."""

import re

import cdp
import webtest as wt

LEVELS = 3
LEVEL_LIMIT = 600  # s of wall time for one level, against a hang


def wait_levels(browser, count, first=0):
    """Waits for the bot's lines of levels first .. first+count-1 in order; returns them."""
    won = []
    since = browser.mark
    for level in range(first, first + count):
        line = browser.wait_console(r"^level \d+ (won|lost)\b", LEVEL_LIMIT, since=since, fail=wt.ERROR_LINE)
        since = line.index + 1
        m = re.match(r"^level (\d+) (won|lost) ([\d.]+) s$", line.text)
        if not m:
            raise wt.Failure("the bot's line %r is not 'level N won|lost T s'" % line.text)
        if int(m.group(1)) != level or m.group(2) != "won":
            raise wt.Failure("expected 'level %d won', the console shows %r" % (level, line.text))
        wt.note("  " + line.text)
        won.append(line)
    return won


def main():
    args = wt.arguments(__doc__)
    with cdp.Browser(args.page_dir) as browser:
        wt.open_game(browser, "autoplay&headless")
        wait_levels(browser, LEVELS)


if __name__ == "__main__":
    wt.run("web.autoplay_wins_levels_1_to_3", main)
