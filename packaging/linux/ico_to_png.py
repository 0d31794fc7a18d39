#!/usr/bin/env python3
"""Writes frames of a Windows icon file as PNG files, for the hicolor icon theme.

    ico_to_png.py ICON OUTDIR SIZE...

For every SIZE it writes OUTDIR/<SIZE>.png from the icon's frame of exactly that size: a frame
stored as PNG is copied as it is, a 32-bit bitmap frame (BGRA, rows bottom-up) is written as an
RGBA PNG. A size the icon lacks, or a frame in another format, is an error (status 1): a picture is
never scaled here, each size was drawn for itself.
"""
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_TYPE = 1
DIR_ENTRY_SIZE = 16
BITMAP_HEADER_SIZE = 40


class IconError(Exception):
    pass


def frames(data):
    """Yields (size, frame bytes) for every square frame of the icon file."""
    if len(data) < 6:
        raise IconError("too short for an icon header")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != ICON_TYPE:
        raise IconError("not an icon file")
    if len(data) < 6 + DIR_ENTRY_SIZE * count:
        raise IconError("the directory is cut off")
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + DIR_ENTRY_SIZE * i)
        width, height = width or 256, height or 256
        if offset + size > len(data):
            raise IconError("frame %d lies beyond the end of the file" % i)
        if width == height:
            yield width, data[offset:offset + size]


def chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def bitmap_to_png(frame, size):
    header_size, width, double_height, planes, bits = struct.unpack_from("<IiiHH", frame, 0)
    compression = struct.unpack_from("<I", frame, 16)[0]
    if header_size != BITMAP_HEADER_SIZE or width != size or double_height != 2 * size or planes != 1:
        raise IconError("a %d-pixel frame has an unexpected bitmap header" % size)
    if bits != 32 or compression != 0:
        raise IconError("a %d-pixel frame is not a 32-bit bitmap (%d bits)" % (size, bits))
    pixels = frame[header_size:header_size + 4 * size * size]
    if len(pixels) != 4 * size * size:
        raise IconError("a %d-pixel frame is cut off" % size)
    rows = []
    for y in range(size - 1, -1, -1):  # stored bottom-up
        row = pixels[4 * size * y:4 * size * (y + 1)]
        rgba = bytearray(row)
        rgba[0::4], rgba[2::4] = row[2::4], row[0::4]
        rows.append(b"\0" + bytes(rgba))  # filter type 0 per row
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return PNG_SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    icon, outdir, sizes = argv[1], argv[2], [int(s) for s in argv[3:]]
    try:
        with open(icon, "rb") as f:
            available = dict(frames(f.read()))
        for size in sizes:
            if size not in available:
                raise IconError("no %d-pixel frame (it has %s)" % (size, sorted(available)))
            frame = available[size]
            png = frame if frame.startswith(PNG_SIGNATURE) else bitmap_to_png(frame, size)
            with open("%s/%d.png" % (outdir, size), "wb") as out:
                out.write(png)
    except (IconError, OSError, struct.error) as e:
        print("ico_to_png: %s: %s" % (icon, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
