#!/usr/bin/env python3
"""Draws the icon sets shipped in data/IconSets, pixel by pixel on the 16 x 16 grid.

Every picture is built from small pixel maps (arrows, a cross, a globe) in the colours of its set and
written as an 8-bit RGBA PNG by the encoder below, so the output depends only on this file and the
zlib of the standard library.

    tools/make_iconsets.py                 writes data/IconSets/<set>/001.png ... 006.png
    tools/make_iconsets.py --out DIR       writes the sets into DIR instead
    tools/make_iconsets.py --table FILE    also writes a C++ table of pixel checksums for the tests

Pictures: 001 idle, 002 sending and receiving, 003 sending only, 004 receiving only, 005 link down,
006 the internet overlay that is laid over 001-004.
"""
import argparse
import os
import struct
import sys
import zlib

SIZE = 16

# --- PNG encoding ------------------------------------------------------------------------------


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(pixels):
    """pixels: SIZE rows of SIZE (r, g, b, a) tuples, top-down. Colour type 6, 8 bits, no filter."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def pixel_checksum(pixels):
    """FNV-1a (32 bits) over the straight RGBA bytes, rows top-down: what a decoder must yield."""
    h = 0x811C9DC5
    for row in pixels:
        for px in row:
            for byte in px:
                h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


# --- Drawing -----------------------------------------------------------------------------------

CLEAR = (0, 0, 0, 0)


def rgb(hex_colour, alpha=255):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha)


def blank():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def stamp(canvas, art, x0, y0, colours):
    """Paints a pixel map: each character names a colour in `colours`; '.' leaves the pixel."""
    for dy, line in enumerate(art):
        for dx, ch in enumerate(line):
            if ch == "." or ch not in colours or colours[ch] is None:
                continue
            x, y = x0 + dx, y0 + dy
            if 0 <= x < SIZE and 0 <= y < SIZE:
                canvas[y][x] = colours[ch]


def outline_of(mask_art):
    """The 1-pixel ring (8-neighbourhood) around the set pixels of a map, as a map of 'o'."""
    h, w = len(mask_art), len(mask_art[0])
    out = []
    for y in range(-1, h + 1):
        line = ""
        for x in range(-1, w + 1):
            inside = 0 <= y < h and 0 <= x < w and mask_art[y][x] != "."
            near = any(0 <= y + j < h and 0 <= x + i < w and mask_art[y + j][x + i] != "."
                       for j in (-1, 0, 1) for i in (-1, 0, 1))
            line += "o" if near and not inside else "."
        out.append(line)
    return out


# Arrows: head five pixels wide, shaft three, eleven rows long. 'e' marks the edge pixels of the
# shape, 'f' its inside, so that hollow (outline-only) arrows can be drawn from the same map.
UP = [
    "..e..",
    ".efe.",
    "efffe",
    "eefee",
    ".efe.",
    ".efe.",
    ".efe.",
    ".efe.",
    ".efe.",
    ".efe.",
    ".eee.",
]
DOWN = list(reversed(UP))
UP_AT = (1, 1)     # the sending arrow, left and high
DOWN_AT = (10, 4)  # the receiving arrow, right and low

# The link-down cross: two strokes two pixels thick.
CROSS = [
    "xx....xx",
    "xxx..xxx",
    ".xxxxxx.",
    "..xxxx..",
    "..xxxx..",
    ".xxxxxx.",
    "xxx..xxx",
    "xx....xx",
]
CROSS_AT = (4, 4)

# The internet overlay: a small earth in the lower left corner, inside a ring that keeps it apart
# from the arrow it covers. 'r' rim, 'o' ocean, 'l' land; the one-colour sets draw a wireframe
# globe instead.
EARTH = [
    "..rrr..",
    ".rlolr.",
    "rllooor",
    "rolloor",
    "roololr",
    ".roolr.",
    "..rrr..",
]
GLOBE = [  # the astronomical sign of the earth, a circle with equator and meridian
    "..rrr..",
    ".r.r.r.",
    "r..r..r",
    "rrrrrrr",
    "r..r..r",
    ".r.r.r.",
    "..rrr..",
]


def face(art):
    """The map with the inside of each row (between its first and last set pixel) marked 'o'."""
    out = []
    for line in art:
        first, last = line.find("r"), line.rfind("r")
        out.append(line[:first] + line[first:last + 1].replace(".", "o") + line[last + 1:])
    return out

GLOBE_AT = (0, 9)


def arrow_colours(edge, fill):
    return {"e": edge, "f": fill}


def draw_arrows(canvas, up_edge, up_fill, down_edge, down_fill, ring=None):
    if ring is not None:
        stamp(canvas, outline_of(UP), UP_AT[0] - 1, UP_AT[1] - 1, {"o": ring})
        stamp(canvas, outline_of(DOWN), DOWN_AT[0] - 1, DOWN_AT[1] - 1, {"o": ring})
    stamp(canvas, UP, *UP_AT, arrow_colours(up_edge, up_fill))
    stamp(canvas, DOWN, *DOWN_AT, arrow_colours(down_edge, down_fill))


def draw_cross(canvas, colour, ring):
    stamp(canvas, outline_of(CROSS), CROSS_AT[0] - 1, CROSS_AT[1] - 1, {"o": ring})
    stamp(canvas, CROSS, *CROSS_AT, {"x": colour})


def draw_globe(art, colours, ring):
    canvas = blank()
    stamp(canvas, outline_of(art), GLOBE_AT[0] - 1, GLOBE_AT[1] - 1, {"o": ring})
    stamp(canvas, art, *GLOBE_AT, colours)
    return canvas


# --- The sets ----------------------------------------------------------------------------------


def colour_set(tile):
    """Coloured arrows: orange for sending, green for receiving, grey when idle, a red cross when
    the link is down. With `tile`, on a dark rounded tile (the all-interfaces icon); without,
    free-standing with a dark outline that reads on light and dark taskbars alike."""
    idle = rgb("#9AA4AE")
    sent = rgb("#FF8A1F")
    received = rgb("#3BD16F")
    outline = rgb("#14181C")
    red = rgb("#F03A2E")

    def base(link_up=True):
        c = blank()
        if tile:
            stamp(c, TILE, 0, 0, {"b": rgb("#12171D"), "t": rgb("#2E3A47") if link_up else rgb("#272C32")})
        return c

    ring = None if tile else outline

    def state(up_on, down_on):
        c = base()
        up = sent if up_on else idle
        down = received if down_on else idle
        draw_arrows(c, up, up, down, down, ring)
        return c

    def link_down():
        c = base(link_up=False)
        draw_cross(c, red, outline)
        return c

    earth = {"r": rgb("#0B3D91"), "o": rgb("#2F7BF5"), "l": rgb("#3BD16F")}
    return [state(False, False), state(True, True), state(True, False), state(False, True), link_down(),
            draw_globe(EARTH, earth, outline)]


# A rounded tile over the whole picture: 'b' border, 't' face.
TILE = [
    ".bbbbbbbbbbbbbb.",
    "bttttttttttttttb",
] + ["bttttttttttttttb"] * 12 + [
    "bttttttttttttttb",
    ".bbbbbbbbbbbbbb.",
]


def mono_set(ink, paper):
    """One colour for a taskbar of the other: idle arrows hollow, an active arrow filled, a cross
    when the link is down; `paper`, the taskbar's own shade, rings shapes that overlap."""
    def state(up_on, down_on):
        c = blank()
        draw_arrows(c, ink, ink if up_on else None, ink, ink if down_on else None)
        return c

    def link_down():
        c = blank()
        draw_cross(c, ink, paper)
        return c

    return [state(False, False), state(True, True), state(True, False), state(False, True), link_down(),
            draw_globe(face(GLOBE), {"r": ink, "o": paper}, paper)]


