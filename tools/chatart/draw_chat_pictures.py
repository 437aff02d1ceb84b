#!/usr/bin/python3
"""Draws the small pictures of the chat windows and the unread box:

  Images/action_paste.gif   the "add to memo" button of a message header (16 x 16)
  Images/progress.gif       the waiting picture of a face not yet received (16 x 16, animated)
  Images/Share.bmp          the team-share notice (16 x 16)
  Images/Small/*.ico        unread-box and notice icons: DefaultIcon, Team, SMS, SystemMessage, SNS, Camera,
                            AddFriend (16 x 16, 32-bit with alpha)
  Images/Small/*.bmp        pictures of the contact-selection lists: DefaultHeadImage_16, Team, SMS (16 x 16) and
                            Leave, the away badge drawn over the head's lower left corner (8 x 8, opaque)
  Images/SysMsg/SystemMessage.bmp, Images/Search.bmp (16 x 16)
  Images/OpenFolder.ico, Images/CloseFolder.ico (16 x 16, 32-bit with alpha)
  Images/File.gif           the file-transfer panel and its notices (16 x 16)
  Images/FileClose.gif      the same paper crossed out, for transfers that ended without the file (16 x 16)

    tools/chatart/draw_chat_pictures.py <assets folder>

Runs on Debian's python3 with python3-pil. The output is committed; run it again after changing the drawing (the
test test_chatwin_assets draws them afresh and compares the pixels). Each picture is drawn eight times larger and
scaled down for smooth edges. GIF and BMP have no alpha, so their edges are blended over white, the background of the
chat view.
"""

import math
import os
import sys

from PIL import Image, ImageDraw

SIZE = 16
S = 8  # drawing scale
BIG = SIZE * S


def canvas():
    img = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def box(x0, y0, x1, y1):
    return (x0 * S, y0 * S, x1 * S - 1, y1 * S - 1)


def small(img):
    return img.resize((SIZE, SIZE), Image.LANCZOS)


def head(d, cx, cy, r, body_w, colour, edge):
    """A person: round head above rounded shoulders, centred at cx."""
    d.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=edge)
    d.ellipse(box(cx - r + 0.6, cy - r + 0.6, cx + r - 0.6, cy + r - 0.6), fill=colour)
    top = cy + r + 0.4
    d.rounded_rectangle(box(cx - body_w / 2, top, cx + body_w / 2, 15.5), radius=3 * S, fill=edge)
    d.rounded_rectangle(box(cx - body_w / 2 + 0.6, top + 0.6, cx + body_w / 2 - 0.6, 15.5), radius=3 * S,
                        fill=colour)


def plus(d, cx, cy, colour, edge):
    d.ellipse(box(cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5), fill=edge)
    d.ellipse(box(cx - 2.8, cy - 2.8, cx + 2.8, cy + 2.8), fill=colour)
    d.rectangle(box(cx - 2, cy - 0.5, cx + 2, cy + 0.5), fill=(255, 255, 255, 255))
    d.rectangle(box(cx - 0.5, cy - 2, cx + 0.5, cy + 2), fill=(255, 255, 255, 255))


def draw_default_icon():
    img, d = canvas()
    head(d, 8, 5, 3.6, 11, (88, 148, 222, 255), (34, 86, 160, 255))
    return small(img)


def draw_team():
    img, d = canvas()
    head(d, 10.5, 4.5, 3, 8, (120, 180, 90, 255), (60, 120, 40, 255))
    head(d, 5.5, 6, 3.2, 9, (88, 148, 222, 255), (34, 86, 160, 255))
    return small(img)


def draw_sms():
    img, d = canvas()
    d.rounded_rectangle(box(4, 0.5, 12, 15.5), radius=1.5 * S, fill=(60, 60, 70, 255))
    d.rectangle(box(5.2, 2.2, 10.8, 10), fill=(140, 200, 250, 255))
    # Three lines of text on the screen, keys below.
    for y in (3.6, 5.6, 7.6):
        d.rectangle(box(6, y, 10, y + 0.8), fill=(30, 80, 150, 255))
    for x in (5.6, 7.6, 9.6):
        for y in (11, 13):
            d.rectangle(box(x, y, x + 1.2, y + 1), fill=(200, 200, 205, 255))
    return small(img)


