#!/usr/bin/env python3
"""Writes well-formed .wab files as seeds for the reader's fuzz target. Usage: make_seeds.py OUTPUT_FOLDER"""

import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import make_wab  # noqa: E402

out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name in ("basic", "empty", "distlist", "unicode"):
    (out / (name + ".wab")).write_bytes(make_wab.variant(name))