SETS = {
    "Default1": lambda: colour_set(tile=True),
    "Default2": lambda: colour_set(tile=False),
    "Mono Black": lambda: mono_set(rgb("#111111"), rgb("#F3F3F3")),
    "Mono White": lambda: mono_set(rgb("#FFFFFF"), rgb("#1F1F1F")),
}
FILES = ["001.png", "002.png", "003.png", "004.png", "005.png", "006.png"]


def build():
    """{set name: [(file name, pixels)]}"""
    return {name: list(zip(FILES, make())) for name, make in SETS.items()}


def write_table(path, sets):
    lines = [
        "#pragma once",
        "// Generated by tools/make_iconsets.py: FNV-1a checksums of the straight RGBA pixels of every",
        "// shipped picture, rows top-down. Any decoder must yield exactly these.",
        "#include <cstdint>",
        "",
        "namespace pv::test {",
        "",
        "struct TShippedPicture {",
        "    const char16_t* Set;",
        "    const char16_t* File;",
        "    std::uint32_t Checksum;",
        "};",
        "",
        "inline constexpr TShippedPicture kShippedPictures[] = {",
    ]
    for name, files in sets.items():
        for file_name, pixels in files:
            lines.append('    {u"%s", u"%s", 0x%08Xu},' % (name, file_name, pixel_checksum(pixels)))
    lines += ["};", "", "}  // namespace pv::test", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(root, "data", "IconSets"))
    parser.add_argument("--table", help="write the C++ checksum table to this file")
    args = parser.parse_args()
    sets = build()
    for name, files in sets.items():
        folder = os.path.join(args.out, name)
        os.makedirs(folder, exist_ok=True)
        for file_name, pixels in files:
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(encode_png(pixels))
    if args.table:
        write_table(args.table, sets)
    return 0


if __name__ == "__main__":
    sys.exit(main())
