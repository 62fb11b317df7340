#!/usr/bin/env python3
"""Writes the placeholder sensor pictures of the access layer's catalogue.

Every picture name the catalogue uses gets a small PNG under
lib/NivoraQt/resources/images: a housing in a colour taken from the name, a
lens and a cable, so that lists and the finder show something per type until
real product pictures are supplied under the same names. Also writes the
resource file that lists them.

    tools/nivoraqt/make_sensor_pictures.py [names file]

The names are read from the catalogue source when no file is given.
"""
import hashlib
import os
import re
import struct
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "lib", "NivoraQt", "resources")
WIDTH, HEIGHT = 96, 72


def png(pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def picture(name):
    digest = hashlib.sha1(name.encode()).digest()
    body = (60 + digest[0] % 140, 60 + digest[1] % 140, 60 + digest[2] % 140)
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            colour = (0, 0, 0, 0)
            # housing with rounded corners
            left, top, right, bottom, r = 14, 12, 82, 52, 8
            if left <= x < right and top <= y < bottom:
                cx = min(max(x, left + r), right - 1 - r)
                cy = min(max(y, top + r), bottom - 1 - r)
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    edge = x in (left, right - 1) or y in (top, bottom - 1)
                    colour = (*[c // 2 for c in body], 255) if edge else (*body, 255)
            # lens
            if (x - 30) ** 2 + (y - 32) ** 2 <= 49:
                colour = (30, 30, 40, 255)
            if (x - 30) ** 2 + (y - 32) ** 2 <= 9:
                colour = (120, 170, 230, 255)
            # cable
            if 62 <= x < 68 and 52 <= y < 68:
                colour = (50, 50, 50, 255)
            row.extend(colour)
        rows.append(row)
    return png(rows)


def names_from_catalogue():
    source = open(os.path.join(ROOT, "lib", "NivoraQt", "SensorCatalogue.cpp"), encoding="utf-8").read()
    return sorted(set(re.findall(r'"[^"]*", "[^"]*", "([^"]+)"\}\}', source)))


def main():
    names = [l.strip() for l in open(sys.argv[1])] if len(sys.argv) > 1 else names_from_catalogue()
    names = [n for n in names if n]
    os.makedirs(os.path.join(OUT, "images"), exist_ok=True)
    for name in names:
        with open(os.path.join(OUT, "images", name + ".png"), "wb") as f:
            f.write(picture(name))
    with open(os.path.join(OUT, "nivoraqt.qrc"), "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n")
        for name in names:
            f.write("    <file alias=\"%s.png\">images/%s.png</file>\n" % (name, name))
        f.write("</qresource>\n</RCC>\n")
    print("%d pictures" % len(names))


if __name__ == "__main__":
    main()
