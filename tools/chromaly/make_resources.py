#!/usr/bin/python3
"""Makes the picture resources of the colour widget library Chromaly.

The CIE 1931 xy diagram's axis drawing (CIE1931xy_axis.svg, 494.6 x 525.8 units) and
its colour area (CIE1931xy_color_area.png, 505 x 537 pixels with alpha) come from the
CIE 1931 2 degree colour-matching functions as Debian's python3-colormath ships them;
the designer icons are plain pictures of the widgets; the button images of the
three-panel plot are small icons (with "_m" under the mouse and "_p" while pressed).
The output is checked in:

    /usr/bin/python3 tools/chromaly/make_resources.py Widgets/Chromaly/resources/images
"""

import os
import struct
import sys
import zlib

import numpy as np
from colormath import spectral_constants as cmf

# Drawing frame of the axis drawing: x = 0 at 60, one unit of x = 512; y = 0 at 476.
ORIGIN_X, ORIGIN_Y, UNIT = 60.0, 476.0, 512.0
SVG_W, SVG_H = 494.6, 525.8
AREA_W, AREA_H = 505, 537
FONT = 'font-family="Segoe UI, Arial, Helvetica" font-size="19"'


def write_png(path, rgba):
    """rgba: uint8 array (h, w, 4)."""
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[row].tobytes() for row in range(h))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def catmull_rom(samples, steps):
    """Samples at 10 nm, refined to `steps` points per interval."""
    s = np.asarray(samples, dtype=float)
    padded = np.concatenate(([2 * s[0] - s[1]], s, [2 * s[-1] - s[-2]]))
    out = []
    for i in range(len(s) - 1):
        p0, p1, p2, p3 = padded[i:i + 4]
        for k in range(steps):
            t = k / steps
            out.append(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t
                              + (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t))
    out.append(s[-1])
    return np.array(out)


def spectral_locus(first_nm=380, last_nm=700):
    """Chromaticities of the spectral colours at 1 nm, from the 10 nm tables (340-830 nm)."""
    x = catmull_rom(cmf.STDOBSERV_X2, 10)
    y = catmull_rom(cmf.STDOBSERV_Y2, 10)
    z = catmull_rom(cmf.STDOBSERV_Z2, 10)
    nm = np.arange(340, 831)
    keep = (nm >= first_nm) & (nm <= last_nm)
    x, y, z = x[keep], y[keep], z[keep]
    total = x + y + z
    return nm[keep], x / total, y / total


def to_drawing(cx, cy):
    return ORIGIN_X + UNIT * cx, ORIGIN_Y - UNIT * cy


def chromaticity_colours(cx, cy):
    """sRGB (0-1, gamma encoded) of each chromaticity at the brightest displayable value."""
    cy = np.maximum(cy, 1e-6)
    X, Y, Z = cx / cy, np.ones_like(cx), (1 - cx - cy) / cy
    r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z
    g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z
    b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z
    rgb = np.clip(np.stack([r, g, b], axis=-1), 0, None)
    rgb /= np.maximum(rgb.max(axis=-1, keepdims=True), 1e-12)
    return np.where(rgb > 0.0031308, 1.055 * rgb ** (1 / 2.4) - 0.055, 12.92 * rgb)


