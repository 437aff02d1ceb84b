#!/usr/bin/env python3
"""Writes CodePageData.cpp, the Big5 <-> GB2312 correspondence data of the code-page tables.

Run by hand when the rules below change; the output is committed and the build never runs this script.

Which codes exist follows Python's standard "cp950" and "gb2312" codecs. The counterpart of a character is:
  1. the same character, where the other code set has it;
  2. else its simplified (Big5 -> GB2312) or traditional (GB2312 -> Big5) variant from the Unihan variant data,
     the first one listed that the other set has;
  3. else the nearest symbol: the compatibility (NFKC) form of the character, an ASCII form taken as its full-width
     twin, where the other set has it;
  4. else none (0x2020, two blanks).
The ideographic space has no counterpart: two blanks stand for it in both tables. Neither has the Big5 range
0xC6A1..0xC8FE (kana, Cyrillic, numbered symbols): Windows keeps it in the private-use area, so a peer there would
show other characters than the ones the codec names.

Usage: gen_tables.py [--unihan /usr/share/unicode/Unihan_Variants.txt.bz2] [--out ../CodePageData.cpp] [--stats]
"""

import argparse
import bz2
import pathlib
import unicodedata
import zipfile

NONE = 0x2020
IDEOGRAPHIC_SPACE = "\u3000"
BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))


def big5_codes():
    for lead in range(0xA1, 0xFF):
        for trail in BIG5_TRAILS:
            yield lead, trail


def gb_codes():
    for first in range(0xA1, 0xF8):
        for second in range(0xA1, 0xFF):
            yield first, second


def is_big5(code):
    lead, trail = code >> 8, code & 0xFF
    valid = 0xA1 <= lead <= 0xFE and (0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE)
    return valid and not in_big5_extension(code)


def in_big5_extension(code):
    return 0xC6A1 <= code <= 0xC8FE


def is_gb(code):
    first, second = code >> 8, code & 0xFF
    return 0xA1 <= first <= 0xF7 and 0xA1 <= second <= 0xFE


def decode(pair, codec):
    try:
        text = bytes(pair).decode(codec)
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def encode(char, codec, in_range):
    try:
        raw = char.encode(codec)
    except UnicodeEncodeError:
        return None
    if len(raw) != 2:
        return None
    code = raw[0] << 8 | raw[1]
    return code if in_range(code) else None


def read_unihan_variants(path):
    """Returns {field: {char: [variant chars]}} for the simplified and traditional variant fields."""
    path = pathlib.Path(path)
    if path.suffix == ".zip":
        with zipfile.ZipFile(path) as archive:
            text = archive.read("Unihan_Variants.txt").decode("utf-8")
    elif path.suffix == ".bz2":
        text = bz2.decompress(path.read_bytes()).decode("utf-8")
    else:
        text = path.read_text(encoding="utf-8")
    wanted = {"kSimplifiedVariant": {}, "kTraditionalVariant": {}}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        source, field, values = line.split("\t")[:3]
        if field not in wanted:
            continue
        chars = [chr(int(value.split("<")[0][2:], 16)) for value in values.split()]
        wanted[field][chr(int(source[2:], 16))] = chars
    return wanted


def nearest_symbol(char):
    folded = unicodedata.normalize("NFKC", char)
    if len(folded) != 1 or folded == char:
        return []
    if "!" <= folded <= "~":
        # Both sets keep ASCII in single bytes; their double-byte twin is the full-width form.
        return [chr(ord(folded) + 0xFEE0)]
    return [folded]


def build(codes, index_of, size, source_codec, source_range, target_codec, target_range, variants):
    table = [NONE] * size
    kinds = {"undefined": 0, "same": 0, "other": 0, "none": 0}
    for pair in codes:
        index = index_of(*pair)
        char = decode(pair, source_codec)
        if char is None:
            kinds["undefined"] += 1
            continue
        entry = None
        if char != IDEOGRAPHIC_SPACE and source_range(pair[0] << 8 | pair[1]):
            for candidate in [char] + variants.get(char, []) + nearest_symbol(char):
                entry = encode(candidate, target_codec, target_range)
                if entry is not None:
                    kinds["same" if candidate == char else "other"] += 1
                    break
        if entry is None:
            kinds["none"] += 1
            entry = NONE
        table[index] = entry
    return table, kinds


def big5_index(lead, trail):
    if trail <= 0x7E:
        return (lead - 0xA1) * 157 + (trail - 0x40)
    return (lead - 0xA1) * 157 + 63 + (trail - 0xA1)


def gb_index(first, second):
    return (first - 0xA1) * 94 + (second - 0xA1)


def format_array(name, table):
    lines = [f"const std::uint16_t {name}[{len(table)}] = {{"]
    for start in range(0, len(table), 12):
        row = ", ".join(f"0x{value:04X}" for value in table[start:start + 12])
        lines.append(f"    {row},")
    lines.append("};")
    return "\n".join(lines)


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default="/usr/share/unicode/Unihan_Variants.txt.bz2")
    parser.add_argument("--out", default=str(here.parent / "CodePageData.cpp"))
    parser.add_argument("--stats", action="store_true", help="print what the tables hold")
    args = parser.parse_args()

    variants = read_unihan_variants(args.unihan)
    big5_to_gb, big5_kinds = build(big5_codes(), big5_index, 94 * 157, "cp950", is_big5, "gb2312", is_gb,
                                   variants["kSimplifiedVariant"])
    gb_to_big5, gb_kinds = build(gb_codes(), gb_index, 87 * 94, "gb2312", is_gb, "cp950", is_big5,
                                 variants["kTraditionalVariant"])
    if args.stats:
        print("Big5 -> GB2312:", big5_kinds)
        print("GB2312 -> Big5:", gb_kinds)

    text = "\n".join([
        "// Generated by src/codepage/tools/gen_tables.py from Python's cp950 and gb2312 codecs and the Unihan",
        "// variant data. Do not edit by hand: change the generator and run it again.",
        "",
        '#include "codepage/CodePageData.h"',
        "",
        "namespace zam::codepage_data {",
        "",
        format_array("kBig5ToGb", big5_to_gb),
        "",
        format_array("kGbToBig5", gb_to_big5),
        "",
        "} // namespace zam::codepage_data",
        "",
    ])
    pathlib.Path(args.out).write_text(text, encoding="ascii")


if __name__ == "__main__":
    main()
