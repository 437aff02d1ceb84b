#!/usr/bin/python3
"""Draws the notice picture of the chat windows (Images/Info.gif): a blue round badge with a white "i", 16 x 16.

    tools/infogif/make_info_gif.py assets

Runs on Debian's python3 with python3-pil. The output is committed; run it again after changing the drawing. Drawn
eight times larger and scaled down for smooth edges; GIF keeps one transparent colour only, so edge pixels are
blended over white, the background of the chat view.
"""

import os
import sys

from PIL import Image, ImageDraw

SIZE = 16
SCALE = 8
BADGE = (46, 109, 196)
BADGE_EDGE = (24, 66, 140)
GLYPH = (255, 255, 255)


def draw():
    big = SIZE * SCALE
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = SCALE
    d.ellipse((0.5 * s, 0.5 * s, 15.5 * s - 1, 15.5 * s - 1), fill=BADGE_EDGE + (255,))
    d.ellipse((1.5 * s, 1.5 * s, 14.5 * s - 1, 14.5 * s - 1), fill=BADGE + (255,))
    # The dot and the stem of the "i".
    d.ellipse((6.75 * s, 3.25 * s, 9.25 * s, 5.75 * s), fill=GLYPH + (255,))
    d.rounded_rectangle((7 * s, 6.75 * s, 9 * s, 12.5 * s), radius=s, fill=GLYPH + (255,))
    small = img.resize((SIZE, SIZE), Image.LANCZOS)

    out = Image.new("RGB", (SIZE, SIZE), (255, 255, 255))
    mask = Image.new("1", (SIZE, SIZE), 0)
    for y in range(SIZE):
        for x in range(SIZE):
            r, g, b, a = small.getpixel((x, y))
            if a < 32:
                continue
            k = a / 255.0
            out.putpixel((x, y), tuple(round(c * k + 255 * (1 - k)) for c in (r, g, b)))
            mask.putpixel((x, y), 1)
    pal = out.quantize(colors=63, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    # Index 63 is the transparent colour.
    palette = pal.getpalette()[: 63 * 3] + [255, 0, 255]
    pal.putpalette(palette)
    for y in range(SIZE):
        for x in range(SIZE):
            if not mask.getpixel((x, y)):
                pal.putpixel((x, y), 63)
    return pal


def main():
    if len(sys.argv) != 2:
        print("usage: make_info_gif.py <assets folder>", file=sys.stderr)
        return 2
    folder = os.path.join(sys.argv[1], "Images")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Info.gif")
    draw().save(path, format="GIF", transparency=63, optimize=False)
    print("wrote", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
