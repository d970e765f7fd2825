#!/usr/bin/env python3
"""Independent reader and writer of the settings file "qvdset.cfg".

  settings_file.py read FILE          prints the records of FILE as JSON
  settings_file.py write FILE JSON    writes FILE from a JSON object and prints
                                      the byte offset at which each record ends

The JSON object has one key per record, named after the settings member
("marker", "backupFolder", ..., "reservedText"). Strings may be null (written
as the null string); byte arrays are given as lists of byte values or null;
the date-time is [julianDay, msecsSinceMidnight, timeSpec]; lastFolders is a
list of [key, value] pairs written in the order given. Records missing from
the object are not written (and neither is anything after them).
"""
import json
import struct
import sys

FIXED = [
    ("marker", "string"), ("backupFolder", "string"), ("language", "string"),
    ("currentStyle", "int32"), ("savePosition", "bool"),
    ("windowX", "int32"), ("windowY", "int32"), ("windowWidth", "int32"), ("windowHeight", "int32"),
    ("autoSaveMinutes", "int32"), ("backupsKept", "int32"), ("paneLayout", "int32"),
    ("outerSplit0", "int32"), ("outerSplit1", "int32"), ("innerSplit0", "int32"), ("innerSplit1", "int32"),
    ("runMarker", "int32"), ("knownCollections", "stringlist"), ("lastUpdateCheck", "datetime"),
]
OPTIONAL = [
    ("updateInterval", "int32"), ("reservedStrings", "stringlist"), ("reservedBlobs", "byteslist"),
    ("reservedBytes", "bytes"), ("lastFolders", "stringmap"), ("hideDatabasePath", "bool"),
    ("cloudToken", "string"), ("cloudTokenSecret", "string"), ("textScale", "double"),
    ("dropFileMode", "int8"), ("marginLeft", "double"), ("marginRight", "double"),
    ("marginTop", "double"), ("marginBottom", "double"), ("reservedText", "string"),
]
NULL = 0xFFFFFFFF


def enc_string(s):
    if s is None:
        return struct.pack(">I", NULL)
    data = s.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def enc_bytes(b):
    if b is None:
        return struct.pack(">I", NULL)
    return struct.pack(">I", len(b)) + bytes(b)


def encode(kind, v):
    if kind == "string":
        return enc_string(v)
    if kind == "int32":
        return struct.pack(">i", v)
    if kind == "bool":
        return struct.pack(">B", 1 if v else 0)
    if kind == "int8":
        return struct.pack(">b", v)
    if kind == "double":
        return struct.pack(">d", v)
    if kind == "stringlist":
        return struct.pack(">I", len(v)) + b"".join(enc_string(s) for s in v)
    if kind == "byteslist":
        return struct.pack(">I", len(v)) + b"".join(enc_bytes(b) for b in v)
    if kind == "bytes":
        return enc_bytes(v)
    if kind == "stringmap":
        return struct.pack(">I", len(v)) + b"".join(enc_string(k) + enc_string(x) for k, x in v)
    if kind == "datetime":
        return struct.pack(">IIb", v[0], v[1], v[2])
    raise ValueError(kind)


class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        if self.p + n > len(self.d):
            raise EOFError
        out = self.d[self.p:self.p + n]
        self.p += n
        return out

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def string(self):
        n = self.u32()
        return None if n == NULL else self.take(n).decode("utf-16-be")

    def bytes_(self):
        n = self.u32()
        return None if n == NULL else list(self.take(n))

    def read(self, kind):
        if kind == "string":
            return self.string()
        if kind == "int32":
            return struct.unpack(">i", self.take(4))[0]
        if kind == "bool":
            return self.take(1)[0] != 0
        if kind == "int8":
            return struct.unpack(">b", self.take(1))[0]
        if kind == "double":
            return struct.unpack(">d", self.take(8))[0]
        if kind == "stringlist":
            return [self.string() for _ in range(self.u32())]
        if kind == "byteslist":
            return [self.bytes_() for _ in range(self.u32())]
        if kind == "bytes":
            return self.bytes_()
        if kind == "stringmap":
            return [[self.string(), self.string()] for _ in range(self.u32())]
        if kind == "datetime":
            return list(struct.unpack(">IIb", self.take(9)))
        raise ValueError(kind)


def main():
    if sys.argv[1] == "read":
        r = Reader(open(sys.argv[2], "rb").read())
        out = {}
        for name, kind in FIXED + OPTIONAL:
            if r.p >= len(r.d) and name not in dict(FIXED):
                break
            out[name] = r.read(kind)
        out["trailingBytes"] = len(r.d) - r.p
        print(json.dumps(out))
    elif sys.argv[1] == "write":
        values = json.loads(sys.argv[3])
        data, ends = b"", {}
        for name, kind in FIXED + OPTIONAL:
            if name not in values:
                break
            data += encode(kind, values[name])
            ends[name] = len(data)
        open(sys.argv[2], "wb").write(data)
        print(json.dumps(ends))


if __name__ == "__main__":
    main()
