#!/usr/bin/env python3
"""Writes the tour's traffic simulation: example-sim.xml in the native
simulation format, one element of type "Car" driving 5 m/s east along lane 1
(1.75 m south of the centre line, on the right) of a road from the origin
for 90 s, and an
image element shown from 5 s to 15 s with its 40 x 20 orange picture
(example-sim-info.bmp) beside it. The same files on every run.

usage: make_example_sim.py OUTDIR
"""
import os
import struct
import sys

SPEED = 5.0
LENGTH = 90
LANE = -1.75  # northing
PICTURE = "example-sim-info.bmp"


def car_states():
    lines = []
    for t in range(0, LENGTH + 1, 5):
        lines.append('          <St T="%d" Val=""><P>%g %g 0</P><D>90 0 0</D></St>' % (t, SPEED * t, LANE))
    return lines


def simulation():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Simulations>",
             '  <Simulation Name="Example traffic" Description="make_example_sim.py">',
             '    <Units AngularUnit="Degree" LengthUnit="Meter" TimeUnit="Second"/>',
             "    <Frames>", '      <Frame Time="0" Length="%d">' % LENGTH,
             '        <MovingElmt Name="Car 1" ID="1" Type="Car">']
    lines += car_states()
    lines += ["        </MovingElmt>",
              '        <ImgElmt Name="ImgElmt" ID="2" ImgLocation="%s">' % PICTURE,
              '          <St T="5" Val=""><P>0 0 0</P><D>0 0 0</D></St>',
              '          <St T="15" Val=""><P>0 0 0</P><D>0 0 0</D></St>',
              "        </ImgElmt>", "      </Frame>", "    </Frames>", "  </Simulation>", "</Simulations>"]
    return "\n".join(lines) + "\n"


def picture(width=40, height=20, rgb=(255, 128, 0)):
    """A 24-bit bottom-up BMP of one colour."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += bytes((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "example-sim.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(simulation())
    with open(os.path.join(outdir, PICTURE), "wb") as f:
        f.write(picture())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
