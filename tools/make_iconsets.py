#!/usr/bin/env python3
"""Draws the icon sets shipped in data/IconSets, pixel by pixel, on the grid of every picture size.

Every picture is built from small pixel maps (arrows, a cross, a globe, a tile) in the colours of its
set and written as an 8-bit RGBA PNG by the encoder below, so the output depends only on this file
and the zlib of the standard library. The maps are not scaled from one another: each size has its
own geometry (widths, strokes, radii and positions in whole pixels, see GRIDS), chosen so that
slopes run at 45 degrees, strokes are centred on the grid and nothing falls between two pixels.

    tools/make_iconsets.py                 writes data/IconSets/<set>/...
    tools/make_iconsets.py --out DIR       writes the sets into DIR instead
    tools/make_iconsets.py --table FILE    also writes a C++ table of pixel checksums for the tests

Layout of a set folder: 001.png ... 006.png at its top are the 16-pixel pictures; a folder named by
the size ("20", "24", ... "48") holds the same files at that size; a set drawn for a light taskbar
as well has a folder "light" with the same layout (its 16-pixel files at the top of "light", and
"light/20", ...).

Pictures: 001 idle, 002 sending and receiving, 003 sending only, 004 receiving only, 005 link down,
006 the internet overlay that is laid over 001-004.
"""
import argparse
import math
import os
import struct
import sys
import zlib
from typing import NamedTuple

# --- PNG encoding ------------------------------------------------------------------------------


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(pixels):
    """pixels: rows of (r, g, b, a) tuples, top-down. Colour type 6, 8 bits, no filter."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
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


# --- The grid of each size ---------------------------------------------------------------------


class Grid(NamedTuple):
    """The geometry of one picture size, in whole pixels.

    size     side of the picture
    margin   free pixels between the arrows and the picture's edge (room for the outline ring)
    head     width of an arrow's head (odd: its tip is one pixel, its sides run at 45 degrees)
    barb     rows the head keeps its full width before the shaft starts
    shaft    width of an arrow's shaft (odd, centred under the tip)
    length   length of an arrow, tip to tail
    stroke   width of the outline of a hollow (idle) arrow
    ring     width of the ring that keeps a shape apart from what lies under it
    cross    side of the link-down cross's square
    bar      the cross's strokes are 2 * bar + 1 pixels wide, measured along a row
    globe    diameter of the internet globe
    line     width of the globe's rim, equator and meridian in the one-colour sets
    rim      width of the earth's rim in the coloured sets
    corner   corner radius of the tile of the all-interfaces icon
    border   width of the tile's border
    """
    size: int
    margin: int
    head: int
    barb: int
    shaft: int
    length: int
    stroke: int
    ring: int
    cross: int
    bar: int
    globe: int
    line: int
    rim: int
    corner: int
    border: int


# The 16-pixel row draws the files every earlier version shipped, byte for byte; keep it so.
GRIDS = [
    #    size margin head barb shaft length stroke ring cross bar globe line rim corner border
    Grid(16,  1,     5,   1,   3,    11,    1,     1,   8,    1,  7,    1,   1,  2,     1),
    Grid(20,  1,     7,   1,   3,    14,    1,     1,   10,   1,  9,    1,   1,  3,     1),
    Grid(24,  1,     9,   1,   5,    17,    1,     1,   12,   2,  11,   1,   1,  3,     1),
    Grid(28,  2,     9,   2,   5,    19,    2,     2,   14,   2,  13,   1,   1,  4,     2),
    Grid(32,  2,     11,  2,   5,    22,    2,     2,   16,   2,  14,   2,   2,  4,     2),
    Grid(40,  2,     13,  2,   7,    28,    2,     2,   20,   3,  18,   2,   2,  5,     2),
    Grid(48,  3,     17,  3,   9,    33,    3,     2,   24,   3,  21,   3,   2,  6,     3),
]
SIZES = [g.size for g in GRIDS]


def check_grid(g):
    """The rules every row of GRIDS keeps, so that each size stays crisp and nothing collides."""
    assert g.head % 2 == 1 and g.shaft % 2 == 1 and g.shaft < g.head, g  # centred on a pixel column
    assert 2 * g.stroke < g.shaft, g                                     # a hollow shaft stays open
    assert g.margin >= g.ring, g                                         # rings stay inside the picture
    assert g.size - 2 * g.margin - 2 * g.head >= 2 * g.ring, g           # arrows and their rings apart
    assert g.size - g.margin - g.length > g.margin, g                    # receiving starts below sending
    assert (g.globe - g.line) % 2 == 0, g                                # globe lines centred on its grid
    assert g.cross + 2 * g.ring <= g.size and g.corner > g.border, g


# --- Pixel maps --------------------------------------------------------------------------------
# A map is a list of equally long strings; each character names a colour of the picture it is
# stamped into, '.' leaves the pixel as it is.


def map_of(width, height, paint):
    """The map whose pixel (x, y) is the character paint(x, y) returns."""
    return ["".join(paint(x, y) for x in range(width)) for y in range(height)]


def arrow_up(g):
    """The sending arrow. 'e' marks the edge pixels of the shape, 'f' its inside, so that hollow
    (outline-only) arrows can be drawn from the same map."""
    widths = list(range(1, g.head + 1, 2)) + [g.head] * g.barb
    head_rows = len(widths)
    widths += [g.shaft] * (g.length - head_rows)

    def inside(x, y):
        if not (0 <= y < g.length and 0 <= x < g.head):
            return False
        half = (g.head - widths[y]) // 2
        return half <= x < g.head - half

    shaft_left = (g.head - g.shaft) // 2

    def paint(x, y):
        if not inside(x, y):
            return "."
        # The edge: every pixel within `stroke` steps (along rows and columns) of the outside ...
        near_outside = any(not inside(x + i, y + j)
                           for i in range(-g.stroke, g.stroke + 1)
                           for j in range(-g.stroke, g.stroke + 1) if abs(i) + abs(j) <= g.stroke)
        # ... and the underside of the barbs, so that the hollow head is closed above the shaft.
        under_barbs = (head_rows - g.stroke <= y < head_rows
                       and not shaft_left + g.stroke <= x < shaft_left + g.shaft - g.stroke)
        return "e" if near_outside or under_barbs else "f"

    return map_of(g.head, g.length, paint)


def cross(g):
    """The link-down cross: two diagonal strokes over a square."""
    n = g.cross
    return map_of(n, n, lambda x, y: "x" if abs(x - y) <= g.bar or abs(x + y - (n - 1)) <= g.bar else ".")


def in_disk(diameter, radius, x, y):
    """Whether the centre of pixel (x, y) lies within `radius` of the centre of a diameter-wide box."""
    c = diameter / 2
    return (x + 0.5 - c) ** 2 + (y + 0.5 - c) ** 2 <= radius * radius


def disk_radius(diameter):
    # A little under half the box, so that the outermost rows are short flats, not single pixels.
    return diameter / 2 - 0.25


def on_centre_line(g, v):
    """Whether row or column v of the globe's box is on its equator or meridian."""
    return (g.globe - g.line) // 2 <= v < (g.globe + g.line) // 2


