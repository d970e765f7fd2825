#!/usr/bin/env python3
"""Packs the parser bundle "parser.prb" from its script sources.

The manifest (JSON) names the bundle version, the bundle kind and the
sections in order, each with its script files in number order. The bundle is
a big-endian data stream: magic 0x00707273, format version 2, the version and
kind texts, the section count, then each section's name and script list.
Texts are a 32-bit byte length and UTF-16BE code units.

Refused (exit status 1, nothing written): a repeated or empty section name, a
missing script file, a version that is not of the form YYYY.MM.DD (so that
text order and numeric order agree), an empty kind.

    pack_prb.py MANIFEST OUTPUT
"""

import json
import os
import re
import struct
import sys

MAGIC = 0x00707273
FORMAT_VERSION = 2


def text(value):
    data = value.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def pack(manifest_path):
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    base = os.path.dirname(os.path.abspath(manifest_path))
    version = manifest.get("version", "")
    kind = manifest.get("kind", "")
    if not re.fullmatch(r"\d{4}\.\d{2}\.\d{2}", version):
        raise ValueError("version %r is not of the form YYYY.MM.DD" % version)
    if not kind:
        raise ValueError("the bundle kind is empty")

    out = struct.pack(">ii", MAGIC, FORMAT_VERSION) + text(version) + text(kind)
    sections = manifest.get("sections", [])
    seen = set()
    body = b""
    for section in sections:
        name = section.get("name", "")
        if not name:
            raise ValueError("a section has no name")
        if name in seen:
            raise ValueError("section %r is repeated" % name)
        seen.add(name)
        scripts = section.get("scripts", [])
        body += text(name) + struct.pack(">I", len(scripts))
        for path in scripts:
            with open(os.path.join(base, path), encoding="utf-8") as f:
                body += text(f.read())
    return out + struct.pack(">i", len(sections)) + body


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: pack_prb.py MANIFEST OUTPUT\n")
        return 2
    try:
        data = pack(argv[1])
    except (OSError, ValueError) as error:
        sys.stderr.write("pack_prb.py: %s\n" % error)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(argv[2])), exist_ok=True)
    temporary = argv[2] + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
