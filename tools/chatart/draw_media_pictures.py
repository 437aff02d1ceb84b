#!/usr/bin/python3
"""Draws the pictures of the voice, video and remote-assistance panels of the chat view:

  Images/Audio.gif, Images/AudioClose.gif                  a microphone, and the same in grey (16 x 16)
  Images/Video.gif, Images/VideoClose.gif                  a camera, and the same in grey (16 x 16)
  Images/RemoteControl.ico, Images/RemoteControlClose.gif  a screen with a pointer, and the same in grey (16 x 16)
  Images/worldCam.jpg                                      the video view before the first picture (176 x 144)

    tools/chatart/draw_media_pictures.py <assets folder>

Runs on Debian's python3 with python3-pil; the output is committed. Drawn eight times larger and scaled down; GIF
and JPEG have no alpha, so their edges are blended over white, the chat view's background.
"""

import os
import sys

from PIL import Image, ImageDraw

SIZE = 16
S = 8
BIG = SIZE * S


def box(x0, y0, x1, y1):
    return (x0 * S, y0 * S, x1 * S - 1, y1 * S - 1)


def canvas():
    img = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def microphone(colour, edge):
    img, d = canvas()
    d.rounded_rectangle(box(5.5, 1, 10.5, 10), radius=int(2.5 * S), fill=edge)
    d.rounded_rectangle(box(6.2, 1.7, 9.8, 9.3), radius=int(1.8 * S), fill=colour)
    d.arc(box(3.5, 4, 12.5, 12.5), 0, 180, fill=edge, width=S)
    d.rectangle(box(7.4, 12.2, 8.6, 14.5), fill=edge)
    d.rectangle(box(5, 14, 11, 15), fill=edge)
    return img


def camera(colour, edge):
    img, d = canvas()
    d.rounded_rectangle(box(1, 4, 11, 12.5), radius=int(1.5 * S), fill=edge)
    d.rounded_rectangle(box(1.7, 4.7, 10.3, 11.8), radius=int(1 * S), fill=colour)
    d.polygon([(11 * S, 8 * S), (15 * S, 4.5 * S), (15 * S, 12 * S)], fill=edge)
    d.ellipse(box(4, 6.2, 8, 10.2), fill=(255, 255, 255, 255))
    d.ellipse(box(5, 7.2, 7, 9.2), fill=edge)
    return img


def screen(colour, edge, pointer):
    img, d = canvas()
    d.rounded_rectangle(box(0.5, 1.5, 15.5, 11.5), radius=S, fill=edge)
    d.rectangle(box(1.5, 2.5, 14.5, 10.5), fill=colour)
    d.rectangle(box(6.5, 11.5, 9.5, 13.5), fill=edge)
    d.rectangle(box(4, 13.5, 12, 14.8), fill=edge)
    d.polygon([(6 * S, 4 * S), (6 * S, 10 * S), (7.6 * S, 8.6 * S), (9 * S, 11 * S), (10 * S, 10.4 * S),
               (8.8 * S, 8 * S), (11 * S, 7.8 * S)], fill=pointer)
    return img


def small(img):
    return img.resize((SIZE, SIZE), Image.LANCZOS)


def over_white(img):
    white = Image.new("RGBA", img.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, img).convert("RGB")


def grey(img):
    r, g, b, a = img.split()
    lum = Image.merge("RGB", (r, g, b)).convert("L")
    lum = lum.point(lambda v: 110 + v * 100 // 255)
    return Image.merge("RGBA", (lum, lum, lum, a))


def save_gif(img, path):
    over_white(img).convert("P", palette=Image.ADAPTIVE, colors=64).save(path)


def main():
    out = os.path.join(sys.argv[1], "Images")
    os.makedirs(out, exist_ok=True)
    mic = small(microphone((70, 170, 80, 255), (30, 100, 40, 255)))
    cam = small(camera((80, 130, 220, 255), (30, 60, 150, 255)))
    rc = small(screen((120, 180, 240, 255), (60, 70, 90, 255), (240, 140, 20, 255)))
    save_gif(mic, os.path.join(out, "Audio.gif"))
    save_gif(grey(mic), os.path.join(out, "AudioClose.gif"))
    save_gif(cam, os.path.join(out, "Video.gif"))
    save_gif(grey(cam), os.path.join(out, "VideoClose.gif"))
    rc.save(os.path.join(out, "RemoteControl.ico"), sizes=[(SIZE, SIZE)])
    save_gif(grey(rc), os.path.join(out, "RemoteControlClose.gif"))

    # The video view before the first picture: a dark field with a large grey camera.
    view = Image.new("RGB", (176, 144), (32, 32, 32))
    glyph = camera((90, 90, 90, 255), (140, 140, 140, 255)).resize((64, 64), Image.LANCZOS)
    view.paste(glyph, ((176 - 64) // 2, (144 - 64) // 2), glyph)
    view.save(os.path.join(out, "worldCam.jpg"), quality=90)


if __name__ == "__main__":
    main()
