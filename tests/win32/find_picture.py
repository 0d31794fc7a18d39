#!/usr/bin/env python3
"""Finds a picture with transparency on a screenshot.

Looks in a region of the screenshot for a square where every pixel agrees with the picture: opaque
pixels show the picture's colour, fully transparent ones all show one background colour, and partly
transparent ones show the picture's colour blended either over that background (an icon drawn with
alpha) or over black (an icon drawn through its mask, its colours blended over black beforehand).

Usage: find_picture.py SCREENSHOT REGION PICTURE
  REGION is WIDTHxHEIGHT+X+Y in the screenshot's pixels.
Exit status 0 when the picture is found, 1 when it is not, 2 on bad input.
"""
import re
import subprocess
import sys

# Colour steps of difference allowed per channel (rounding of blending).
TOLERANCE = 3
# A picture with fewer opaque pixels than this share would be found on any plain background.
MIN_OPAQUE_SHARE = 0.1


def raw_pixels(path, channels, crop=None):
    """The image's pixels as bytes, 8 bits per channel, rows top-down, through ImageMagick."""
    args = ["convert", path]
    if crop:
        args += ["-crop", crop, "+repage"]
    args += ["-depth", "8", ("rgba:-" if channels == 4 else "rgb:-")]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], check=True, stdout=subprocess.PIPE).stdout
    width, height = out.split()
    return int(width), int(height)


def near(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def matches(screen, screen_width, left, top, picture, size):
    """True when the square at (left, top) of the screen shows the picture."""
    background = None
    for y in range(size):
        row = ((top + y) * screen_width + left) * 3
        for x in range(size):
            r, g, b, a = picture[(y * size + x) * 4:(y * size + x) * 4 + 4]
            shown = screen[row + x * 3:row + x * 3 + 3]
            if a == 0:
                if background is None:
                    background = tuple(shown)
                elif not near(shown, background):
                    return False
            elif a == 255:
                if not near(shown, (r, g, b)):
                    return False
            else:
                over_black = tuple(c * a / 255 for c in (r, g, b))
                if near(shown, over_black):
                    continue
                if background is None or not near(
                        shown, tuple(c * a / 255 + bg * (255 - a) / 255 for c, bg in zip((r, g, b), background))):
                    return False
    return True


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    screenshot, region, picture_path = argv[1:]
    m = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", region)
    if not m:
        print(f"bad region {region!r}", file=sys.stderr)
        return 2
    width, height, left, top = (int(v) for v in m.groups())
    screen_width, screen_height = image_size(screenshot)
    left, top = max(left, 0), max(top, 0)
    width, height = min(width, screen_width - left), min(height, screen_height - top)

    size, picture_height = image_size(picture_path)
    if size != picture_height:
        print(f"{picture_path} is not square", file=sys.stderr)
        return 2
    picture = raw_pixels(picture_path, 4)
    opaque = sum(1 for i in range(3, len(picture), 4) if picture[i] == 255)
    if opaque < MIN_OPAQUE_SHARE * size * size:
        print(f"{picture_path} has too few opaque pixels to be told from a background", file=sys.stderr)
        return 2

    screen = raw_pixels(screenshot, 3, f"{width}x{height}+{left}+{top}")
    for y in range(height - size + 1):
        for x in range(width - size + 1):
            if matches(screen, width, x, y, picture, size):
                print(f"{picture_path} ({size} x {size}) found at {left + x},{top + y} of {screenshot}")
                return 0
    print(f"{picture_path} ({size} x {size}) not found in {width}x{height}+{left}+{top} of {screenshot}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
