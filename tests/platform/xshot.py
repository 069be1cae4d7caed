#!/usr/bin/env python3
"""Saves the whole X screen (or one window) as a PNG: `xwd` output turned into PNG with the
standard library only. Usage: xshot.py OUT.png [-id WINDOW]; DISPLAY names the screen."""
import struct
import subprocess
import sys
import zlib


def xwd_to_rgb(data):
    header_size = struct.unpack(">I", data[0:4])[0]
    fields = struct.unpack(">25I", data[0:100])
    (_, _, _, depth, width, height, _, byte_order, _, _, _, bits_per_pixel, bytes_per_line,
     _, red_mask, green_mask, blue_mask, _, _, ncolors) = fields[:20]
    offset = header_size + ncolors * 12
    pixels = data[offset:]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("xshot: only 24- and 32-bit pixels are handled (got %d)" % bits_per_pixel)
    step = bits_per_pixel // 8
    endian = "little" if byte_order == 0 else "big"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line: y * bytes_per_line + width * step]
        row = bytearray(b"\x00")
        for x in range(0, width * step, step):
            v = int.from_bytes(line[x:x + step], endian)
            row += bytes(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
        rows.append(bytes(row))
    return width, height, b"".join(rows)


def write_png(path, width, height, raw):
    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1]
    target = sys.argv[2:] or ["-root"]
    data = subprocess.run(["xwd", "-silent"] + target, check=True, capture_output=True).stdout
    w, h, raw = xwd_to_rgb(data)
    write_png(out, w, h, raw)


if __name__ == "__main__":
    main()