def draw_system_message():
    img, d = canvas()
    # A bell.
    d.pieslice(box(2.5, 1, 13.5, 16), 180, 360, fill=(196, 120, 20, 255))
    d.rectangle(box(2.5, 8.5, 13.5, 12), fill=(196, 120, 20, 255))
    d.pieslice(box(3.5, 2, 12.5, 15), 180, 360, fill=(250, 180, 50, 255))
    d.rectangle(box(3.5, 8.5, 12.5, 11.2), fill=(250, 180, 50, 255))
    d.rounded_rectangle(box(1, 11.5, 15, 13.2), radius=0.8 * S, fill=(196, 120, 20, 255))
    d.ellipse(box(6.5, 12.5, 9.5, 15.5), fill=(150, 90, 10, 255))
    return small(img)


def draw_sns():
    img, d = canvas()
    d.rounded_rectangle(box(0.5, 1, 15.5, 11.5), radius=3 * S, fill=(40, 140, 60, 255))
    d.rounded_rectangle(box(1.3, 1.8, 14.7, 10.7), radius=2.6 * S, fill=(90, 190, 100, 255))
    d.polygon([(4 * S, 10 * S), (8 * S, 10 * S), (3.5 * S, 15 * S)], fill=(40, 140, 60, 255))
    for x in (4.5, 7.5, 10.5):
        d.ellipse(box(x, 5.3, x + 1.6, 6.9), fill=(255, 255, 255, 255))
    return small(img)


def draw_camera():
    img, d = canvas()
    d.rounded_rectangle(box(0.5, 4, 15.5, 14), radius=1.5 * S, fill=(50, 55, 65, 255))
    d.rectangle(box(5, 2, 10, 4.5), fill=(50, 55, 65, 255))
    d.ellipse(box(4.5, 5.5, 11.5, 12.5), fill=(200, 205, 215, 255))
    d.ellipse(box(5.8, 6.8, 10.2, 11.2), fill=(40, 90, 170, 255))
    d.ellipse(box(6.8, 7.6, 8.2, 9), fill=(220, 235, 255, 255))
    d.rectangle(box(12, 5.5, 14, 6.8), fill=(240, 200, 60, 255))
    return small(img)


def draw_add_friend():
    img, d = canvas()
    head(d, 6.5, 5, 3.4, 10, (88, 148, 222, 255), (34, 86, 160, 255))
    plus(d, 12, 11.5, (60, 170, 60, 255), (30, 110, 30, 255))
    return small(img)


def draw_memo():
    img, d = canvas()
    # A yellow note with a folded corner and lines, a green plus.
    d.polygon([(1.5 * S, 0.5 * S), (10 * S, 0.5 * S), (13 * S, 3.5 * S), (13 * S, 15.5 * S), (1.5 * S, 15.5 * S)],
              fill=(170, 130, 20, 255))
    d.polygon([(2.3 * S, 1.3 * S), (9.6 * S, 1.3 * S), (12.2 * S, 3.9 * S), (12.2 * S, 14.7 * S),
               (2.3 * S, 14.7 * S)], fill=(255, 230, 120, 255))
    d.polygon([(9.6 * S, 1.3 * S), (9.6 * S, 3.9 * S), (12.2 * S, 3.9 * S)], fill=(220, 180, 60, 255))
    for y in (5, 7.5, 10):
        d.rectangle(box(4, y, 10, y + 0.8), fill=(170, 130, 20, 255))
    plus(d, 11.5, 11.5, (60, 170, 60, 255), (30, 110, 30, 255))
    return small(img)


def draw_share():
    img, d = canvas()
    # A folder with a blue arrow leaving it.
    d.rounded_rectangle(box(0.5, 3, 7, 6), radius=1 * S, fill=(200, 150, 30, 255))
    d.rounded_rectangle(box(0.5, 4.5, 15.5, 15), radius=1 * S, fill=(200, 150, 30, 255))
    d.rounded_rectangle(box(1.3, 5.3, 14.7, 14.2), radius=0.8 * S, fill=(250, 205, 80, 255))
    d.line([(4.5 * S, 12.5 * S), (6 * S, 9 * S), (10 * S, 8 * S)], fill=(30, 90, 190, 255), width=int(1.6 * S),
           joint="curve")
    d.polygon([(9 * S, 5.5 * S), (13.5 * S, 8 * S), (9.5 * S, 10.8 * S)], fill=(30, 90, 190, 255))
    return small(img)


