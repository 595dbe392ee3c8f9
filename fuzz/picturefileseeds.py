#!/usr/bin/env python3
"""Writes the seeds of fuzz_bmpfiles and fuzz_pngfiles: a small file of every kind of BMP
and PNG file, and the files that once broke the readers (named crash- or slow-). Run from
the repository's root: python3 fuzz/picturefileseeds.py"""

import struct
import zlib

BMP = 'fuzz/corpus/bmpfiles/'
PNG = 'fuzz/corpus/pngfiles/'


def colours(n):
    return [((i * 67 + 20) & 255, (i * 131 + 90) & 255, (i * 29 + 200) & 255) for i in range(n)]


def bmp(width, height, bits, rows, info=40, compression=0, palette=(), used=0, masks=(), top_down=False):
    """A BMP file; rows as they stand in the file."""
    core = info == 12
    after = info == 40 and compression in (3, 6)
    entry = 3 if core else 4
    first = 14 + info + (4 * len(masks) if after else 0) + entry * len(palette)
    h = -height if top_down else height
    if core:
        header = struct.pack('<IHHHH', 12, width, h & 0xFFFF, 1, bits)
    else:
        full = struct.pack('<IiiHHIIiiII', info, width, h, 1, bits, compression, len(rows), 3780, 3780, used, 0)
        if info >= 52 and info != 64:
            full += b''.join(struct.pack('<I', m) for m in (list(masks) + [0] * 4)[:4])
        header = (full + bytes(max(0, info - len(full))))[:info]
    body = header
    if after:
        body += b''.join(struct.pack('<I', m) for m in masks)
    for c in palette:
        body += bytes((c[2], c[1], c[0])) + (b'' if core else b'\0')
    data = b'BM' + struct.pack('<IHHI', 14 + len(body) + len(rows), 0, 0, first) + body + rows
    return data


