#!/usr/bin/python3
"""Reference values for the colour conversion tests, from two independent libraries.

Reads lines "<kind> a b c" from standard input and writes one line "r1 r2 r3" per input:
  srgb-lab  sRGB 0-255 to CIELAB (colorspacious, "sRGB255" -> "CIELab")
  xyz-lab   XYZ on the Y = 100 scale to CIELAB, D65, 2 degrees (colormath)
  xyz-luv   XYZ on the Y = 100 scale to CIELUV, D65, 2 degrees (colormath)
"""
import sys

import colorspacious
from colormath.color_conversions import convert_color
from colormath.color_objects import LabColor, LuvColor, XYZColor


def main():
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        kind, values = parts[0], [float(v) for v in parts[1:4]]
        if kind == "srgb-lab":
            result = colorspacious.cspace_convert(values, "sRGB255", "CIELab")
        elif kind in ("xyz-lab", "xyz-luv"):
            xyz = XYZColor(*(v / 100.0 for v in values), observer="2", illuminant="d65")
            target = LabColor if kind == "xyz-lab" else LuvColor
            result = convert_color(xyz, target, target_illuminant="d65").get_value_tuple()
        else:
            raise SystemExit(f"unknown kind {kind}")
        out.append(" ".join(repr(float(v)) for v in result))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
