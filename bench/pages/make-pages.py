#!/usr/bin/env python3
"""Writes the benchmark pages of this folder: light.html (19 KB of text and a picture) and
heavy.html (4.8 MB of text). Each page opens with a block of FIRST_COLOUR; the heavy one ends
with a block of LAST_COLOUR fixed at the top right, drawn only once the whole page is parsed.
The benches look for these colours on the screen."""
import os
import struct
import zlib

FIRST_COLOUR = "d62878"
LAST_COLOUR = "1ea0c8"
here = os.path.dirname(os.path.abspath(__file__))

WORDS = ("Велмора показывает страницу быстро, и пользователь видит её сразу после щелчка "
         "по профилю. ").split()


def paragraphs(size):
    out, n = [], 0
    while sum(len(p.encode()) for p in out) < size:
        text = " ".join(WORDS[(n + i) % len(WORDS)] for i in range(60))
        out.append("<p id=\"p%d\">%s</p>\n" % (n, text))
        n += 1
    return "".join(out)


def picture(width, height):
    raw = b"".join(b"\0" + b"".join(bytes((x * 255 // width, y * 255 // height, 128))
                                    for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                               0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


HEAD = ("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%s</title>"
        "<style>body{font-family:sans-serif;margin:8px} .first{background:#%s;width:480px;"
        "height:160px} .last{background:#%s;position:fixed;top:0;right:0;width:240px;"
        "height:160px}</style></head><body>\n<div class=\"first\"></div>\n")

with open(os.path.join(here, "light.html"), "w") as page:
    page.write(HEAD % ("Лёгкая страница", FIRST_COLOUR, LAST_COLOUR))
    page.write("<img src=\"picture.png\" width=\"320\" height=\"200\" alt=\"картинка\">\n")
    page.write(paragraphs(19 * 1024 - 900))
    page.write("</body></html>\n")
with open(os.path.join(here, "picture.png"), "wb") as png:
    png.write(picture(320, 200))
with open(os.path.join(here, "heavy.html"), "w") as page:
    page.write(HEAD % ("Тяжёлая страница", FIRST_COLOUR, LAST_COLOUR))
    page.write(paragraphs(4800 * 1024 - 1200))
    page.write("<div class=\"last\"></div>\n</body></html>\n")
