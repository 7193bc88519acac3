#!/usr/bin/env python3
"""Draws the timeline's seven RGBA pictures: width and height (32 bits,
little-endian), then the pixels row by row from the top, each alpha, red,
green, blue. Run it here to write the *.rgba files."""
import math
import struct


def picture(name, w, h, pixel):
    out = bytearray(struct.pack('<II', w, h))
    for y in range(h):
        for x in range(w):
            out += bytes(pixel(x, y))
    with open(name + '.rgba', 'wb') as f:
        f.write(out)


def grey(p):
    a, r, g, b = p
    v = (r * 61 + g * 174 + b * 21 + 128) >> 8
    v = (v + 160) // 2
    return a, v, v, v


CLEAR = (0, 0, 0, 0)


def palette(x, y):
    # An oval board with five paint spots and a thumb hole.
    dx, dy = (x - 7.5) / 7.5, (y - 7.5) / 6.0
    if dx * dx + dy * dy > 1:
        return CLEAR
    if (x - 10.5) ** 2 + (y - 10) ** 2 < 3:
        return CLEAR
    spots = [((4, 5), (255, 220, 30, 30)), ((7.5, 3.5), (255, 240, 200, 20)),
             ((11, 5), (255, 40, 170, 40)), ((4, 9), (255, 40, 90, 220)),
             ((6.5, 11.5), (255, 150, 60, 190))]
    for (sx, sy), c in spots:
        if (x - sx) ** 2 + (y - sy) ** 2 < 2.3:
            return c
    if dx * dx + dy * dy > 0.75:
        return (255, 120, 80, 40)
    return (255, 205, 160, 100)


def pin(x, y):
    # A round red head on a grey needle pointing down-left.
    if (x - 10) ** 2 + (y - 5) ** 2 < 14:
        edge = (x - 10) ** 2 + (y - 5) ** 2 > 9
        return (255, 140, 0, 0) if edge else (255, 230, 30, 30)
    if abs((x + y) - 16) <= 0.6 and x <= 8 and y >= 8:
        return (255, 90, 90, 90)
    return CLEAR


def clock(x, y):
    d = math.hypot(x - 7.5, y - 7.5)
    if d > 7.5:
        return CLEAR
    if d > 6.3:
        return (255, 30, 60, 120)
    if (abs(x - 7.5) < 0.6 and 2.5 < y < 8) or (abs(y - 7.5) < 0.6 and 7 < x < 12):
        return (255, 20, 20, 20)
    return (255, 250, 250, 245)


def cross(x, y):
    a, b = abs(x - y), abs(x + y - 17)
    if 2 <= x <= 15 and 2 <= y <= 15:
        if a <= 1 or b <= 1:
            return (255, 220, 20, 20)
        if a <= 2 or b <= 2:
            return (255, 120, 0, 0)
    return CLEAR


def thumb(x, y):
    # A pointer narrowing downwards: a box over rows 0-11, then a point.
    half = 9 if y < 12 else 9 - (y - 11) * 9 / 12
    d = abs(x - 9)
    if d > half + 0.01:
        return CLEAR
    if d > half - 1 or y == 0:
        return (255, 50, 50, 50)
    return (255, 200, 200, 200)


picture('COLORS', 16, 16, palette)
picture('SOLO', 16, 16, pin)
picture('SOLO_DISABLED', 16, 16, lambda x, y: grey(pin(x, y)))
picture('TIME', 16, 16, clock)
picture('TIME_DISABLED', 16, 16, lambda x, y: grey(clock(x, y)))
picture('DELETE', 18, 18, cross)
picture('THUMB', 19, 24, thumb)
