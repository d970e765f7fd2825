#!/usr/bin/env python3
"""Independent oracle for the page loader's element search: prints, for each
CSS selector given, the whitespace-normalised texts of the matching elements
of an HTML file, as one JSON object {selector: [text, ...]}.

    css_select.py PAGE.html SELECTOR [SELECTOR ...]
"""

import json
import sys

import lxml.html
from lxml.cssselect import CSSSelector


def main():
    page = lxml.html.parse(sys.argv[1]).getroot()
    out = {}
    for selector in sys.argv[2:]:
        out[selector] = [" ".join(e.text_content().split()) for e in CSSSelector(selector)(page)]
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