def make_axis_svg(path):
    nm, cx, cy = spectral_locus()
    px, py = to_drawing(cx, cy)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
           'width="494.6" height="525.8" viewBox="0 0 494.6 525.8">',
           '<g fill="none" stroke="#000000" stroke-width="2" stroke-linecap="square">',
           '<path d="M60,15 L60,476 L470,476"/>']
    for i in range(17):
        x = round(60 + 25.6 * i)
        out.append(f'<path d="M{x},476 L{x},480"/>')
    for i in range(19):
        y = round(476 - 25.6 * i)
        out.append(f'<path d="M60,{y} L56,{y}"/>')
    out.append('</g>')
    out.append(f'<g {FONT} fill="#000000">')
    for k in range(9):
        out.append(f'<text x="{60 + 51.2 * k:.1f}" y="495.8" text-anchor="middle">0.{k}</text>')
    for k in range(10):
        out.append(f'<text x="52" y="{481.8 - 51.2 * k:.1f}" text-anchor="end">0.{k}</text>')
    out.append('<text x="264.8" y="515.8" text-anchor="middle" font-style="italic">x</text>')
    out.append('<text x="20" y="251.4" text-anchor="end" font-style="italic">y</text>')
    out.append('</g>')
    points = " L".join(f"{x:.2f},{y:.2f}" for x, y in zip(px, py))
    out.append(f'<path d="M{points}" fill="none" stroke="#000000" stroke-width="4" '
               'stroke-linejoin="round" stroke-linecap="round"/>')
    # Ticks across the locus every 10 nm where the steps are far enough apart to show.
    out.append('<g fill="none" stroke="#000000" stroke-width="1">')
    for wl in range(460, 631, 10):
        i = int(np.where(nm == wl)[0][0])
        dx, dy = px[i + 1] - px[i - 1], py[i + 1] - py[i - 1]
        length = np.hypot(dx, dy)
        nx, ny = -dy / length * 5, dx / length * 5
        out.append(f'<path d="M{px[i] - nx:.2f},{py[i] - ny:.2f} L{px[i] + nx:.2f},{py[i] + ny:.2f}"/>')
    out.append('</g>')
    out.append(f'<g {FONT} fill="#0000ff">')
    labels = [("460", 124.9, 474.7, "end"), ("480", 95.5, 418, "end"), ("520", 95.9, 37.1, "middle"),
              ("540", 185, 80.1, "start"), ("560", 259.4, 147.5, "start"), ("580", 330.9, 218.2, "start"),
              ("600", 389.5, 276.6, "start"), ("620", 422.5, 309.4, "start")]
    for text, x, y, anchor in labels:
        out.append(f'<text x="{x}" y="{y}" text-anchor="{anchor}">{text}</text>')
    out.append('</g>')
    out.append('</svg>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def locus_polygon():
    _, cx, cy = spectral_locus(380, 780)
    return np.stack(to_drawing(cx, cy), axis=-1)  # closed by the line of purples


def coverage(polygon, width, height, sub=4):
    """Fraction of each pixel of a width x height picture, spread over the drawing,
    that lies inside the polygon (drawing units)."""
    sx, sy = SVG_W / width, SVG_H / height
    xs = (np.arange(width * sub) + 0.5) / sub * sx
    cover = np.zeros((height, width))
    p0 = polygon
    p1 = np.roll(polygon, -1, axis=0)
    for row in range(height * sub):
        y = (row + 0.5) / sub * sy
        crosses = (p0[:, 1] > y) != (p1[:, 1] > y)
        if not crosses.any():
            continue
        a, b = p0[crosses], p1[crosses]
        xi = np.sort(a[:, 0] + (y - a[:, 1]) * (b[:, 0] - a[:, 0]) / (b[:, 1] - a[:, 1]))
        inside = np.zeros(xs.shape, dtype=bool)
        for left, right in zip(xi[0::2], xi[1::2]):
            inside |= (xs >= left) & (xs < right)
        cover[row // sub] += inside.reshape(width, sub).sum(axis=1)
    return cover / (sub * sub)


def make_color_area(path, width=AREA_W, height=AREA_H):
    alpha = coverage(locus_polygon(), width, height)
    u = (np.arange(width) + 0.5) * SVG_W / width
    v = (np.arange(height) + 0.5) * SVG_H / height
    uu, vv = np.meshgrid(u, v)
    cx, cy = (uu - ORIGIN_X) / UNIT, (ORIGIN_Y - vv) / UNIT
    rgb = chromaticity_colours(cx, np.clip(cy, 0.0, None))
    rgba = np.zeros((height, width, 4), dtype=np.uint8)
    rgba[..., :3] = np.round(rgb * 255).astype(np.uint8)
    rgba[..., 3] = np.round(alpha * 255).astype(np.uint8)
    rgba[alpha == 0] = 0
    write_png(path, rgba)


def hsv_to_rgb(h, s, v):
    """h in degrees, s and v 0-1; arrays."""
    k = (h / 60.0) % 6
    i = np.floor(k).astype(int)
    f = k - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    table = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)]
    out = np.zeros(h.shape + (3,))
    for n, (r, g, b) in enumerate(table):
        m = i == n
        out[m] = np.stack([np.broadcast_to(r, h.shape)[m], np.broadcast_to(g, h.shape)[m],
                           np.broadcast_to(b, h.shape)[m]], axis=-1)
    return out


