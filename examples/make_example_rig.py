#!/usr/bin/env python3
"""Writes the tour's camera rig beside its point cloud: a configuration
file (example.cfg) with one photo stream naming example.las, a photo log of
two stops over the cloud (example-photos.txt) and the two photographs it
names (photos/IMG_1.jpg, photos/IMG_2.jpg), baseline JPEGs of one colour
each made here byte by byte. The same files on every run.

usage: make_example_rig.py OUTDIR
"""
import os
import struct
import sys

SIDE = 16  # pixels; two 8 x 8 blocks each way


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


DC_COUNTS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_COUNTS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_VALUES = bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a"
    "3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a9293"
    "9495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6"
    "e7e8e9eaf1f2f3f4f5f6f7f8f9fa")


def dc_codes():
    """The canonical codes of the standard DC table, by category."""
    codes, code, values = {}, 0, iter(DC_VALUES)
    for length, count in enumerate(DC_COUNTS, start=1):
        for _ in range(count):
            codes[next(values)] = format(code, "0%db" % length)
            code += 1
        code <<= 1
    return codes


def dc_bits(diff):
    """A DC difference: its category's code, then its value in that many
    bits (a negative one less one, as the format has it)."""
    category = abs(diff).bit_length()
    if category == 0:
        return dc_codes()[0]
    value = diff if diff > 0 else diff + (1 << category) - 1
    return dc_codes()[category] + format(value, "0%db" % category)


def flat_jpeg(rgb):
    """A SIDE x SIDE picture of one colour, baseline YCbCr without
    subsampling: the first block of each component codes its level as a DC
    difference, every later difference and all AC coefficients are zero, so
    the rest of the blocks are category 0 ("00") and end of block ("1010")."""
    r, g, b = rgb
    levels = (round(0.299 * r + 0.587 * g + 0.114 * b),
              round(-0.168736 * r - 0.331264 * g + 0.5 * b + 128),
              round(0.5 * r - 0.418688 * g - 0.081312 * b + 128))
    quant = bytes([0]) + bytes([1] * 64)
    frame = struct.pack(">BHHB", 8, SIDE, SIDE, 3) + b"".join(bytes([c, 0x11, 0]) for c in (1, 2, 3))
    huffman = (bytes([0x00]) + bytes(DC_COUNTS) + bytes(DC_VALUES) +
               bytes([0x10]) + bytes(AC_COUNTS) + AC_VALUES)
    scan_header = bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0])
    # With every quantiser 1 a flat block's DC coefficient is 8 (level - 128).
    bits = "".join(dc_bits(8 * (level - 128)) + "1010" for level in levels)
    bits += "001010" * 3 * ((SIDE // 8) ** 2 - 1)
    bits += "1" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\x00")
    return (b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00") +
            segment(0xDB, quant) + segment(0xC0, frame) + segment(0xC4, huffman) +
            segment(0xDA, scan_header) + data + b"\xff\xd9")


# The two photographs' colours: what the colour mapping paints the points
# each one sees.
PHOTO_COLOURS = {1: (255, 140, 0), 2: (40, 120, 255)}

CONFIGURATION = """Name=Example rig
PointsCloud=example.las
PhotoLog=example-photos.txt
PhotoLogYawBase=0
PhotoLogYawFactor=1
PhotoFOV=60
PhotovFOV=40
PhotoBaseIndex=0
PhotoStreamCount=1
PhotoTag1=Front
PhotoYaw1=0
PhotoPitch1=0
PhotoStream1=photos
"""

# Number, latitude, longitude, height, yaw, pitch and roll in fields 2 to
# 5 and 8 to 10.
LOG = """stop\t1\t35.0\t135.0\t2.0\t0\t0\t90.0\t0.0\t0.0
stop\t2\t35.00001\t135.00001\t2.0\t0\t0\t90.0\t0.0\t0.0
"""


def main(folder):
    os.makedirs(os.path.join(folder, "photos"), exist_ok=True)
    with open(os.path.join(folder, "example.cfg"), "w", newline="\r\n") as f:
        f.write(CONFIGURATION)
    with open(os.path.join(folder, "example-photos.txt"), "w", newline="\r\n") as f:
        f.write(LOG)
    for number, colour in PHOTO_COLOURS.items():
        with open(os.path.join(folder, "photos", "IMG_%d.jpg" % number), "wb") as f:
            f.write(flat_jpeg(colour))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
