#!/usr/bin/env python3
"""Finds a picture's plain colours on a screenshot: the largest square block of each colour inside
an area (the panel's window). Exit status 0 when one of the colours fills a square of at least the
given side, 1 when none does, 2 on bad input. Prints what it found for each colour.

  find_pixels.py SHOT.png --colour 1E90FF [--colour FF8C00 ...] [--size 16] [--area WxH+X+Y]
                 [--tolerance 8]

The screenshot is read through ImageMagick's convert (as PPM), so any format it reads will do.
A panel scales a picture to its own size: the inside of a plain square keeps its colour, only the
edges blend (the tolerance allows for rounding).
"""
import argparse
import re
import subprocess
import sys


def parse_colour(text):
    if not re.fullmatch(r"#?[0-9A-Fa-f]{6}", text):
        raise argparse.ArgumentTypeError(f"not a colour RRGGBB: {text!r}")
    value = int(text.lstrip("#"), 16)
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def parse_area(text):
    match = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text)
    if not match:
        raise argparse.ArgumentTypeError(f"not an area WxH+X+Y: {text!r}")
    width, height, left, top = map(int, match.groups())
    return left, top, width, height


def read_ppm(path):
    """(width, height, RGB bytes) of the picture, from convert's binary PPM."""
    result = subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=False)
    if result.returncode != 0:
        raise ValueError(f"convert cannot read {path}: {result.stderr.decode(errors='replace').strip()}")
    data = result.stdout
    # Header: P6, width, height, maximum; separated by whitespace, comments allowed.
    fields, at = [], 0
    while len(fields) < 4:
        match = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(data, at)
        if not match:
            raise ValueError("the PPM header is cut short")
        fields.append(match.group(2))
        at = match.end()
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1 : at + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("the PPM's pixels are cut short")
    return width, height, pixels


def largest_square(width, height, pixels, area, colour, tolerance):
    """Side and top-left corner of the largest square of the colour inside the area."""
    left, top, area_width, area_height = area
    x0, y0 = max(0, left), max(0, top)
    x1, y1 = min(width, left + area_width), min(height, top + area_height)
    best, corner = 0, None
    above = [0] * (x1 - x0 + 1)
    for y in range(y0, y1):
        row = [0] * (x1 - x0 + 1)
        for x in range(x0, x1):
            at = (y * width + x) * 3
            if all(abs(pixels[at + c] - colour[c]) <= tolerance for c in range(3)):
                i = x - x0 + 1
                side = 1 + min(row[i - 1], above[i], above[i - 1])
                row[i] = side
                if side > best:
                    best, corner = side, (x - side + 1, y - side + 1)
        above = row
    return best, corner


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shot")
    parser.add_argument("--colour", type=parse_colour, action="append", required=True)
    parser.add_argument("--size", type=int, default=16, help="smallest side of the block, in pixels")
    parser.add_argument("--area", type=parse_area, help="WxH+X+Y; default the whole picture")
    parser.add_argument("--tolerance", type=int, default=8, help="per channel")
    args = parser.parse_args()
    if args.size < 1:
        parser.error("--size must be at least 1")
    try:
        width, height, pixels = read_ppm(args.shot)
    except (OSError, ValueError) as error:
        print(f"find_pixels: {error}", file=sys.stderr)
        return 2
    area = args.area or (0, 0, width, height)
    found = False
    for colour in args.colour:
        side, corner = largest_square(width, height, pixels, area, colour, args.tolerance)
        name = "%02X%02X%02X" % colour
        where = f" at {corner[0]},{corner[1]}" if corner else ""
        print(f"{name}: largest square {side}x{side}{where}")
        found = found or side >= args.size
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