def opaque(rgb):
    rgba = np.full(rgb.shape[:2] + (4,), 255, dtype=np.uint8)
    rgba[..., :3] = np.round(np.clip(rgb, 0, 1) * 255).astype(np.uint8)
    return rgba


def make_rectangle_icon(path, width=496, height=337):
    h = np.tile(np.arange(width) * 360.0 / width, (height, 1))
    s = np.tile(((height - 1 - np.arange(height)) / height)[:, None], (1, width))
    write_png(path, opaque(hsv_to_rgb(h, s, np.ones_like(h))))


def make_wheel_icon(path, width=372, height=361):
    side = min(width, height)
    yy, xx = np.mgrid[0:height, 0:width]
    b = (xx + 0.5 - width / 2) / (side / 2)
    a = (height / 2 - yy - 0.5) / (side / 2)
    r = np.hypot(a, b)
    h = np.degrees(np.arctan2(b, a)) % 360
    rgba = opaque(hsv_to_rgb(h, np.clip(r, 0, 1), np.ones_like(h)))
    rgba[..., 3] = np.round(np.clip((1 - r) * side / 2 + 0.5, 0, 1) * 255).astype(np.uint8)
    write_png(path, rgba)


def make_gradient_icon(path, width=577, height=354):
    rgb = np.ones((height, width, 3))
    strip = slice(int(width * 0.1), int(width * 0.6))
    top, bottom = int(height * 0.05), int(height * 0.95)
    value = 1 - (np.arange(top, bottom) - top) / (bottom - top)
    rgb[top:bottom, strip] = np.stack([0 * value, value, 0 * value], axis=-1)[:, None, :]
    groove = slice(int(width * 0.75), int(width * 0.78))
    rgb[top:bottom, groove] = 0.75
    handle = int(top + (bottom - top) * 0.4)
    rgb[handle - 12:handle + 12, int(width * 0.70):int(width * 0.83)] = 0.45
    write_png(path, opaque(rgb))


def make_cie_icon(path, width=338, height=365):
    alpha = coverage(locus_polygon(), width, height, sub=2)
    u = (np.arange(width) + 0.5) * SVG_W / width
    v = (np.arange(height) + 0.5) * SVG_H / height
    uu, vv = np.meshgrid(u, v)
    rgb = chromaticity_colours((uu - ORIGIN_X) / UNIT, np.clip((ORIGIN_Y - vv) / UNIT, 0, None))
    rgb = rgb * alpha[..., None] + (1 - alpha[..., None])
    # The axes of the drawing.
    x0, y0 = int(ORIGIN_X * width / SVG_W), int(ORIGIN_Y * height / SVG_H)
    rgb[int(15 * height / SVG_H):y0 + 1, x0 - 1:x0 + 1] = 0
    rgb[y0:y0 + 2, x0:int(470 * width / SVG_W)] = 0
    write_png(path, opaque(rgb))


def make_dreitafel_icon(path, width=1015, height=593):
    rgb = np.full((height, width, 3), 0.94)
    gap = 12
    panel_w, panel_h = (width - 3 * gap) // 2, (height - 3 * gap) // 2
    cells = [(gap, gap), (gap, 2 * gap + panel_h), (2 * gap + panel_w, 2 * gap + panel_h)]
    for x, y in cells:
        rgb[y:y + panel_h, x:x + panel_w] = 1.0
        rgb[y:y + panel_h, x:x + 2] = 0.6
        rgb[y:y + 2, x:x + panel_w] = 0.6
        cx, cy = x + panel_w // 2, y + panel_h // 2
        rgb[cy - 1:cy + 1, x:x + panel_w] = 0
        rgb[y:y + panel_h, cx - 1:cx + 1] = 0
        yy, xx = np.mgrid[y:y + panel_h, x:x + panel_w]
        ring = np.abs(np.hypot(xx - cx - 40, yy - cy + 30) - 14) < 2
        rgb[y:y + panel_h, x:x + panel_w][ring] = (0.8, 0.1, 0.1)
    write_png(path, opaque(rgb))


