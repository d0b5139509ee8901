"""Draws the product's mark (a play triangle on the accent's rounded square)
as 8-bit RGBA PNGs: public/logo.png (256 x 256) and src/assets/favicon.png
(64 x 64). Run by hand when the mark changes; the PNGs are committed."""
import struct
import sys
import zlib

ACCENT = (0xBD, 0xF1, 0x25)
INK = (0x10, 0x13, 0x0A)


def coverage(inside, x, y, samples=4):
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def draw(size):
    radius = size * 0.22
    margin = size * 0.06

    def in_square(px, py):
        lo, hi = margin, size - margin
        cx = min(max(px, lo + radius), hi - radius)
        cy = min(max(py, lo + radius), hi - radius)
        return lo <= px <= hi and lo <= py <= hi and (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2

    # A play triangle, slightly right of centre so it looks centred.
    ax, ay = size * 0.40, size * 0.30
    bx, by = size * 0.40, size * 0.70
    cx_, cy_ = size * 0.72, size * 0.50

    def in_triangle(px, py):
        def side(x1, y1, x2, y2):
            return (px - x2) * (y1 - y2) - (x1 - x2) * (py - y2)
        d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx_, cy_), side(cx_, cy_, ax, ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            square = coverage(in_square, x, y)
            tri = coverage(in_triangle, x, y)
            color = [round(ACCENT[k] * (1 - tri) + INK[k] * tri) for k in range(3)]
            row += bytes(color + [round(255 * square)])
        rows.append(bytes(row))
    raw = b''.join(rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


if __name__ == '__main__':
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    open(f'{root}/public/logo.png', 'wb').write(draw(256))
    open(f'{root}/src/assets/favicon.png', 'wb').write(draw(64))