def draw_folder(open_):
    img, d = canvas()
    edge, back, front = (170, 120, 20, 255), (220, 165, 40, 255), (252, 210, 90, 255)
    d.rounded_rectangle(box(0.5, 2, 7, 5), radius=1 * S, fill=edge)
    d.rounded_rectangle(box(0.5, 3.5, 15.5, 14.5), radius=1 * S, fill=edge)
    d.rounded_rectangle(box(1.3, 4.3, 14.7, 13.7), radius=0.8 * S, fill=back if open_ else front)
    if open_:
        # The front leaf tilts forward, showing the back of the folder above it.
        d.polygon([(3 * S, 7 * S), (15.8 * S, 7 * S), (13.5 * S, 14.5 * S), (0.5 * S, 14.5 * S)], fill=edge)
        d.polygon([(3.6 * S, 7.8 * S), (14.8 * S, 7.8 * S), (12.9 * S, 13.7 * S), (1.6 * S, 13.7 * S)], fill=front)
    return small(img)


def draw_search():
    img, d = canvas()
    # A magnifying glass: a round lens and a dark handle to the lower right.
    d.line([(9.5 * S, 9.5 * S), (14.5 * S, 14.5 * S)], fill=(70, 50, 30, 255), width=int(2.6 * S))
    d.ellipse(box(0.5, 0.5, 11, 11), fill=(60, 70, 90, 255))
    d.ellipse(box(1.7, 1.7, 9.8, 9.8), fill=(200, 228, 250, 255))
    d.ellipse(box(3, 3, 5.5, 5.5), fill=(255, 255, 255, 255))
    return small(img)


def paper(d, edge, face, fold, lines):
    """A sheet with its upper right corner folded over and a few lines of text."""
    d.polygon([(2 * S, 0.5 * S), (10 * S, 0.5 * S), (14 * S, 4.5 * S), (14 * S, 15.5 * S), (2 * S, 15.5 * S)],
              fill=edge)
    d.polygon([(2.8 * S, 1.3 * S), (9.6 * S, 1.3 * S), (13.2 * S, 4.9 * S), (13.2 * S, 14.7 * S),
               (2.8 * S, 14.7 * S)], fill=face)
    d.polygon([(9.6 * S, 1.3 * S), (9.6 * S, 4.9 * S), (13.2 * S, 4.9 * S)], fill=fold)
    for y in (6.5, 9, 11.5):
        d.rectangle(box(5, y, 11.5, y + 0.8), fill=lines)


def draw_file():
    img, d = canvas()
    paper(d, (70, 100, 150, 255), (250, 252, 255, 255), (190, 210, 240, 255), (90, 140, 210, 255))
    return small(img)


def draw_file_close():
    img, d = canvas()
    paper(d, (130, 130, 130, 255), (240, 240, 240, 255), (200, 200, 200, 255), (170, 170, 170, 255))
    # A red cross over the lower right of the sheet.
    red = (200, 30, 30, 255)
    d.line([(7.5 * S, 8.5 * S), (14.5 * S, 15.5 * S)], fill=red, width=int(2.2 * S))
    d.line([(14.5 * S, 8.5 * S), (7.5 * S, 15.5 * S)], fill=red, width=int(2.2 * S))
    return small(img)


def draw_leave():
    """The away badge: a small clock on an orange square, 8 x 8, filling its square so it needs no mask."""
    side = 8 * S
    img = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, side - 1, side - 1), fill=(190, 90, 10, 255))
    d.rectangle((S, S, side - S - 1, side - S - 1), fill=(250, 160, 40, 255))
    d.ellipse((1.5 * S, 1.5 * S, 6.5 * S - 1, 6.5 * S - 1), fill=(255, 255, 255, 255))
    d.line([(4 * S, 2.3 * S), (4 * S, 4 * S), (5.5 * S, 4 * S)], fill=(60, 40, 20, 255), width=int(0.8 * S))
    return img.resize((8, 8), Image.LANCZOS)