def write_ico(path, rgba):
    """A one-image icon file with a 32-bit uncompressed bitmap, as every reader takes it."""
    h, w, _ = rgba.shape
    bgra = rgba[::-1, :, [2, 1, 0, 3]].tobytes()  # rows bottom-up
    mask_row = ((w + 31) // 32) * 4
    mask = bytes(mask_row * h)  # all opaque: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(bgra) + len(mask), 0, 0, 0, 0)
    image = header + bgra + mask
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


def stroke_icon(size, segments, colour, width, background=None, circles=(), sub=4):
    """Antialiased strokes: line segments ((x1, y1), (x2, y2)) and circles (cx, cy, r),
    in pixel units of a size x size icon, over a transparent or filled background."""
    n = size * sub
    yy, xx = (np.mgrid[0:n, 0:n] + 0.5) / sub
    ink = np.zeros((n, n), dtype=bool)
    for (x1, y1), (x2, y2) in segments:
        dx, dy = x2 - x1, y2 - y1
        t = np.clip(((xx - x1) * dx + (yy - y1) * dy) / max(dx * dx + dy * dy, 1e-9), 0, 1)
        ink |= np.hypot(xx - (x1 + t * dx), yy - (y1 + t * dy)) <= width / 2
    for cx, cy, r in circles:
        ink |= np.abs(np.hypot(xx - cx, yy - cy) - r) <= width / 2
    cover = ink.reshape(size, sub, size, sub).mean(axis=(1, 3))
    rgba = np.zeros((size, size, 4))
    if background is not None:
        rgba[...] = (*background, 1.0)
    alpha = cover + rgba[..., 3] * (1 - cover)
    for c in range(3):
        rgba[..., c] = np.where(alpha > 0, (colour[c] * cover + rgba[..., c] * rgba[..., 3] * (1 - cover))
                                / np.maximum(alpha, 1e-9), 0)
    rgba[..., 3] = alpha
    return np.round(rgba * 255).astype(np.uint8)


def corner_brackets(size, outward):
    """Four corner marks: pointing outward (make larger) or inward (make smaller)."""
    m, arm = 4.5, 6.0
    corners = [(m, m, 1, 1), (size - m, m, -1, 1), (m, size - m, 1, -1), (size - m, size - m, -1, -1)]
    segments = []
    for x, y, sx, sy in corners:
        if outward:
            segments += [((x, y), (x + sx * arm, y)), ((x, y), (x, y + sy * arm)),
                         ((x, y), (x + sx * arm * 0.9, y + sy * arm * 0.9))]
        else:
            cx, cy = x + sx * arm, y + sy * arm
            segments += [((cx, cy), (cx - sx * arm, cy)), ((cx, cy), (cx, cy - sy * arm)),
                         ((cx, cy), (x, y))]
    return segments


# Normal, under the mouse, pressed.
BUTTON_LOOKS = [("", (0.31, 0.31, 0.31), None), ("_m", (0.10, 0.45, 0.78), (0.90, 0.94, 0.98)),
                ("_p", (0.05, 0.28, 0.55), (0.78, 0.85, 0.93))]


def make_button_icons(out):
    for name, outward in (("fullscreen_24px", True), ("splitscreen_24px", False)):
        for suffix, colour, background in BUTTON_LOOKS:
            write_ico(os.path.join(out, f"{name}{suffix}.ico"),
                      stroke_icon(24, corner_brackets(24, outward), colour, 2.0, background))
    zoom = stroke_icon(32, [((20.5, 20.5), (29, 29)), ((8, 13), (18, 13))], (0.25, 0.25, 0.25), 3.0,
                       circles=[(13, 13, 9)])
    write_ico(os.path.join(out, "ZoomOut.ico"), zoom)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    make_axis_svg(os.path.join(out, "CIE1931xy_axis.svg"))
    make_color_area(os.path.join(out, "CIE1931xy_color_area.png"))
    make_cie_icon(os.path.join(out, "cie1931diagram.png"))
    make_gradient_icon(os.path.join(out, "colorgradientchart.png"))
    make_rectangle_icon(os.path.join(out, "rectanglecolordiagram.png"))
    make_wheel_icon(os.path.join(out, "circlecolordiagram.png"))
    make_dreitafel_icon(os.path.join(out, "dreitafelplot.PNG"))
    make_button_icons(out)


if __name__ == "__main__":
    main()
