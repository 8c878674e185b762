"""Reads the PNG files Chromium's screenshots are (8-bit RGB or RGBA, not interlaced) into rows
of RGB triples, with the standard library only, and answers the few questions the pixel checks
ask of a region."""

import struct
import zlib


class PngError(Exception):
    pass


class Image:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel, rows top to bottom

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def pixels(self, box, step=1):
        """The pixels of box = (left, top, right, bottom), right and bottom excluded, clipped to
        the image; every step-th one on both axes."""
        left, top, right, bottom = (int(round(v)) for v in box)
        left, top = max(0, left), max(0, top)
        right, bottom = min(self.width, right), min(self.height, bottom)
        for y in range(top, bottom, step):
            row = y * self.width * 3
            for x in range(left, right, step):
                i = row + x * 3
                yield self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def mean(self, box, step=1):
        n = r = g = b = 0
        for p in self.pixels(box, step):
            r += p[0]
            g += p[1]
            b += p[2]
            n += 1
        if n == 0:
            raise PngError("region %r lies outside the %dx%d image" % (box, self.width, self.height))
        return r / n, g / n, b / n

    def share_near(self, box, colour, tolerance, step=1):
        """The share of the region's pixels within `tolerance` of `colour` on every channel."""
        n = hits = 0
        for p in self.pixels(box, step):
            n += 1
            if all(abs(p[c] - colour[c]) <= tolerance for c in range(3)):
                hits += 1
        return hits / n if n else 0.0

    def colour_count(self, box, step=1, quantum=8):
        """How many distinct colours the region has, each channel rounded down to `quantum`."""
        seen = set()
        for p in self.pixels(box, step):
            seen.add((p[0] // quantum, p[1] // quantum, p[2] // quantum))
        return len(seen)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return decode(data, str(path))


def decode(data, name="PNG"):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError("%s: not a PNG file" % name)
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("%s: chunk %r is cut short" % (name, kind))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise PngError("%s: no IHDR chunk" % name)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise PngError("%s: only 8-bit RGB/RGBA without interlacing is read (depth %d, colour type %d, "
                       "interlace %d)" % (name, depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    if len(raw) != height * (stride + 1):
        raise PngError("%s: image data has %d bytes, %d expected" % (name, len(raw), height * (stride + 1)))
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise PngError("%s: row %d has unknown filter %d" % (name, y, kind))
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if bpp == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3] = out[0::4]
        rgb[1::3] = out[1::4]
        rgb[2::3] = out[2::4]
        return Image(width, height, bytes(rgb))
    return Image(width, height, bytes(out))