def draw_progress_frames():
    frames = []
    count = 8
    for f in range(count):
        img, d = canvas()
        for i in range(count):
            # The newest dot is darkest; the others fade behind it.
            age = (f - i) % count
            shade = 60 + age * 24
            a = 2 * math.pi * i / count - math.pi / 2
            cx, cy = 8 + 5.2 * math.cos(a), 8 + 5.2 * math.sin(a)
            r = 1.7 - age * 0.08
            d.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=(shade, shade, shade, 255))
        frames.append(small(img))
    return frames


def over_white(rgba):
    """RGB over white, and the mask of pixels that are not (almost) transparent."""
    out = Image.new("RGB", rgba.size, (255, 255, 255))
    mask = Image.new("1", rgba.size, 0)
    for y in range(rgba.size[1]):
        for x in range(rgba.size[0]):
            r, g, b, a = rgba.getpixel((x, y))
            if a < 32:
                continue
            k = a / 255.0
            out.putpixel((x, y), tuple(round(c * k + 255 * (1 - k)) for c in (r, g, b)))
            mask.putpixel((x, y), 1)
    return out, mask


def grey_palette():
    """63 greys from black to white and the transparent colour at 63, shared by all frames of an animation."""
    img = Image.new("P", (1, 1))
    greys = []
    for i in range(63):
        v = round(i * 255 / 62)
        greys += [v, v, v]
    img.putpalette(greys + [255, 0, 255] + [0, 0, 0] * 192)
    return img


def gif_frame(rgba, shared=None):
    """A palette frame whose index 63 is the transparent colour."""
    rgb, mask = over_white(rgba)
    if shared is not None:
        pal = rgb.quantize(palette=shared, dither=Image.Dither.NONE)
    else:
        pal = rgb.quantize(colors=63, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        palette = pal.getpalette()[: 63 * 3]
        palette += [0, 0, 0] * (63 - len(palette) // 3) + [255, 0, 255]
        pal.putpalette(palette)
    for y in range(SIZE):
        for x in range(SIZE):
            if not mask.getpixel((x, y)):
                pal.putpixel((x, y), 63)
    return pal


ICONS = {
    "DefaultIcon.ico": draw_default_icon,
    "Team.ico": draw_team,
    "SMS.ico": draw_sms,
    "SystemMessage.ico": draw_system_message,
    "SNS.ico": draw_sns,
    "Camera.ico": draw_camera,
    "AddFriend.ico": draw_add_friend,
}


def main():
    if len(sys.argv) != 2:
        print("usage: draw_chat_pictures.py <assets folder>", file=sys.stderr)
        return 2
    images = os.path.join(sys.argv[1], "Images")
    small_dir = os.path.join(images, "Small")
    os.makedirs(small_dir, exist_ok=True)

    gif_frame(draw_memo()).save(os.path.join(images, "action_paste.gif"), transparency=63)
    gif_frame(draw_file()).save(os.path.join(images, "File.gif"), transparency=63)
    gif_frame(draw_file_close()).save(os.path.join(images, "FileClose.gif"), transparency=63)
    shared = grey_palette()
    frames = [gif_frame(f, shared) for f in draw_progress_frames()]
    frames[0].save(os.path.join(images, "progress.gif"), save_all=True, append_images=frames[1:], duration=100,
                   loop=0, transparency=63, disposal=2, optimize=False)
    over_white(draw_share())[0].save(os.path.join(images, "Share.bmp"))
    for name, draw in ICONS.items():
        draw().save(os.path.join(small_dir, name), format="ICO", sizes=[(SIZE, SIZE)])

    sysmsg_dir = os.path.join(images, "SysMsg")
    os.makedirs(sysmsg_dir, exist_ok=True)
    bitmaps = {
        os.path.join(small_dir, "DefaultHeadImage_16.bmp"): draw_default_icon,
        os.path.join(small_dir, "Team.bmp"): draw_team,
        os.path.join(small_dir, "SMS.bmp"): draw_sms,
        os.path.join(small_dir, "Leave.bmp"): draw_leave,
        os.path.join(sysmsg_dir, "SystemMessage.bmp"): draw_system_message,
        os.path.join(images, "Search.bmp"): draw_search,
    }
    for path, draw in bitmaps.items():
        over_white(draw())[0].save(path)
    draw_folder(True).save(os.path.join(images, "OpenFolder.ico"), format="ICO", sizes=[(SIZE, SIZE)])
    draw_folder(False).save(os.path.join(images, "CloseFolder.ico"), format="ICO", sizes=[(SIZE, SIZE)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
