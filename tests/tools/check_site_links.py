#!/usr/bin/env python3
"""Checks that every href and src of the HTML pages below a folder names a
file that exists. Addresses with a scheme (http:, mailto:, ...) and page
anchors are skipped. Prints each broken reference; exit status 1 when any,
2 when no page was found."""
import html
import os
import re
import sys
import urllib.parse

ATTRIBUTE = re.compile(r'\b(?:href|src)\s*=\s*"([^"]*)"', re.IGNORECASE)


def main(root):
    pages = 0
    broken = []
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith(".html"):
                continue
            pages += 1
            page = os.path.join(folder, name)
            with open(page, encoding="utf-8") as stream:
                text = stream.read()
            for raw in ATTRIBUTE.findall(text):
                address = html.unescape(raw)
                parts = urllib.parse.urlsplit(address)
                if parts.scheme or not parts.path:
                    continue
                target = os.path.join(folder, urllib.parse.unquote(parts.path))
                if not os.path.isfile(target):
                    broken.append("%s: %s" % (os.path.relpath(page, root), raw))
    for line in broken:
        print(line)
    if pages == 0:
        print("no pages")
        return 2
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
