#!/usr/bin/env python3
"""Writes socket.io 0.9 frames and handshake answers as seeds for the group fuzz target.

Usage: make_seeds.py OUTPUT_FOLDER
Each seed is one selector byte (0: a frame, 1: a handshake answer) followed by the text.
"""

import json
import pathlib
import sys

FRAMES = [
    "1::",
    "2::",
    "0::",
    "8::",
    "7:::boom",
    "3:::plain text",
    '4:::{"a":1}',
    '5:::' + json.dumps({"name": "group.info.response", "args": [{"groups": [{"id": "7", "name": "研发",
                                                                           "users": {"1": {"userid": "alice"}}}]}]}),
    '5:1+::' + json.dumps({"name": "group.say", "args": [{"id": "7", "from": "bob", "msg": "hi"}]}),
    "6:::1+[\"ok\"]",
]
ANSWERS = ["sid1:60:60:websocket,xhr-polling", "abc::60:websocket", "x:4294968:60:websocket"]

if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for i, text in enumerate(FRAMES):
        (out / f"frame-{i:02d}").write_bytes(b"\x00" + text.encode("utf-8"))
    for i, text in enumerate(ANSWERS):
        (out / f"answer-{i:02d}").write_bytes(b"\x01" + text.encode("ascii"))
