#!/usr/bin/env python3
"""Writes network-disk answers as seeds for the disk fuzz target, from the wire tables.

Usage: make_seeds.py OUTPUT_FOLDER
Each seed is one selector byte (0 login answer, 1 upload answer, 2 listing page, 3 listing text) and a payload.
"""

import pathlib
import struct
import sys

LISTING = "0\n12\n文档\n44900.5\n1\n501\nreport.doc\n20000\n44900.5\n44901.25\n".encode("gbk")


def page(index, count, text):
    name = "根".encode("gbk")
    return bytes([len(name)]) + name + struct.pack("<IIdHH", 0, 0, 44900.0, index, count) + text


if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    seeds = [
        (0, struct.pack("<BHQ", 1, 100, 12345)),
        (0, b"\x00"),
        (1, struct.pack("<III", 5, 6, 7)),
        (2, page(1, 1, LISTING)),
        (2, page(1, 2, LISTING[:20])),
        (3, LISTING),
    ]
    for i, (selector, payload) in enumerate(seeds):
        (out / f"seed-{i:02d}").write_bytes(bytes([selector]) + payload)