def globe(g):
    """The astronomical sign of the earth, a circle with equator and meridian: 'r' the lines,
    'o' the face between them."""
    r = disk_radius(g.globe)

    def paint(x, y):
        if not in_disk(g.globe, r, x, y):
            return "."
        if not in_disk(g.globe, r - g.line, x, y) or on_centre_line(g, x) or on_centre_line(g, y):
            return "r"
        return "o"

    return map_of(g.globe, g.globe, paint)


# The land of the earth: ellipses (centre u, v; half-axes; turn in degrees) on the unit disk, x to the
# right and y down: the Americas, and a corner of Europe and Africa at the eastern rim.
LAND = [
    (-0.30, -0.38, 0.48, 0.26, -25),
    (-0.52, -0.05, 0.22, 0.18, 0),
    (0.05, 0.40, 0.20, 0.42, -20),
    (0.78, -0.30, 0.22, 0.30, 10),
]
# On the 16-pixel grid the land is placed by hand.
LAND_16 = [
    ".......",
    "..l.l..",
    ".ll....",
    "..ll...",
    "...l.l.",
    "....l..",
    ".......",
]


def on_land(d, x, y):
    """Whether the centre of pixel (x, y) of a d-wide earth lies on land."""
    u = (x + 0.5 - d / 2) / (d / 2)
    v = (y + 0.5 - d / 2) / (d / 2)
    for cu, cv, a, b, turn in LAND:
        t = math.radians(turn)
        du, dv = u - cu, v - cv
        p = du * math.cos(t) + dv * math.sin(t)
        q = -du * math.sin(t) + dv * math.cos(t)
        if (p / a) ** 2 + (q / b) ** 2 <= 1:
            return True
    return False


def earth(g):
    """The coloured globe: 'r' rim, 'o' ocean, 'l' land."""
    r = disk_radius(g.globe)

    def paint(x, y):
        if not in_disk(g.globe, r, x, y):
            return "."
        if not in_disk(g.globe, r - g.rim, x, y):
            return "r"
        land = LAND_16[y][x] == "l" if g.size == 16 else on_land(g.globe, x, y)
        return "l" if land else "o"

    return map_of(g.globe, g.globe, paint)


