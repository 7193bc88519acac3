#!/usr/bin/env python3
"""Writes the tour's small point cloud: a LAS 1.2 file of point format 2
(colours), a 41 x 41 grid of points 0.5 m apart over a gentle hump, coloured
by height from blue to red. The same file on every run. Beside it goes the
tour's camera rig that names it (make_example_rig.py), its mobile-mapping
scan (make_example_mms.py), its parking lot (make_example_bay.py) and its
traffic simulation (make_example_sim.py).

usage: make_example_las.py OUT.las
"""
import math
import os
import struct
import sys

import make_example_bay
import make_example_mms
import make_example_rig
import make_example_sim

SIDE = 41
STEP = 0.5
SCALE = 0.001
ORIGIN = (200.0, 200.0, 0.0)  # east, north, height of the grid's corner


def points():
    for row in range(SIDE):
        for col in range(SIDE):
            dx, dy = col - SIDE // 2, row - SIDE // 2
            h = 2.0 * math.exp(-(dx * dx + dy * dy) / 120.0)
            t = h / 2.0
            rgb = (int(65535 * t), int(65535 * (1 - abs(2 * t - 1))), int(65535 * (1 - t)))
            yield ORIGIN[0] + col * STEP, ORIGIN[1] + row * STEP, ORIGIN[2] + h, rgb


def main(path):
    records = []
    lo = [math.inf] * 3
    hi = [-math.inf] * 3
    for x, y, z, (r, g, b) in points():
        xyz = (x, y, z)
        for i in range(3):
            lo[i], hi[i] = min(lo[i], xyz[i]), max(hi[i], xyz[i])
        ix, iy, iz = (round(v / SCALE) for v in xyz)
        # X, Y, Z, intensity, return bits, class, scan angle, user data,
        # point source, red, green, blue
        records.append(struct.pack("<iiiHBBbBHHHH", ix, iy, iz, 100, 0x09, 2, 0, 0, 1, r, g, b))
    header = struct.pack(
        "<4sHH16sBB32s32sHHHIIBHI5I12d",
        b"LASF", 0, 0, bytes(16), 1, 2,
        b"Terravox example".ljust(32, b"\0"), b"make_example_las.py".ljust(32, b"\0"),
        1, 2026, 227, 227, 0, 2, 26, len(records), len(records), 0, 0, 0, 0,
        SCALE, SCALE, SCALE, 0.0, 0.0, 0.0,
        hi[0], lo[0], hi[1], lo[1], hi[2], lo[2])
    assert len(header) == 227
    with open(path, "wb") as f:
        f.write(header)
        f.write(b"".join(records))
    make_example_rig.main(os.path.dirname(os.path.abspath(path)))
    make_example_mms.main(os.path.dirname(os.path.abspath(path)))
    make_example_bay.main(os.path.dirname(os.path.abspath(path)))
    make_example_sim.main(os.path.dirname(os.path.abspath(path)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