def packed(width, height, bits, value, top_down=False):
    stride = (width * bits + 31) // 32 * 4
    out = bytearray(stride * height)
    for y in range(height):
        row = y if top_down else height - 1 - y
        for x in range(width):
            v = value(x, y)
            if bits >= 8:
                out[row * stride + x * bits // 8: row * stride + (x + 1) * bits // 8] = v.to_bytes(bits // 8, 'little')
            else:
                shift = 8 - bits * (x % (8 // bits) + 1)
                out[row * stride + x * bits // 8] |= v << shift
    return bytes(out)


def masked(width, height, bits, masks, top_down=False):
    def value(x, y):
        pixel = 0
        for c, m in enumerate(masks):
            if m:
                low = (m & -m).bit_length() - 1
                top = m >> low
                pixel |= ((x * 11 + y * 7 + c * 5) % (top + 1)) << low
        return pixel
    return packed(width, height, bits, value, top_down)


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def bmp_seeds():
    w, h = 13, 7
    index = lambda n: (lambda x, y: (x * 3 + y * 5) % n)
    for bits in (1, 2, 4, 8):
        write(BMP + 'seed-palette-%d-bits' % bits, bmp(w, h, bits, packed(w, h, bits, index(1 << bits)),
                                                       palette=colours(1 << bits)))
    write(BMP + 'seed-palette-top-down', bmp(w, h, 8, packed(w, h, 8, index(20), True), palette=colours(20),
                                             used=20, top_down=True))
    write(BMP + 'seed-os2-core-header', bmp(w, h, 4, packed(w, h, 4, index(16)), info=12, palette=colours(16)))
    write(BMP + 'seed-os2-header', bmp(w, h, 8, packed(w, h, 8, index(256)), info=64, palette=colours(256)))
    write(BMP + 'seed-os2-header-cut-to-16-bytes',
          bmp(w, h, 8, packed(w, h, 8, index(256)), info=16, palette=colours(256)))
    rle8 = bytes([3, 1, 0, 3, 4, 5, 6, 0, 2, 7, 0, 0, 10, 9, 0, 0, 0, 3, 10, 11, 12, 0, 5, 13, 0, 1])
    write(BMP + 'seed-run-lengths-8-bits', bmp(8, 3, 8, rle8, compression=1, palette=colours(16), used=16))
    rle4 = bytes([3, 0x12, 0, 3, 0x45, 0x60, 2, 0x77, 0, 0, 8, 0x9A, 0, 0, 0, 3, 0xBC, 0xD0, 5, 0xEF, 0, 1])
    write(BMP + 'seed-run-lengths-4-bits', bmp(8, 3, 4, rle4, compression=2, palette=colours(16)))
    write(BMP + 'seed-16-bits', bmp(w, h, 16, masked(w, h, 16, (0x7C00, 0x3E0, 0x1F))))
    write(BMP + 'seed-16-bits-565-masks',
          bmp(w, h, 16, masked(w, h, 16, (0xF800, 0x7E0, 0x1F), True), compression=3,
              masks=(0xF800, 0x7E0, 0x1F), top_down=True))
    write(BMP + 'seed-16-bits-alpha-v4-header',
          bmp(w, h, 16, masked(w, h, 16, (0xF00, 0xF0, 0xF, 0xF000)), info=108, compression=3,
              masks=(0xF00, 0xF0, 0xF, 0xF000)))
    write(BMP + 'seed-24-bits', bmp(w, h, 24, packed(w, h, 24, lambda x, y: (x * 0x10305 + y * 0x70301) & 0xFFFFFF)))
    write(BMP + 'seed-32-bits', bmp(w, h, 32, packed(w, h, 32, lambda x, y: x * 0x1030507 + y * 0x705030)))
    write(BMP + 'seed-32-bits-alpha-v5-header',
          bmp(w, h, 32, masked(w, h, 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000)), info=124, compression=3,
              masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    write(BMP + 'seed-32-bits-plain-alpha-named-in-v5-header',
          bmp(w, h, 32, masked(w, h, 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000)), info=124,
              masks=(0, 0, 0, 0xFF000000)))
    write(BMP + 'seed-32-bits-10-bit-channels',
          bmp(w, h, 32, masked(w, h, 32, (0x3FF00000, 0xFFC00, 0x3FF)), compression=3,
              masks=(0x3FF00000, 0xFFC00, 0x3FF)))
    write(BMP + 'seed-32-bits-alpha-masks-after-header',
          bmp(w, h, 32, masked(w, h, 32, (0xFF, 0xFF00, 0xFF0000, 0xFF000000)), compression=6,
              masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000)))
    # Files that broke the readers.
    write(BMP + 'crash-v4-header-claiming-16384-square-and-no-rows',
          bmp(16384, 16384, 32, b'\x7f' * 43, info=108))
    runs = bytes([255, 0x11]) * 67 + bytes([0, 1])
    write(BMP + 'slow-run-lengths-of-48-megapixels-in-254-bytes',
          bmp(8000, 6000, 4, runs, compression=2, palette=colours(16)))
    write(BMP + 'crash-palette-rows-cut-short', bmp(20, 10, 8, packed(20, 10, 8, index(256)), palette=colours(256))[:-30])
    write(BMP + 'crash-run-lengths-jumping-over-pixels',
          bmp(8, 3, 8, bytes([4, 1, 0, 2, 2, 1, 2, 3, 0, 1]), compression=1, palette=colours(16), used=16))
    write(BMP + 'crash-run-lengths-ending-early',
          bmp(8, 3, 8, bytes([8, 1, 0, 0, 8, 2, 0, 1]), compression=1, palette=colours(16), used=16))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png(width, height, colour_type, depth, samples, interlaced=False, extra=b''):
    """A PNG file; samples[y][x] a tuple of the colour type's samples."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def row_bytes(pixels):
        bits = bytearray()
        acc, n = 0, 0
        out = bytearray()
        for p in pixels:
            for s in p:
                if depth == 16:
                    out += s.to_bytes(2, 'big')
                elif depth == 8:
                    out.append(s)
                else:
                    acc = (acc << depth) | s
                    n += depth
                    if n == 8:
                        out.append(acc)
                        acc, n = 0, 0
        if n:
            out.append(acc << (8 - n))
        return b'\0' + bytes(out)

    raw = b''
    if interlaced:
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, height, dy):
                pixels = [samples[y][x] for x in range(x0, width, dx)]
                if pixels:
                    raw += row_bytes(pixels)
    else:
        for y in range(height):
            raw += row_bytes(samples[y])
    header = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra + chunk(b'IDAT', zlib.compress(raw)) +
            chunk(b'IEND', b''))


def png_seeds():
    w, h = 11, 6
    def grid(channels, depth):
        top = (1 << depth) - 1
        return [[tuple((x * 2311 + y * 977 + c * 13331) % (top + 1) for c in range(channels)) for x in range(w)]
                for y in range(h)]
    for depth in (1, 2, 4, 8, 16):
        write(PNG + 'seed-grey-%d-bits' % depth, png(w, h, 0, depth, grid(1, depth)))
    for depth in (8, 16):
        write(PNG + 'seed-grey-alpha-%d-bits' % depth, png(w, h, 4, depth, grid(2, depth)))
        write(PNG + 'seed-colour-%d-bits' % depth, png(w, h, 2, depth, grid(3, depth)))
        write(PNG + 'seed-colour-alpha-%d-bits' % depth, png(w, h, 6, depth, grid(4, depth)))
    g = grid(1, 8)
    write(PNG + 'seed-grey-transparent-grey', png(w, h, 0, 8, g, extra=chunk(b'tRNS', struct.pack('>H', g[1][1][0]))))
    c = grid(3, 8)
    write(PNG + 'seed-colour-transparent-colour',
          png(w, h, 2, 8, c, extra=chunk(b'tRNS', struct.pack('>HHH', *c[1][1]))))
    for depth in (1, 2, 4, 8):
        n = 1 << depth
        pal = b''.join(bytes(x) for x in colours(n))
        idx = [[((x * 3 + y * 5) % n,) for x in range(w)] for y in range(h)]
        write(PNG + 'seed-palette-%d-bits' % depth, png(w, h, 3, depth, idx, extra=chunk(b'PLTE', pal)))
    pal = b''.join(bytes(x) for x in colours(16))
    idx = [[((x * 3 + y * 5) % 16,) for x in range(w)] for y in range(h)]
    write(PNG + 'seed-palette-alpha', png(w, h, 3, 4, idx, extra=chunk(b'PLTE', pal) + chunk(b'tRNS', b'\0\x40\x80')))
    write(PNG + 'seed-interlaced-colour', png(w, h, 2, 8, grid(3, 8), True))
    write(PNG + 'seed-interlaced-palette-alpha',
          png(w, h, 3, 4, idx, True, extra=chunk(b'PLTE', pal) + chunk(b'tRNS', b'\0\x40\x80')))
    write(PNG + 'seed-interlaced-colour-alpha-16-bits', png(w, h, 6, 16, grid(4, 16), True))
    # Files that broke the readers: a transparent colour of 16 bits, read to other pixels at
    # each read; a text chunk of 44 bytes claiming 1.4 GB.
    c16 = grid(3, 16)
    c16[1][2] = tuple(v ^ 1 for v in c16[1][1])
    write(PNG + 'crash-16-bits-with-a-transparent-colour',
          png(w, h, 2, 16, c16, extra=chunk(b'tRNS', struct.pack('>HHH', *c16[1][1]))))
    write(PNG + 'slow-text-chunk-of-44-bytes-claiming-gigabytes',
          b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0)) +
          struct.pack('>I', 1400000000) + b'zTXtCom')
    whole = png(w, h, 2, 16, c16, extra=chunk(b'tRNS', struct.pack('>HHH', *c16[1][1])))
    write(PNG + 'crash-pixels-cut-short', whole[:-40])
    pal4 = b''.join(bytes(x) for x in colours(4))
    write(PNG + 'crash-index-beyond-the-palette',
          png(w, h, 3, 8, [[((x * 3 + y * 5) % 16,) for x in range(w)] for y in range(h)],
              extra=chunk(b'PLTE', pal4)))


if __name__ == '__main__':
    bmp_seeds()
    png_seeds()