def tile(g):
    """A rounded tile over the whole picture: 'b' border, 't' face."""
    n = g.size

    def in_rounded(x, y, inset, radius):
        px, py = x + 0.5, y + 0.5
        lo, hi = inset + radius, n - inset - radius
        dx = max(lo - px, 0, px - hi)
        dy = max(lo - py, 0, py - hi)
        return dx * dx + dy * dy <= radius * radius

    def paint(x, y):
        if not in_rounded(x, y, 0, g.corner):
            return "."
        return "t" if in_rounded(x, y, g.border, g.corner - g.border) else "b"

    return map_of(n, n, paint)


def outline_of(art, width):
    """The ring `width` pixels wide (8-neighbourhood) around the set pixels of a map, as a map of 'o'
    that starts `width` pixels above and left of the map."""
    h, w = len(art), len(art[0])

    def set_at(x, y):
        return 0 <= y < h and 0 <= x < w and art[y][x] != "."

    def paint(x, y):
        x, y = x - width, y - width
        near = any(set_at(x + i, y + j) for j in range(-width, width + 1) for i in range(-width, width + 1))
        return "o" if near and not set_at(x, y) else "."

    return map_of(w + 2 * width, h + 2 * width, paint)


# --- Drawing -----------------------------------------------------------------------------------

CLEAR = (0, 0, 0, 0)


def rgb(hex_colour, alpha=255):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha)


class Picture:
    """One picture on the grid of its size."""

    def __init__(self, g):
        self.g = g
        self.pixels = [[CLEAR] * g.size for _ in range(g.size)]

    def stamp(self, art, x0, y0, colours):
        """Paints a pixel map: each character names a colour in `colours`; '.' leaves the pixel."""
        n = self.g.size
        for dy, line in enumerate(art):
            for dx, ch in enumerate(line):
                if ch == "." or colours.get(ch) is None:
                    continue
                x, y = x0 + dx, y0 + dy
                if 0 <= x < n and 0 <= y < n:
                    self.pixels[y][x] = colours[ch]

    def stamp_ringed(self, art, x0, y0, colours, ring):
        if ring is not None:
            w = self.g.ring
            self.stamp(outline_of(art, w), x0 - w, y0 - w, {"o": ring})
        self.stamp(art, x0, y0, colours)


def draw_arrows(pic, up_edge, up_fill, down_edge, down_fill, ring=None):
    """The sending arrow left and high, the receiving arrow right and low."""
    g = pic.g
    up = arrow_up(g)
    down = list(reversed(up))
    up_at = (g.margin, g.margin)
    down_at = (g.size - g.margin - g.head, g.size - g.margin - g.length)
    if ring is not None:  # both rings first: neither arrow's ring may cut into the other arrow
        w = g.ring
        pic.stamp(outline_of(up, w), up_at[0] - w, up_at[1] - w, {"o": ring})
        pic.stamp(outline_of(down, w), down_at[0] - w, down_at[1] - w, {"o": ring})
    pic.stamp(up, *up_at, {"e": up_edge, "f": up_fill})
    pic.stamp(down, *down_at, {"e": down_edge, "f": down_fill})


def draw_cross(pic, colour, ring):
    at = (pic.g.size - pic.g.cross) // 2
    pic.stamp_ringed(cross(pic.g), at, at, {"x": colour}, ring)


def draw_globe(pic, art, colours, ring):
    """The internet overlay: a globe in the lower left corner, inside a ring that keeps it apart
    from the arrow it covers."""
    pic.stamp_ringed(art, 0, pic.g.size - pic.g.globe, colours, ring)


# --- The sets ----------------------------------------------------------------------------------


def colour_set(g, tile_under):
    """Coloured arrows: orange for sending, green for receiving, grey when idle, a red cross when
    the link is down. With `tile_under`, on a dark rounded tile (the all-interfaces icon); without,
    free-standing with a dark outline that reads on light and dark taskbars alike."""
    idle = rgb("#9AA4AE")
    sent = rgb("#FF8A1F")
    received = rgb("#3BD16F")
    outline = rgb("#14181C")
    red = rgb("#F03A2E")

    def base(link_up=True):
        p = Picture(g)
        if tile_under:
            p.stamp(tile(g), 0, 0, {"b": rgb("#12171D"), "t": rgb("#2E3A47") if link_up else rgb("#272C32")})
        return p

    ring = None if tile_under else outline

    def state(up_on, down_on):
        p = base()
        up = sent if up_on else idle
        down = received if down_on else idle
        draw_arrows(p, up, up, down, down, ring)
        return p

    def link_down():
        p = base(link_up=False)
        draw_cross(p, red, outline)
        return p

    overlay = Picture(g)
    draw_globe(overlay, earth(g), {"r": rgb("#0B3D91"), "o": rgb("#2F7BF5"), "l": rgb("#3BD16F")}, outline)
    return [state(False, False), state(True, True), state(True, False), state(False, True), link_down(), overlay]


