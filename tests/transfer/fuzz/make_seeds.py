#!/usr/bin/env python3
"""Writes well-formed frame payloads as seeds for the transfer and folder fuzz targets, from the wire tables.

Usage: make_seeds.py TRANSFER_FOLDER FOLDER_FOLDER
Each seed is one selector byte (the target's switch) followed by a payload: the frame without code and length.
"""

import pathlib
import struct
import sys
import zlib


def name(text):
    raw = text.encode("gbk")
    return bytes([len(raw)]) + raw


def s16(text):
    raw = text.encode("gbk")
    return struct.pack("<H", len(raw)) + raw


def write(folder, seeds):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for i, (selector, payload) in enumerate(seeds):
        (folder / f"seed-{i:02d}").write_bytes(bytes([selector]) + payload)


def transfer_seeds():
    block = bytes(range(256)) * 16
    return [
        (0, name("bob") + struct.pack("<II", 7, 3) + block),                          # 'A' on a TCP link
        (1, name("bob") + struct.pack("<II", 7, 3) + block[:100] + b"\x11" * 16),     # 'A' with its digest
        (2, name("bob") + struct.pack("<II", 7, 3)),                                  # 'B'
        (3, name("bob") + struct.pack("<IIHQ", 7, 99, 4096, 12288)),                  # 'C'
        (4, name("bob") + struct.pack("<I", 7)),                                      # 'D', '?', 64
        (5, name("alice") + struct.pack("<BIQ", 0, 5, 20000) + b"k" * 16 + s16("报告.doc") + b"\x00"),  # '='
        (5, name("alice") + struct.pack("<BIQ", 0, 6, 1 << 40) + b"k" * 16 + s16("p.jpg") + b"\x01" + b"\xff\xd8"),
        (6, name("alice") + struct.pack("<BII", 1, 5, 9)),                            # '>'
        (7, struct.pack("<IQH", 5, 4096, 10) + b"0123456789"),                        # 19
        (8, struct.pack("<IQ", 5, 4106)),                                             # 20
        (9, name("a.txt") + struct.pack("<QIB", 300, 8, 0) + b"team/x"),              # '$'
        (10, struct.pack("<II", 8, 9)),                                               # '%'
        (11, b"\x22" * 16 + struct.pack("<BQI", 0, 51200, 8) + name("alice")),        # 17
        (12, struct.pack("<IBI", 8, 1, 9)),                                           # 18
        (12, struct.pack("<IB", 8, 0) + b"alice"),
    ]


def folder_seeds():
    listing = "<Docs>\r\na.txt\r\n<Old>\r\nb.txt\r\n".encode("gbk")
    compressed = zlib.compress(listing, 9)
    return [
        (0, name("alice") + struct.pack("<IHHI", 77, 1, 0, 4) + compressed),          # 224
        (1, name("alice") + struct.pack("<III", 77, 5, 6)),                           # 219
        (2, name("alice") + struct.pack("<IIQ", 77, 6, 10000) + s16("Docs\\a.txt")),  # 216
        (3, name("alice") + struct.pack("<I", 77) + s16("Docs\\Old")),                # 218
        (4, name("alice") + name("bob") + struct.pack("<I", 77)),                     # 217
        (5, name("alice") + struct.pack("<II", 77, 1)),                               # 215
        (6, compressed),
        (7, listing),
    ]


if __name__ == "__main__":
    write(sys.argv[1], transfer_seeds())
    write(sys.argv[2], folder_seeds())
