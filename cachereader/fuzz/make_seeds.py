#!/usr/bin/env python3
"""Writes small, well-formed cache index files as seeds for the reader's fuzz target.

Usage: make_seeds.py OUTPUT_FOLDER
The fuzz target takes the last byte of its input to pick the URL it looks up (0: "", 1: the picture URL,
2: a leading part of it, 3: "h"), so each seed ends in that choice.
"""

import pathlib
import struct
import sys

BLOCK = 128
PICTURE = b"http://img.example/a.gif"


def header(folders, count=None):
    data = b"Zamtrel seed cache index".ljust(72, b"\0")
    data += struct.pack("<H", len(folders) if count is None else count) + b"\0" * 6
    for i, name in enumerate(folders):
        data += name.ljust(8, b"\0")[:8] + struct.pack("<I", i + 1)
    return data + b"\0" * (-len(data) % BLOCK)


def record(signature, blocks, body=b"", at=8):
    data = bytearray(blocks * BLOCK)
    data[0:8] = signature + struct.pack("<I", blocks)
    data[at:at + len(body)] = body[:len(data) - at]
    return bytes(data)


def url(text, folder, blocks=2):
    data = bytearray(record(b"URL ", blocks, text, 104))
    data[56] = folder
    return bytes(data)


def choose(data, choice):
    return data[:-1] + bytes([choice])


SEEDS = {
    "match": choose(header([b"AB12CD34", b"QW7"]) + record(b"HASH", 1) + url(PICTURE + b"\0a[1].gif\0", 1), 1),
    "walk": choose(header([b"AB12CD34", b"QW7", b"ZX9Y8W7V"]) + record(b"HASH", 2, b"URL " * 4, 120)
                   + record(b"LEAK", 1) + b"Z" * BLOCK + record(b"REDR", 1) + url(b"http://other/x.png", 2)
                   + url(PICTURE + b"\x0bHTTP/1.1 200 OK\xad\xf0", 0, 3), 2),
    "empty-url": choose(header([b"AB12CD34"]) + record(b"HASH", 1) + url(b"http://a/\0b\0", 0, 1), 0),
    "no-folders": choose(header([b"AB12CD34"], count=0) + record(b"HASH", 1) + url(PICTURE, 0), 1),
    "case": choose(header([b"AB12CD34"]) + record(b"HASH", 1) + url(b"H" + PICTURE[1:], 0) + url(PICTURE, 0), 3),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