def mono_set(g, ink, paper):
    """One colour for a taskbar of the other: idle arrows hollow, an active arrow filled, a cross
    when the link is down; `paper`, the taskbar's own shade, rings shapes that overlap."""
    def state(up_on, down_on):
        p = Picture(g)
        draw_arrows(p, ink, ink if up_on else None, ink, ink if down_on else None)
        return p

    def link_down():
        p = Picture(g)
        draw_cross(p, ink, paper)
        return p

    overlay = Picture(g)
    draw_globe(overlay, globe(g), {"r": ink, "o": paper}, paper)
    return [state(False, False), state(True, True), state(True, False), state(False, True), link_down(), overlay]


BLACK_INK, LIGHT_PAPER = rgb("#111111"), rgb("#F3F3F3")  # for a light taskbar
WHITE_INK, DARK_PAPER = rgb("#FFFFFF"), rgb("#1F1F1F")   # for a dark taskbar

# Each set: its variants, "" for its own pictures (drawn for a dark taskbar, or for any) and "light"
# for those drawn for a light taskbar.
SETS = {
    "Default1": {"": lambda g: colour_set(g, tile_under=True)},
    "Default2": {"": lambda g: colour_set(g, tile_under=False)},
    "Mono": {"": lambda g: mono_set(g, WHITE_INK, DARK_PAPER),
             "light": lambda g: mono_set(g, BLACK_INK, LIGHT_PAPER)},
    "Mono Black": {"": lambda g: mono_set(g, BLACK_INK, LIGHT_PAPER)},
    "Mono White": {"": lambda g: mono_set(g, WHITE_INK, DARK_PAPER)},
}
FILES = ["001.png", "002.png", "003.png", "004.png", "005.png", "006.png"]
LIGHT_FOLDER = "light"


class Shipped(NamedTuple):
    set: str
    variant: str  # "" or LIGHT_FOLDER
    size: int
    file: str
    pixels: list

    @property
    def path(self):
        """The picture's path inside IconSets, "/"-separated."""
        parts = [self.set] + ([self.variant] if self.variant else []) + ([str(self.size)] if self.size != 16 else [])
        return "/".join(parts + [self.file])


def build():
    """Every shipped picture, by set, variant, size and file."""
    out = []
    for name, variants in SETS.items():
        for variant, make in variants.items():
            for g in GRIDS:
                pictures = make(g)
                for file_name, picture in zip(FILES, pictures):
                    out.append(Shipped(name, variant, g.size, file_name, picture.pixels))
    return out


def write_table(path, shipped):
    lines = [
        "#pragma once",
        "// Generated by tools/make_iconsets.py: FNV-1a checksums of the straight RGBA pixels of every",
        "// shipped picture, rows top-down. Any decoder must yield exactly these.",
        "#include <cstdint>",
        "",
        "namespace pv::test {",
        "",
        "// Dark: a set's own pictures (for a dark taskbar, or for any); Light: those in its \"%s\" folder." % LIGHT_FOLDER,
        "enum class TShippedVariant { Dark, Light };",
        "",
        "struct TShippedPicture {",
        "    const char16_t* Set;",
        "    TShippedVariant Variant;",
        "    int Size;              // square, this many pixels a side",
        "    const char16_t* File;",
        "    const char16_t* Path;  // inside IconSets, \"/\"-separated",
        "    std::uint32_t Checksum;",
        "};",
        "",
        "// Every set is drawn at each of these sizes: 16 at the top of the set (and of its \"%s\" folder)," % LIGHT_FOLDER,
        "// the others in folders named by the size.",
        "inline constexpr int kShippedSizes[] = {%s};" % ", ".join(str(s) for s in SIZES),
        "inline constexpr char16_t kShippedLightFolder[] = u\"%s\";" % LIGHT_FOLDER,
        "",
        "inline constexpr TShippedPicture kShippedPictures[] = {",
    ]
    for s in shipped:
        lines.append('    {u"%s", TShippedVariant::%s, %d, u"%s", u"%s", 0x%08Xu},'
                     % (s.set, "Light" if s.variant else "Dark", s.size, s.file, s.path, pixel_checksum(s.pixels)))
    lines += ["};", "", "}  // namespace pv::test", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(root, "data", "IconSets"))
    parser.add_argument("--table", help="write the C++ checksum table to this file")
    args = parser.parse_args()
    for g in GRIDS:
        check_grid(g)
    shipped = build()
    for s in shipped:
        path = os.path.join(args.out, *s.path.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(encode_png(s.pixels))
    if args.table:
        write_table(args.table, shipped)
    return 0


if __name__ == "__main__":
    sys.exit(main())
