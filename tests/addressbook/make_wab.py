#!/usr/bin/env python3
"""Writes small address-book (.wab) files for the reader's tests and fuzz seeds, in the layout the reader documents
(src/app/addressbook/WabReader.h): a 16-byte signature, two counts, six table descriptors (the first one the record
index of entry id and offset pairs), then the records, each a 32-byte header, its tag array and its properties
(u32 tag, u32 size, value bytes).

Usage: make_wab.py OUTPUT VARIANT     VARIANT: basic, empty, distlist, unicode
"""

import struct
import sys

SIGNATURE = bytes([0x9C, 0xCB, 0xCB, 0x8D, 0x13, 0x75, 0xD2, 0x11, 0x91, 0x58, 0x00, 0xC0, 0x4F, 0x79, 0x56, 0xA4])

PT_I2, PT_LONG, PT_BOOLEAN, PT_STRING8, PT_UNICODE, PT_SYSTIME, PT_BINARY, PT_MV_STRING8 = (
    0x0002, 0x0003, 0x000B, 0x001E, 0x001F, 0x0040, 0x0102, 0x101E)

IDS = {"object_type": 0x0FFE, "display_name": 0x3001, "email": 0x3003, "comment": 0x3004, "gender": 0x3A4D,
       "nickname": 0x3A4F, "birthday": 0x3A42, "mobile": 0x3A1C, "company": 0x3A16, "title": 0x3A17,
       "business_phone": 0x3A08, "street": 0x3A29, "locality": 0x3A27, "postal_code": 0x3A2A, "country": 0x3A26}


def prop(name_or_id, ptype, value):
    pid = IDS[name_or_id] if isinstance(name_or_id, str) else name_or_id
    tag = (pid << 16) | ptype
    if ptype == PT_STRING8:
        data = value.encode("gbk") + b"\0"
    elif ptype == PT_UNICODE:
        data = value.encode("utf-16-le") + b"\0\0"
    elif ptype in (PT_LONG, PT_BOOLEAN):
        data = struct.pack("<i", value)
    elif ptype == PT_I2:
        data = struct.pack("<h", value) + b"\0\0"
    elif ptype == PT_SYSTIME:
        data = struct.pack("<Q", value)
    else:
        data = bytes(value)
    return tag, data


def record(kind, entry_id, props):
    tags = b"".join(struct.pack("<I", t) for t, _ in props)
    data = b"".join(struct.pack("<II", t, len(d)) + d for t, d in props)
    header = struct.pack("<II", kind, entry_id) + b"\0" * 12 + struct.pack("<III", len(props), len(tags), len(data))
    return header + tags + data


def wab(records):
    header_size = 16 + 8 + 6 * 16
    index_offset = header_size
    body_offset = index_offset + 8 * len(records)
    offsets, body = [], b""
    for r in records:
        offsets.append(body_offset + len(body))
        body += r
    tables = struct.pack("<IIII", 0x84D0, max(len(records), 1), index_offset, len(records))
    tables += b"".join(struct.pack("<IIII", 0, 0, 0, 0) for _ in range(5))
    header = SIGNATURE + struct.pack("<II", len(records) + 1, len(records)) + tables
    index = b"".join(struct.pack("<II", i + 1, off) for i, off in enumerate(offsets))
    return header + index + body


def contact(entry_id, name, mobile, email, comment, text=PT_STRING8, extra=()):
    props = [prop("object_type", PT_LONG, 6), prop("display_name", text, name), prop("mobile", text, mobile),
             prop("email", text, email), prop("comment", text, comment)] + list(extra)
    return record(1, entry_id, props)


def variant(name):
    if name == "empty":
        return wab([])
    if name == "unicode":
        return wab([contact(1, "赵敏", "13900000001", "zhao@example.org", "用 UTF-16 存的", PT_UNICODE)])
    people = [
        contact(1, "王伟", "13800000001", "wangwei@example.org", "老同学",
                extra=[prop("gender", PT_I2, 1), prop("company", PT_STRING8, "演示公司"),
                       # 2001-02-03 00:00 UTC as a file time
                       prop("birthday", PT_SYSTIME, 126255168000000000),
                       prop("business_phone", PT_STRING8, "010-1234567"),
                       prop(0x7FF1, PT_STRING8, "unknown property"),
                       prop(0x3A40, PT_MV_STRING8, b"\x01\0\0\0\x02\0\0\0x\0")]),
        contact(2, "Li Na", "13800000002", "lina@example.org", "", extra=[prop("gender", PT_I2, 2)]),
    ]
    if name == "distlist":
        # A distribution list before the contacts must not shift them.
        dl = record(2, 9, [prop("object_type", PT_LONG, 8), prop("display_name", PT_STRING8, "项目组")])
        return wab([dl] + people)
    return wab(people)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(variant(sys.argv[2] if len(sys.argv) > 2 else "basic"))
