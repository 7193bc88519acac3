#!/usr/bin/env python3
"""Writes the tour's parking lot: a lot drawing (lot.pfr) of a 20 m x 10 m
lot with two rows of five stalls, a lane, wheel stops and an arrow, and a
version-1 project (bay-lots.tvp) whose Bayplanner data (id 44) holds one
lot definition of that drawing, its stall line width stored as a comma
locale writes it. The same files on every run.

usage: make_example_bay.py OUTDIR
"""
import os
import sys

GUID = "{3F2A9C14-7B5E-4D08-A1C6-5E9B2D7F4A30}"


def element(name, width, nodes):
    lines = ['  <Element name="%s" width="%d" count="0">' % (name, width)]
    for i, (x, y) in enumerate(nodes):
        kind = "end" if i == len(nodes) - 1 and name != "lane" else "straight"
        lines.append('    <Node x="%d" y="%d" type="%s" no="%d"/>' % (x, y, kind, i + 1))
    lines.append("  </Element>")
    return lines


def rectangle(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def drawing():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Parking version="2" author="make_example_bay.py">']
    lines += element("outline", 0, rectangle(0, 0, 20000, 10000))
    for row, y in enumerate((500, 6000)):
        for i in range(5):
            lines += element("stall", 120, rectangle(2000 + 3000 * i, y, 2500, 3500))
            stop_y = y + 300 if row == 0 else y + 3000
            lines += element("stop", 0, rectangle(2300 + 3000 * i, stop_y, 1900, 200))
    lines += element("lane", 150, [(500, 5000), (19500, 5000)])
    lines += element("arrow", 0, [(8000, 4800), (10000, 4800), (10000, 4600), (11000, 5000), (10000, 5400),
                                  (10000, 5200), (8000, 5200)])
    lines.append("</Parking>")
    return "\n".join(lines) + "\n"


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def main(outdir):
    text = drawing()
    with open(os.path.join(outdir, "lot.pfr"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    entries = [
        ("Version", "Terravox 14.1.0"),
        ("ParkingLotClass_0", text.replace("\r", "")),
        ("ParkingLotClassGuid_0", GUID),
        ("Name_0", "Visitors"),
        ("ColorOutline_0", str(0x606060)),
        ("ColorStall_0", str(0xFFFFFF)),
        ("ColorStop_0", str(0x00C0FF)),
        ("ColorArrow_0", str(0xFFFFFF)),
        ("ColorLane_0", str(0xE0E0E0)),
        ("LineWidthStall_0", "0,15"),
        ("LineWidthLane_0", "0.2"),
        ("HeightStop_0", "0.15"),
        ("HeightOutline_0", "0.1"),
        ("VisibleDisability_0", "True"),
    ]
    with open(os.path.join(outdir, "bay-lots.tvp"), "w", encoding="utf-8", newline="\n") as f:
        f.write("TerravoxProject\t1\n")
        f.write("name\tBay lots\n")
        for key, value in entries:
            f.write("data\tproject\t44\t%s\t%s\n" % (key, escape(value)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
