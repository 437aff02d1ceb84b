#!/usr/bin/python3
"""Draws the pictures of our own controls and the default faces into the assets folder.

    tools/controlart/draw_control_art.py <assets folder>   (Debian's python3 with python3-pil)

The output is committed; run this again after changing a drawing. Everything is drawn here at four times the size
and scaled down, so edges come out smooth without an outside picture.
"""
import math
import os
import sys

from PIL import Image, ImageDraw

SCALE = 4
MAGENTA = (255, 0, 255)


def canvas(w, h, fill=(0, 0, 0, 0)):
    img = Image.new("RGBA", (w * SCALE, h * SCALE), fill)
    return img, ImageDraw.Draw(img)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def crisp_outside(small):
    # Pixels mostly outside the shape become fully transparent: the controls test a corner pixel against the
    # picture's corner colour, which a faint halo would spoil.
    alpha = small.getchannel("A").point(lambda a: 0 if a < 110 else a)
    small.putalpha(alpha)
    return small


def s(*values):
    return [v * SCALE for v in values]


def vertical_gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        for x in range(w):
            px[x, y] = c
    return img


# The three-piece button: left cap, stretchable middle, right cap; one set per state.
BUTTON_STATES = {
    "Normal": ((250, 252, 255), (214, 226, 242), (120, 146, 182)),
    "Hover": ((255, 255, 255), (196, 222, 250), (72, 128, 196)),
    "Down": ((188, 208, 234), (226, 236, 248), (60, 100, 160)),
    "Disabled": ((244, 244, 244), (226, 226, 226), (176, 176, 176)),
    "Focused": ((250, 252, 255), (206, 224, 246), (52, 104, 184)),
}


