#!/usr/bin/env python3
"""Draws the Velta KDS application icon and writes it as a Windows .ico with seven sizes.

The icon is a kitchen ticket (amber header band, three lines of text, torn bottom edge) on the display's
teal. Run it again only when the design changes; its output is committed:

    python3 scripts/make-icon.py src/host/win32/resources/velta_kds.ico

Standard library only. Sizes below 256 are stored as 32-bit bitmaps (the form every Windows icon reader
takes), 256 as PNG (Windows Vista and later).
"""

import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)

TEAL = (0x0D, 0x94, 0x88)
TEAL_DARK = (0x0A, 0x74, 0x6B)
AMBER = (0xD9, 0x77, 0x06)
PAPER = (0xFF, 0xFF, 0xFF)
INK = (0x0F, 0x17, 0x2A)


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


# Everything below is in a unit square (0..1 both ways, y downwards).
TICKET_LEFT, TICKET_RIGHT = 0.26, 0.74
TICKET_TOP, TICKET_BOTTOM = 0.17, 0.80
TEETH = 5
TOOTH_DEPTH = 0.045
BAND_BOTTOM = 0.30
TEXT_LINES = ((0.40, 0.66), (0.51, 0.60), (0.62, 0.52))  # (top, right end) of each line
LINE_HEIGHT = 0.055


def in_ticket(x, y):
    if x < TICKET_LEFT or x > TICKET_RIGHT or y < TICKET_TOP:
        return False
    # Torn edge: a row of teeth pointing down.
    tooth_width = (TICKET_RIGHT - TICKET_LEFT) / TEETH
    phase = ((x - TICKET_LEFT) / tooth_width) % 1.0
    edge = TICKET_BOTTOM - TOOTH_DEPTH + TOOTH_DEPTH * (1.0 - abs(2.0 * phase - 1.0))
    return y <= edge


def colour_at(x, y):
    """Colour (r, g, b) of the sample at (x, y), or None where the icon is transparent."""
    if not in_rounded_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.21):
        return None
    if in_ticket(x + 0.025, y - 0.03):  # the ticket's shadow, offset down and right
        if not in_ticket(x, y):
            return TEAL_DARK
    if not in_ticket(x, y):
        return TEAL
    if y <= BAND_BOTTOM:
        return AMBER
    for top, right in TEXT_LINES:
        if top <= y <= top + LINE_HEIGHT and TICKET_LEFT + 0.07 <= x <= right:
            return INK
    return PAPER


def render(size):
    """RGBA rows (top row first) of the icon at size x size pixels."""
    samples = 4 if size <= 64 else (3 if size <= 128 else 2)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / (samples * samples))))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bmp_bytes(rows):
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    # Height counts the colour and the mask bitmaps together.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUTPUT.ico")
    images = [(size, png_bytes(render(size)) if size >= 256 else bmp_bytes(render(size))) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dimension = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
