#!/usr/bin/env python3
"""Writes the finder's busy animation: eight dots on a ring, one dark dot
going round (16 x 16, 8 frames, 80 ms each, looping). Usage: make_busy_gif.py OUT.gif"""
import math
import struct
import sys

SIZE = 16
FRAMES = 8
# 0 transparent, 1 light, 2 middle, 3 dark
PALETTE = [(255, 255, 255), (200, 205, 215), (130, 140, 160), (43, 87, 151)]


def frame_pixels(step):
    pixels = [0] * (SIZE * SIZE)
    for dot in range(8):
        angle = 2 * math.pi * dot / 8
        cx = 7.5 + 5.5 * math.cos(angle)
        cy = 7.5 + 5.5 * math.sin(angle)
        age = (step - dot) % 8
        colour = 3 if age == 0 else 2 if age <= 2 else 1
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 2.2:
                    pixels[y * SIZE + x] = colour
    return pixels


def lzw(pixels, min_code_size=8):
    # A clear code before the table would widen the codes keeps every code
    # 9 bits wide: plain, and valid for every decoder.
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    codes = []
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += min_code_size + 1
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def main(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF1, 0, 0)  # global table of 4 colours
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for step in range(FRAMES):
        data += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", 8) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += lzw(frame_pixels(step))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