def button_piece(kind, top, bottom, border, h=24, cap=4, mid=8):
    w = cap if kind != "Middle" else mid
    full_w = cap * 2 + mid
    body = vertical_gradient(full_w * SCALE, h * SCALE, top, bottom).convert("RGBA")
    mask = Image.new("L", body.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(s(0, 0, full_w - 0.01, h - 0.01), radius=3 * SCALE, fill=255)
    bg = Image.new("RGBA", body.size, (255, 255, 255, 0))
    bg.paste(body, (0, 0), mask)
    ImageDraw.Draw(bg).rounded_rectangle(s(0, 0, full_w - 0.01, h - 0.01), radius=3 * SCALE, outline=border + (255,),
                                         width=SCALE)
    small = finish(bg, full_w, h)
    # Opaque pictures: the corners show the usual form colour.
    flat = Image.new("RGB", small.size, (240, 240, 240))
    flat.paste(small, (0, 0), small)
    x0 = {"Left": 0, "Middle": cap, "Right": cap + mid}[kind]
    return flat.crop((x0, 0, x0 + w, h))


def draw_buttons(root):
    folder = os.path.join(root, "Controls", "Button")
    os.makedirs(folder, exist_ok=True)
    for state, (top, bottom, border) in BUTTON_STATES.items():
        for kind in ("Left", "Middle", "Right"):
            button_piece(kind, top, bottom, border).save(os.path.join(folder, f"{kind}{state}.png"))


def draw_single_image_button(root):
    folder = os.path.join(root, "Controls", "SingleImageButton")
    os.makedirs(folder, exist_ok=True)
    for state, (top, bottom, border) in BUTTON_STATES.items():
        w, h = 32, 32
        img, d = canvas(w, h)
        body = vertical_gradient(w * SCALE, h * SCALE, top, bottom).convert("RGBA")
        mask = Image.new("L", body.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle(s(0, 0, w - 0.01, h - 0.01), radius=5 * SCALE, fill=255)
        img.paste(body, (0, 0), mask)
        d.rounded_rectangle(s(0, 0, w - 0.01, h - 0.01), radius=5 * SCALE, outline=border + (255,), width=SCALE)
        finish(img, w, h).save(os.path.join(folder, f"Picture{state}.png"))
        # The bitmap centred on it: a small speech bubble, greyed when disabled.
        icon, d = canvas(18, 18)
        colour = (150, 150, 150) if state == "Disabled" else ((30, 110, 200) if state != "Down" else (20, 80, 160))
        d.rounded_rectangle(s(1, 2, 17, 12), radius=3 * SCALE, fill=colour + (255,))
        d.polygon(s(4, 11, 9, 11, 4, 16), fill=colour + (255,))
        for x in (5, 9, 13):
            d.ellipse(s(x - 1, 6, x + 1, 8), fill=(255, 255, 255, 255))
        finish(icon, 18, 18).save(os.path.join(folder, f"Bitmap{state}.png"))


def draw_bitmap_button(root):
    # 24 x 24 with magenta corners: the bottom-left pixel names the transparent colour.
    folder = os.path.join(root, "Controls", "BitmapButton")
    os.makedirs(folder, exist_ok=True)
    for name, colour in (("Send", (46, 139, 87)), ("Close", (200, 60, 50))):
        img = Image.new("RGB", (24 * SCALE, 24 * SCALE), MAGENTA)
        d = ImageDraw.Draw(img)
        d.ellipse(s(1, 1, 23, 23), fill=colour)
        if name == "Send":
            d.polygon(s(7, 7, 18, 12, 7, 17, 9, 12), fill=(255, 255, 255))
        else:
            d.line(s(8, 8, 16, 16), fill=(255, 255, 255), width=3 * SCALE)
            d.line(s(16, 8, 8, 16), fill=(255, 255, 255), width=3 * SCALE)
        # Nearest scaling keeps the magenta exact, so the transparent colour stays one colour.
        img.resize((24, 24), Image.NEAREST).save(os.path.join(folder, f"{name}.bmp"))


def draw_icons(root):
    folder = os.path.join(root, "Controls", "Icons")
    os.makedirs(folder, exist_ok=True)
    img, d = canvas(16, 16)
    d.rectangle(s(2, 3, 14, 13), outline=(60, 90, 140, 255), width=SCALE, fill=(230, 238, 250, 255))
    d.line(s(2, 3, 8, 9, 14, 3), fill=(60, 90, 140, 255), width=SCALE)
    finish(img, 16, 16).save(os.path.join(folder, "Mail.png"))
    img, d = canvas(16, 16)
    d.rectangle(s(2, 3, 14, 13), outline=(150, 150, 150, 255), width=SCALE, fill=(236, 236, 236, 255))
    d.line(s(2, 3, 8, 9, 14, 3), fill=(150, 150, 150, 255), width=SCALE)
    finish(img, 16, 16).save(os.path.join(folder, "MailDisabled.png"))


def tab(fill_top, fill_bottom, border, w=72, h=26):
    img, d = canvas(w, h)
    body = vertical_gradient(w * SCALE, h * SCALE, fill_top, fill_bottom).convert("RGBA")
    mask = Image.new("L", body.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(s(1, 1, w - 1, h + 4), radius=5 * SCALE, fill=255)
    img.paste(body, (0, 0), mask)
    d.rounded_rectangle(s(1, 1, w - 1, h + 4), radius=5 * SCALE, outline=border + (255,), width=SCALE)
    small = crisp_outside(finish(img, w, h))
    # Transparent corners are white: the page control compares a pixel with the top-left one.
    flat = Image.new("RGB", small.size, (255, 255, 255))
    flat.paste(small, (0, 0), small)
    return flat


def arrow(direction, colour, size=14):
    img, d = canvas(size, size)
    d.rounded_rectangle(s(0, 0, size - 0.01, size - 0.01), radius=2 * SCALE, fill=(246, 248, 252, 255),
                        outline=(168, 184, 208, 255), width=SCALE)
    if direction == "left":
        d.polygon(s(9, 3, 4, 7, 9, 11), fill=colour + (255,))
    else:
        d.polygon(s(5, 3, 10, 7, 5, 11), fill=colour + (255,))
    return finish(img, size, size)


def draw_tabs(root):
    folder = os.path.join(root, "Controls", "Tabs")
    os.makedirs(folder, exist_ok=True)
    tab((248, 250, 253), (222, 230, 242), (170, 186, 210)).save(os.path.join(folder, "TabNormal.png"))
    tab((255, 255, 255), (205, 226, 250), (110, 150, 205)).save(os.path.join(folder, "TabEnter.png"))
    tab((255, 255, 255), (255, 255, 255), (130, 168, 207)).save(os.path.join(folder, "TabActive.png"))
    vertical_gradient(8, 27, (236, 241, 248), (214, 224, 238)).save(os.path.join(folder, "TabBack.png"))
    for direction, name in (("left", "ScrollUp"), ("right", "ScrollDown")):
        arrow(direction, (40, 80, 140)).save(os.path.join(folder, f"{name}Normal.png"))
        arrow(direction, (0, 120, 215)).save(os.path.join(folder, f"{name}Hover.png"))
        arrow(direction, (180, 180, 180)).save(os.path.join(folder, f"{name}Disabled.png"))
    # Column tabs of the work area: square, for icons.
    for name, args in (("ColumnTabNormal", ((246, 248, 252), (226, 233, 243), (180, 194, 214))),
                       ("ColumnTabEnter", ((255, 255, 255), (208, 228, 250), (110, 150, 205))),
                       ("ColumnTabActive", ((255, 255, 255), (255, 255, 255), (130, 168, 207)))):
        top, bottom, border = args
        w = h = 36
        img, d = canvas(w, h)
        body = vertical_gradient(w * SCALE, h * SCALE, top, bottom).convert("RGBA")
        mask = Image.new("L", body.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle(s(1, 1, w + 4, h - 1), radius=5 * SCALE, fill=255)
        img.paste(body, (0, 0), mask)
        d.rounded_rectangle(s(1, 1, w + 4, h - 1), radius=5 * SCALE, outline=border + (255,), width=SCALE)
        small = crisp_outside(finish(img, w, h))
        flat = Image.new("RGB", small.size, (255, 255, 255))
        flat.paste(small, (0, 0), small)
        flat.save(os.path.join(folder, f"{name}.png"))
    img, d = canvas(20, 20)
    for i in range(3):
        d.rounded_rectangle(s(3, 3 + i * 5, 17, 6 + i * 5), radius=SCALE, fill=(60, 100, 160, 255))
    finish(img, 20, 20).save(os.path.join(folder, "WebPanel.png"))


# Default faces: round yellow faces whose mouth or eyes move; each is a small looping GIF.
def face_frame(kind, t):
    img, d = canvas(24, 24)
    d.ellipse(s(1, 1, 23, 23), fill=(255, 214, 64, 255), outline=(196, 136, 20, 255), width=SCALE)
    eye = (70, 40, 10, 255)
    blink = kind == "wink" and t % 2 == 1
    d.ellipse(s(7, 8, 10, 12), fill=eye)
    if blink:
        d.line(s(14, 10, 17, 10), fill=eye, width=SCALE)
    else:
        d.ellipse(s(14, 8, 17, 12), fill=eye)
    wobble = math.sin(t * math.pi / 2)
    if kind in ("smile", "wink"):
        d.arc(s(6, 9 + wobble, 18, 19 + wobble), 20, 160, fill=eye, width=SCALE)
    elif kind == "laugh":
        d.chord(s(6, 12, 18, 20 + wobble), 0, 180, fill=(160, 40, 40, 255), outline=eye, width=SCALE)
    elif kind == "sad":
        d.arc(s(7, 15 + wobble, 17, 22 + wobble), 200, 340, fill=eye, width=SCALE)
        d.ellipse(s(6, 12 + 2 * t % 6, 8, 15 + 2 * t % 6), fill=(80, 160, 255, 255))
    elif kind == "surprise":
        r = 2 + abs(wobble)
        d.ellipse(s(12 - r, 16 - r, 12 + r, 16 + r), fill=(120, 40, 40, 255))
    elif kind == "angry":
        d.line(s(6, 6 + wobble, 11, 8), fill=eye, width=SCALE)
        d.line(s(18, 6 + wobble, 13, 8), fill=eye, width=SCALE)
        d.line(s(8, 17, 16, 17), fill=eye, width=SCALE)
    elif kind == "love":
        for cx in (8.5, 15.5):
            d.polygon(s(cx - 3, 9, cx, 13 + wobble / 2, cx + 3, 9, cx, 8), fill=(220, 30, 60, 255))
        d.arc(s(6, 10, 18, 19), 20, 160, fill=eye, width=SCALE)
    elif kind == "sleep":
        d.line(s(8, 16, 16, 16), fill=eye, width=SCALE)
        z = 2 + t
        d.text((18 * SCALE - z * SCALE, 0), "z", fill=(40, 80, 160, 255))
    return finish(img, 24, 24)


FACES = ["smile", "laugh", "wink", "sad", "surprise", "angry", "love", "sleep"]


def draw_faces(root):
    folder = os.path.join(root, "Faces")
    os.makedirs(folder, exist_ok=True)
    for number, kind in enumerate(FACES):
        frames = []
        for t in range(4):
            rgba = face_frame(kind, t)
            # GIF has one transparent index: composite on white and keep the outside as that index.
            flat = Image.new("RGB", rgba.size, (255, 255, 255))
            flat.paste(rgba, (0, 0), rgba)
            frame = flat.convert("P", palette=Image.ADAPTIVE, colors=255)
            alpha = rgba.getchannel("A").point(lambda a: 255 if a < 40 else 0)
            frame.paste(255, (0, 0), alpha)
            frames.append(frame)
        frames[0].save(os.path.join(folder, f"{number}.gif"), save_all=True, append_images=frames[1:], duration=180,
                       loop=0, transparency=255, disposal=2, optimize=False)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    draw_buttons(root)
    draw_single_image_button(root)
    draw_bitmap_button(root)
    draw_icons(root)
    draw_tabs(root)
    draw_faces(root)
    print("wrote pictures under", root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
