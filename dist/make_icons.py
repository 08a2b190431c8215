#!/usr/bin/env python3
"""Writes Brimvale's icon for the Linux desktop into dist/icons/hicolor: the
16x16 and 32x32 images of the Windows icon (tools/make_icon.py) as PNG, the
same picture smoothed at 48, 64, 128 and 256 pixels, and an SVG.

The picture is the Windows icon's: a teal disc in a navy ring, a yellow sound
wave from the left running into a white drop with a grey highlight. Its
geometry is given in the 32-pixel grid of the Windows icon, where (0, 0) is
the centre of the top-left pixel. Run it from the source tree after a change
to the picture; the images it writes are kept in the repository."""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import make_icon  # noqa: E402  (the Windows icon's drawing, for the small sizes)

OUT = os.path.join(HERE, "icons", "hicolor")
SMOOTH_SIZES = (48, 64, 128, 256)
SUPERSAMPLE = 4

NAVY = (0, 0, 128)
TEAL = (0, 128, 128)
YELLOW = (255, 255, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)

CENTRE, RING_OUT, RING_IN = 15.5, 15.5, 14.0
WAVE_FROM, WAVE_TO, WAVE_HALF_WIDTH = 3.0, 19.0, 1.0
DROP_X, DROP_Y, DROP_R = 23.0, 19.0, 4.0


def wave(u):
    """The wave's height at u (the Windows icon's curve)."""
    t = (u - WAVE_FROM) / (WAVE_TO - WAVE_FROM)
    amp = (1 - t) * 5 + 1
    w = 4 * math.pi
    y = CENTRE + amp * math.sin(t * w)
    return y


# The wave as a polyline fine enough to measure distances against.
WAVE_STEPS = 400
WAVE_POINTS = [(WAVE_FROM + (WAVE_TO - WAVE_FROM) * i / WAVE_STEPS,
                wave(WAVE_FROM + (WAVE_TO - WAVE_FROM) * i / WAVE_STEPS)) for i in range(WAVE_STEPS + 1)]


def near_wave(u, v):
    """True within WAVE_HALF_WIDTH of the wave, measured across the line."""
    step = (WAVE_TO - WAVE_FROM) / WAVE_STEPS
    first = max(0, int((u - WAVE_FROM - WAVE_HALF_WIDTH) / step) - 1)
    last = min(WAVE_STEPS - 1, int((u - WAVE_FROM + WAVE_HALF_WIDTH) / step) + 1)
    limit = WAVE_HALF_WIDTH * WAVE_HALF_WIDTH
    for i in range(first, last + 1):
        (x0, y0), (x1, y1) = WAVE_POINTS[i], WAVE_POINTS[i + 1]
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy)))
        ex, ey = u - (x0 + t * dx), v - (y0 + t * dy)
        if ex * ex + ey * ey <= limit:
            return True
    return False


def colour_at(u, v):
    """The colour at a point of the 32-pixel grid, or None outside the picture."""
    c = None
    d = math.hypot(u - CENTRE, v - CENTRE)
    if d <= RING_OUT:
        c = NAVY if d > RING_IN else TEAL
    if WAVE_FROM <= u <= WAVE_TO and near_wave(u, v):
        c = YELLOW
    inside = math.hypot(u - DROP_X, v - DROP_Y) <= DROP_R
    top = DROP_Y - 3 * DROP_R
    if not inside and top <= v < DROP_Y:
        inside = abs(u - DROP_X) <= (v - top) / 2
    if inside:
        c = WHITE
    if DROP_X - 2.5 <= u < DROP_X - 1.5 and DROP_Y - 0.5 <= v < DROP_Y + 1.5:
        c = GREY
    return c


def smooth(size):
    """RGBA rows, each pixel the average of SUPERSAMPLE^2 samples."""
    n = SUPERSAMPLE
    scale = 32.0 / size
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) * scale - 0.5
                    v = (y + (sy + 0.5) / n) * scale - 0.5
                    c = colour_at(u, v)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // (n * n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def from_windows_icon(size):
    """RGBA rows of the Windows icon's image of this size, pixel for pixel."""
    rows = []
    for line in make_icon.draw(size):
        row = bytearray()
        for v in line:
            row += bytes(4) if v is make_icon.TRANSPARENT else bytes(make_icon.PALETTE[v]) + b"\xff"
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    def hexc(c):
        return "#%02x%02x%02x" % c

    # The grid's pixel centres lie at half units of the SVG's 32-unit box.
    steps = 64
    points = []
    for i in range(steps + 1):
        u = WAVE_FROM + (WAVE_TO - WAVE_FROM) * i / steps
        points.append("%.3f,%.3f" % (u + 0.5, wave(u) + 0.5))
    top = DROP_Y - 3 * DROP_R
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="{RING_OUT}" fill="{hexc(NAVY)}" stroke="none"/>
  <circle cx="16" cy="16" r="{RING_IN}" fill="{hexc(TEAL)}" stroke="none"/>
  <polyline points="{' '.join(points)}" fill="none" stroke-linejoin="round" stroke="{hexc(YELLOW)}" stroke-width="{2 * WAVE_HALF_WIDTH}"/>
  <circle cx="{DROP_X + 0.5}" cy="{DROP_Y + 0.5}" r="{DROP_R}" fill="{hexc(WHITE)}" stroke="none"/>
  <polygon points="{DROP_X + 0.5},{top + 0.5} {DROP_X + 0.5 - (DROP_Y - top) / 2},{DROP_Y + 0.5} {DROP_X + 0.5 + (DROP_Y - top) / 2},{DROP_Y + 0.5}" fill="{hexc(WHITE)}" stroke="none"/>
  <rect x="{DROP_X - 2}" y="{DROP_Y}" width="1" height="2" fill="{hexc(GREY)}" stroke="none"/>
</svg>
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    for size in (16, 32):
        write(os.path.join(OUT, f"{size}x{size}", "apps", "brimvale.png"), png(from_windows_icon(size)))
    for size in SMOOTH_SIZES:
        write(os.path.join(OUT, f"{size}x{size}", "apps", "brimvale.png"), png(smooth(size)))
    write(os.path.join(OUT, "scalable", "apps", "brimvale.svg"), svg().encode("utf-8"))


if __name__ == "__main__":
    main()
