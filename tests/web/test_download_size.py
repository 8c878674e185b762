#!/usr/bin/python3
"""What a phone downloads stays small: stillblade.js, stillblade.wasm and stillblade.data
together under 8 MB uncompressed. Prints each file's size and its gzip size (what a server that
compresses sends), and writes them to download_size.txt."""

import gzip
import os

import webtest as wt

FILES = ("stillblade.js", "stillblade.wasm", "stillblade.data")
LIMIT = 8 * 1000 * 1000


def main():
    args = wt.arguments(__doc__)
    rows, total, total_gz = [], 0, 0
    for name in FILES:
        path = os.path.join(args.page_dir, name)
        if not os.path.isfile(path):
            raise wt.Failure("the page folder has no %s" % name)
        with open(path, "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, compresslevel=9))
        rows.append("%-16s %9d bytes, gzip %9d" % (name, len(data), packed))
        total += len(data)
        total_gz += packed
    rows.append("%-16s %9d bytes, gzip %9d (%.2f MB, gzip %.2f MB)" % ("together", total, total_gz,
                                                                       total / 1e6, total_gz / 1e6))
    text = "\n".join(rows)
    wt.note(text)
    wt.write_figure(args.out_dir, "download_size.txt", text)
    if total >= LIMIT:
        raise wt.Failure("the download is %.2f MB, not under %.0f MB" % (total / 1e6, LIMIT / 1e6))


if __name__ == "__main__":
    wt.run("web.download_is_small", main)
