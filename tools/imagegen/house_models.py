#!/usr/bin/env python3
"""Writes the house pictures under assets/src/MAIN/GAME/IMAGES/HOUSES/:

  MODELS/NORMAL/HOUSE<t>/0.svg, 1.svg     the model of type t, the city's and the player's
  MODELS/NORMAL/HOUSE<t>/UPGRADE/0.svg    houses (1-6): the player's house glowing after an upgrade
  MODELS/NORMAL/HOUSE<t>/CONSTRUCT/*.svg  types 1-18: the building site, from the plan to the finished building
  MODELS/NORMAL/HOUSE<t>/DEMOLISH/*.svg   types 1-7: nine frames, broken down, then the heap carried away;
                                          types 8-18: their first three, the game goes on in the bank's set
  MOUSE/SELECTED/HOUSE<t>/*.svg           a pulsing gold ring round the outline of type t (selected plot)
  MOUSE/HOVER/HOUSE<t>/*.svg              a thin gold ring round it (plot under the pointer)
  ../BAR/HOUSES/MODELS/HOUSE<t>/0.svg, 1.svg  the same two models in the bar's picture frame

The SVG files it writes are the sources the build draws; run this by hand after
changing a drawing here and commit both (it needs rsvg-convert, as the build does):

    python3 tools/imagegen/house_models.py

Every picture is 160 x 180 with its centre on the plot point, seen from the
front and a little to the right: front walls face the viewer, the right side
walls show (shaded), light comes from the upper left. The city's roofs are red,
the player's blue with a gold pennant on top. Every model stays inside the box
the map cleans around a plot (x 7..153, y 16..165) and below the road behind
its lot (y 76 on), its selection ring too.
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

W, H = 160, 180
# How far a unit of depth moves a point to the right and up.
DX, DY = 0.5, 0.36

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "src", "MAIN", "GAME",
                   "IMAGES", "HOUSES")


SHADOW = 'opacity="0.22"'


def document(comment, lines, defs=None):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (W, H, W, H),
           "<!-- %s; the picture's centre stands on the plot point. -->" % comment]
    if defs:
        out += ["<defs>"] + defs + ["</defs>"]
    out += lines
    out.append("</svg>")
    return "\n".join(out) + "\n"


def n(v):
    s = "%.1f" % v
    return s[:-2] if s.endswith(".0") else s


def pts(points):
    return " ".join("%s,%s" % (n(x), n(y)) for x, y in points)


class Pic:
    def __init__(self, owner):
        self.owner = owner
        self.items = []
        # Owner colours: roof (lit slope), roof shade (shaded slope).
        self.R = "{roof}" if owner == 0 else "{blue}"
        self.RD = "{roofdark}" if owner == 0 else "{bluedark}"
        self.flagpos = None
        self.scale = (1.0, 0.0)

    def fit(self, s, dx=0.0):
        """Draws the whole building s times its size about its ground line, moved dx."""
        self.scale = (s, dx)

    def add(self, s):
        self.items.append(s)

    def poly(self, points, fill, sw=3, stroke="{ink}"):
        self.add('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>'
                 % (pts(points), fill, stroke, sw))

    def line(self, points, sw=2, stroke="{ink}"):
        self.add('<polyline points="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
                 'stroke-linecap="round"/>' % (pts(points), stroke, sw))

    def rect(self, x, y, w, h, fill, sw=2, rx=0):
        r = ' rx="%s"' % n(rx) if rx else ""
        self.add('<rect x="%s" y="%s" width="%s" height="%s"%s fill="%s" stroke="{ink}" stroke-width="%s"/>'
                 % (n(x), n(y), n(w), n(h), r, fill, sw))

    def ell(self, cx, cy, rx, ry, fill, sw=2):
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="{ink}" stroke-width="%s"/>'
                 % (n(cx), n(cy), n(rx), n(ry), fill, sw))

    def path(self, d, fill, sw=2):
        self.add('<path d="%s" fill="%s" stroke="{ink}" stroke-width="%s" stroke-linejoin="round"/>' % (d, fill, sw))

    def shadow(self, cx, cy, rx, ry):
        # kept inside the cleaned box
        cy = min(cy, 163 - ry)
        rx = min(rx, cx - 9, 151 - cx)
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="{ink}" %s/>' % (n(cx), n(cy), n(rx), n(ry), SHADOW))

    def body(self, shadow=True, flag=True):
        """The drawing without its svg element; with or without the ground shadow and the pennant."""
        out = []
        sc, dx = self.scale
        if sc != 1.0 or dx:
            out.append('<g transform="matrix(%s 0 0 %s %s %s)">' % ("%.3f" % sc, "%.3f" % sc,
                                                                  n(80 + dx - 80 * sc), n(164 - 164 * sc)))
        out += [i for i in self.items if shadow or SHADOW not in i]
        if sc != 1.0 or dx:
            out.append("</g>")
        if flag and self.owner == 1 and self.flagpos:
            x, y = self.flagpos
            x, y = 80 + dx + (x - 80) * sc, 164 + (y - 164) * sc
            out.append('<path d="M%s %s V%s" stroke="{ink}" stroke-width="3" stroke-linecap="round"/>'
                       % (n(x), n(y), n(y - 19)))
            out.append('<path d="M%s %s L%s %s L%s %s Z" fill="{gold}" stroke="{ink}" stroke-width="2" '
                       'stroke-linejoin="round"/>' % (n(x), n(y - 19), n(x + 14), n(y - 14), n(x), n(y - 9)))
        return out

    def svg(self, title):
        who = "the city's" if self.owner == 0 else "the player's"
        return document("%s, %s" % (title, who), self.body())

    # Owner-coloured flag on top of the building.
    def flag(self, x, y):
        self.flagpos = (x, y)


# ---- solid shapes (x0..x1 front, top/bot screen y of the front face, d depth) ----

def box(p, x0, x1, top, bot, d, front="{cream}", side="{sand}", sw=3):
    ox, oy = d * DX, d * DY
    p.poly([(x1, top), (x1 + ox, top - oy), (x1 + ox, bot - oy), (x1, bot)], side, sw)
    p.poly([(x0, top), (x1, top), (x1, bot), (x0, bot)], front, sw)


def flat_top(p, x0, x1, top, d, fill, sw=3):
    ox, oy = d * DX, d * DY
    p.poly([(x0, top), (x1, top), (x1 + ox, top - oy), (x0 + ox, top - oy)], fill, sw)


def gable_side(p, x0, x1, top, d, h, over=4, front=None, end=None):
    """Ridge along the front; front slope and the right gable end show."""
    front = front or p.R
    end = end or "{sand}"
    ox, oy = d * DX, d * DY
    rx0, rx1, ry = x0 + ox / 2, x1 + ox / 2, top - oy / 2 - h
    # the gable wall, then the rake along its back slope, then the front slope
    p.poly([(x1, top), (x1 + ox, top - oy), (rx1, ry)], end)
    p.poly([(rx1, ry - 1), (x1 + ox + 3, top - oy + 2), (x1 + ox + 3, top - oy + 5), (rx1 + 1, ry + 3)], p.RD, 2)
    p.poly([(x0 - over, top + 2), (x1 + 2, top + 2), (rx1, ry), (rx0 - over * 0.6, ry)], front)
    return (rx0, rx1, ry)


def gable_front(p, x0, x1, top, d, h, over=4, face=None, right=None, left=None):
    """Ridge running back; the front gable and the right slope show."""
    face = face or "{cream}"
    right = right or p.RD
    left = left or p.R
    ox, oy = d * DX, d * DY
    xm = (x0 + x1) / 2
    # left slope first (mostly hidden), then the right one, then the gable wall over both
    p.poly([(x0 - over, top + 3), (xm, top - h), (xm + ox, top - h - oy), (x0 - over + ox, top + 3 - oy)], left)
    p.poly([(xm, top - h), (x1 + over, top + 3), (x1 + over + ox, top + 3 - oy), (xm + ox, top - h - oy)], right)
    p.poly([(x0, top), (xm, top - h + 4), (x1, top)], face)
    p.line([(x0 - over, top + 3), (xm, top - h), (x1 + over, top + 3)], 3)
    return (xm, top - h)


def hip(p, x0, x1, top, d, h, inset, over=4):
    ox, oy = d * DX, d * DY
    ry = top - oy / 2 - h
    a, b = x0 + inset + ox / 2, x1 - inset + ox / 2
    p.poly([(x1 + over, top + 2), (x1 + ox + over * 0.5, top - oy), (b, ry)], p.RD)
    p.poly([(x0 - over, top + 2), (x1 + over, top + 2), (b, ry), (a, ry)], p.R)
    return (a, b, ry)


def win(p, x, y, w=10, h=11, fill="{skylight}", sw=2, bars=True):
    p.rect(x, y, w, h, fill, sw)
    if bars and w >= 9 and h >= 9:
        p.line([(x + w / 2, y + 1), (x + w / 2, y + h - 1)], 1)
        p.line([(x + 1, y + h / 2), (x + w - 1, y + h / 2)], 1)


def arch_win(p, x, y, w, h, fill="{skylight}", sw=2):
    r = w / 2
    p.path("M%s %s V%s A%s %s 0 0 1 %s %s V%s Z" % (n(x), n(y + h), n(y + r), n(r), n(r), n(x + w), n(y + r),
                                                  n(y + h)), fill, sw)


def door(p, x, y, w, h, fill="{wood}", knob=True, arch=False):
    if arch:
        arch_win(p, x, y, w, h, fill)
    else:
        p.rect(x, y, w, h, fill, 2)
    if knob:
        p.add('<circle cx="%s" cy="%s" r="1.3" fill="{gold}"/>' % (n(x + w - 3), n(y + h * 0.55)))


def entrance(p, x, y, w, h, fill):
    """An arched front door over a stone step."""
    door(p, x, y, w, h, fill, arch=True)
    p.rect(x - 4, y + h - 1, w + 8, 3, "{mist}", 1.5)


def chimney(p, x, y, w, h, fill="{roofdark}"):
    p.rect(x, y, w, h, fill, 2)
    p.rect(x - 1.5, y - 3, w + 3, 4, "{greydark}", 2)


def bush(p, cx, cy, r):
    p.ell(cx, cy, r * 1.3, r, "{grassdark}", 2)
    p.ell(cx - r * 0.35, cy - r * 0.35, r * 0.6, r * 0.45, "{leaf}", 0)


def tree(p, cx, base, r):
    p.rect(cx - 2.5, base - r * 0.9, 5, r * 0.9, "{wood}", 2)
    p.ell(cx, base - r * 1.5, r, r * 0.95, "{grassdark}", 2)
    p.ell(cx - r * 0.3, base - r * 1.8, r * 0.45, r * 0.35, "{leaf}", 0)


def steps(p, x0, x1, y, n_steps=2, d=6):
    for i in range(n_steps):
        yy = y + i * 3
        p.rect(x0 - i * 4, yy, x1 - x0 + i * 8, 3.5, "{mist}", 1.5)


def columns(p, xs, top, bot, w=5, fill="{white}"):
    for x in xs:
        p.rect(x - w / 2, top, w, bot - top, fill, 1.5)
        p.rect(x - w / 2 - 1.5, top - 2, w + 3, 3, fill, 1.5)


def lawn(p, x0, x1, y, d):
    """A patch of ground under a building: a flat parallelogram."""
    ox, oy = d * DX, d * DY
    p.poly([(x0, y), (x1, y), (x1 + ox, y - oy), (x0 + ox, y - oy)], "{grass}", 2)


# ---- the types ----

def lot(p):
    # Cleared ground with stakes and string, a small sign.
    p.poly([(30, 150), (112, 150), (132, 134), (52, 134)], "{sand}", 3)
    for (x, y) in [(34, 148), (110, 148), (128, 136), (54, 136)]:
        p.rect(x - 1.5, y - 9, 3, 9, "{wood}", 1.5)
    p.line([(34, 141), (110, 141), (128, 129), (54, 129), (34, 141)], 1)
    # dirt mounds
    p.path("M58 146 Q64 139 70 146 Z", "{wood}", 1.5)
    p.path("M92 140 Q97 135 102 140 Z", "{wood}", 1.5)
    # sign on a post
    p.rect(82, 104, 4, 40, "{wood}", 2)
    p.rect(66, 96, 36, 20, "{cream}", 2, rx=2)
    p.rect(66, 96, 36, 6, p.R, 2, rx=2)
    p.line([(71, 107), (97, 107)], 2)
    p.line([(71, 112), (89, 112)], 2)
    p.flag(102, 98)


def rambler(p):
    # A small low house, side gable, one storey, little porch step.
    box(p, 40, 110, 126, 152, 28)
    chimney(p, 54, 104, 7, 14)
    rx0, rx1, ry = gable_side(p, 40, 110, 126, 28, 14, over=5)
    win(p, 48, 133)
    win(p, 92, 133)
    door(p, 70, 134, 12, 18)
    p.rect(66, 151, 20, 3, "{mist}", 1.5)
    bush(p, 42, 151, 4)
    p.flag(rx1 - 2, ry)


def cottage(p):
    # Front gable, steep roof, stone chimney on the side, round window, flowers.
    box(p, 40, 108, 118, 154, 30)
    # stone chimney on the right side wall
    p.rect(114, 84, 10, 56, "{grey}", 2)
    for yy in (94, 106, 118, 130):
        p.line([(115, yy), (123, yy)], 1)
    p.rect(112.5, 81, 13, 5, "{greydark}", 2)
    peak = gable_front(p, 40, 108, 118, 30, 38, over=5)
    p.ell(74, 100, 6, 6, "{skylight}", 2)
    p.line([(68, 100), (80, 100)], 1)
    win(p, 47, 128, 12, 12)
    win(p, 89, 128, 12, 12)
    p.rect(45, 141, 16, 4, "{roof}", 1.5)
    p.rect(87, 141, 16, 4, "{gold}", 1.5)
    door(p, 67, 128, 14, 26, arch=True)
    # path
    p.poly([(69, 154), (79, 154), (84, 164), (64, 164)], "{sand}", 1.5)
    p.flag(peak[0] + 10, peak[1] - 6)


def bungalow(p):
    # Broad and low: a hipped roof with a dormer over a wide porch on columns.
    box(p, 28, 132, 112, 148, 34)
    a, b, ry = hip(p, 28, 132, 112, 34, 22, 22, over=7)
    # dormer
    p.rect(70, 87, 20, 14, "{cream}", 2)
    p.poly([(66, 89), (80, 79), (94, 89)], p.R, 2)
    win(p, 75, 90, 10, 9)
    # porch roof and columns
    p.poly([(22, 118), (138, 118), (134, 112), (26, 112)], p.RD, 2)
    columns(p, [34, 58, 102, 126], 119, 148, w=4)
    win(p, 40, 125, 12, 13)
    win(p, 108, 125, 12, 13)
    door(p, 73, 126, 14, 22)
    p.rect(64, 147, 32, 4, "{mist}", 1.5)
    bush(p, 24, 148, 5)
    bush(p, 140, 146, 5)
    p.flag(b - 2, ry)


def tudor(p):
    # Two storeys, half-timbered, two front gables of different heights, tall chimney.
    box(p, 22, 134, 100, 156, 30)
    chimney(p, 112, 54, 10, 40, "{brick}")
    gable_side(p, 22, 134, 100, 30, 16, over=4)
    # left big gable, right small gable
    pk = gable_front(p, 26, 78, 100, 14, 44, over=3)
    gable_front(p, 92, 130, 100, 14, 26, over=3)
    # timbers: ground floor band, upper cross beams
    p.line([(22, 124), (134, 124)], 3, "{wooddark}")
    for x in (36, 52, 68):
        p.line([(x, 100), (x, 124)], 2.5, "{wooddark}")
    p.line([(36, 100), (52, 124)], 2, "{wooddark}")
    p.line([(68, 100), (52, 124)], 2, "{wooddark}")
    p.line([(52, 62), (52, 100)], 2.5, "{wooddark}")
    p.line([(40, 84), (64, 84)], 2.5, "{wooddark}")
    p.line([(111, 78), (111, 100)], 2.5, "{wooddark}")
    for (x, y, w, h) in ((44, 69, 16, 11), (103, 86, 16, 10), (30, 106, 12, 12), (60, 106, 12, 12),
                         (100, 130, 12, 12), (118, 130, 12, 12), (30, 132, 12, 12)):
        win(p, x, y, w, h)
    entrance(p, 76, 128, 15, 28, "{wooddark}")
    p.flag(pk[0], pk[1] + 1)


def victorian(p):
    # Tall, painted, a round turret with a cone, a porch with fretwork, a bay window.
    box(p, 44, 138, 86, 160, 26, "{lilac}", "{lilacdark}")
    gable_side(p, 44, 138, 86, 26, 18, over=4)
    pk = gable_front(p, 92, 134, 86, 12, 36, over=3, face="{lilac}")
    p.ell(113, 70, 5, 5, "{skylight}", 2)
    # turret on the left
    p.rect(16, 66, 34, 94, "{lilac}", 3)
    p.rect(40, 68, 9, 90, "{lilacdark}", 0)
    p.rect(16, 66, 34, 94, "none", 3)
    p.poly([(11, 68), (33, 28), (55, 68)], p.R, 3)
    p.poly([(33, 28), (55, 68), (42, 68)], p.RD, 0)
    p.line([(11, 68), (33, 28), (55, 68)], 3)
    p.ell(33, 68, 22, 4, p.RD, 2)
    p.line([(33, 28), (33, 22)], 2)
    p.ell(33, 21, 2.5, 2.5, "{gold}", 1.5)
    # turret windows, then the upper floor's
    for (x, y, w, h) in ((26, 78, 12, 18), (26, 104, 12, 18), (56, 94, 11, 16), (76, 94, 11, 16), (100, 94, 11, 16),
                         (120, 94, 11, 16)):
        arch_win(p, x, y, w, h)
    # porch across the front
    p.poly([(40, 128), (142, 128), (138, 120), (44, 120)], p.RD, 2)
    p.line([(44, 131), (138, 131)], 2, "{white}")
    columns(p, [50, 76, 108, 134], 129, 160, w=3.5)
    win(p, 56, 138, 12, 14)
    win(p, 112, 138, 12, 14)
    entrance(p, 84, 134, 15, 26, "{wooddark}")
    p.flag(pk[0], pk[1] + 1)


def mansion(p):
    # The largest home: a three-storey centre with a pediment and columns,
    # two wings, chimneys, hedges and a fountain.
    # wings
    box(p, 10, 48, 86, 154, 24, "{cream}", "{sand}")
    box(p, 112, 146, 86, 154, 24, "{cream}", "{sand}")
    hip(p, 10, 48, 86, 24, 14, 10, over=3)
    hip(p, 112, 146, 86, 24, 14, 10, over=3)
    chimney(p, 22, 64, 7, 14, "{brick}")
    chimney(p, 120, 64, 7, 14, "{brick}")
    for x in (16, 32):
        win(p, x, 96, 11, 14)
        win(p, x, 126, 11, 14)
    for x in (122, 134):
        win(p, x, 96, 9, 14)
        win(p, x, 126, 9, 14)
    # centre block
    box(p, 46, 114, 58, 154, 16)
    a, b, ry = hip(p, 46, 114, 58, 16, 20, 18, over=4)
    chimney(p, 60, 30, 7, 12, "{brick}")
    chimney(p, 94, 30, 7, 12, "{brick}")
    for x in (52, 64, 94, 104):
        win(p, x, 66, 8, 12)
        win(p, x, 92, 8, 12)
    # portico
    p.poly([(58, 90), (80, 74), (102, 90)], "{white}", 2.5)
    p.ell(80, 84, 4, 3, "{gold}", 1.5)
    p.rect(58, 90, 44, 4, "{white}", 2)
    columns(p, [62, 72, 88, 98], 94, 150, w=4)
    door(p, 74, 126, 12, 24, "{wooddark}", arch=True)
    win(p, 76, 102, 8, 14)
    steps(p, 58, 102, 150, 2)
    # hedges
    bush(p, 16, 155, 5)
    bush(p, 144, 155, 5)
    p.flag(139, 70)


def bank(p):
    # A stone temple: steps, six columns, a pediment with a gold coin.
    box(p, 18, 140, 84, 146, 22, "{mist}", "{grey}")
    ox, oy = 22 * DX, 22 * DY
    p.poly([(80, 52), (148, 86), (148 + ox, 86 - oy), (80 + ox, 52 - oy)], p.RD, 3)
    # pediment
    p.poly([(12, 86), (80, 52), (148, 86)], p.R, 3)
    p.poly([(26, 82), (80, 58), (134, 82)], "{mist}", 2)
    p.ell(80, 72, 8, 8, "{gold}", 2)
    p.add('<path d="M80 66.5 V77.5 M82.5 69 Q80 67 77.5 69 Q77.5 71.5 80 72 Q82.5 72.5 82.5 75 Q80 77 77.5 75" '
          'fill="none" stroke="{ink}" stroke-width="1.6" stroke-linecap="round"/>')
    p.rect(12, 86, 136, 6, "{white}", 2)
    columns(p, [28, 48, 68, 92, 112, 132], 94, 144, w=7)
    # great door
    door(p, 73, 116, 14, 28, "{wooddark}", knob=False)
    p.rect(73, 112, 14, 4, "{gold}", 1.5)
    steps(p, 16, 144, 145, 3)
    p.flag(80, 54)


def workshop(p):
    # A work shed with a saw-tooth roof, a big open door with a bench inside,
    # a hammer-and-wrench sign, crates and a barrel.
    box(p, 16, 134, 104, 154, 26, "{cream}", "{sand}")
    # saw-tooth roof: four teeth, glazing on the steep face
    ox, oy = 26 * DX, 26 * DY
    x = 16.0
    step = (134 - 16) / 4
    for i in range(4):
        a, b = x + i * step, x + (i + 1) * step
        p.poly([(a - 2, 106), (b + 2, 106), (b + ox / 2, 106 - oy / 2 - 2), (b + ox / 2, 84 - oy / 2)], p.R, 2.5)
        p.poly([(b + 2, 106), (b + ox / 2, 84 - oy / 2), (b + ox / 2, 106 - oy / 2 - 2)], "{skylight}", 2)
    p.poly([(134, 104), (134 + ox, 104 - oy), (134 + ox, 100 - oy)], p.RD, 2)
    # big door with a roll-up shutter half open
    p.rect(28, 116, 48, 38, "{wooddark}", 2.5)
    p.rect(28, 116, 48, 14, "{grey}", 2)
    for yy in (120, 124, 128):
        p.line([(29, yy), (75, yy)], 1)
    p.rect(36, 138, 30, 4, "{wood}", 1.5)
    p.line([(40, 142), (40, 154)], 2)
    p.line([(62, 142), (62, 154)], 2)
    # sign: hammer and wrench crossed
    p.rect(88, 110, 34, 22, "{gold}", 2, rx=3)
    p.line([(94, 127), (114, 115)], 3)
    p.rect(110, 112, 8, 5, "{greydark}", 1.5)
    p.line([(96, 114), (116, 128)], 3)
    p.ell(95, 113.5, 3, 3, "{greydark}", 1.5)
    win(p, 90, 138, 12, 10)
    win(p, 110, 138, 12, 10)
    # crates and barrel
    p.rect(136, 140, 12, 14, "{wood}", 2)
    p.line([(136, 140), (148, 154)], 1)
    p.rect(6, 142, 10, 12, "{wood}", 2)
    p.flag(134 + ox / 2, 84 - oy / 2)


def sawmill(p):
    # A tall timber mill with a water wheel, a smoke stack and a log pile.
    # stack at the back
    p.rect(104, 38, 12, 52, "{brick}", 2.5)
    p.rect(102, 35, 16, 5, "{greydark}", 2)
    p.ell(113, 29, 6, 4, "{mist}", 1.5)
    p.ell(122, 22, 4.5, 3.5, "{mist}", 1.5)
    box(p, 30, 120, 84, 150, 26, "{wood}", "{wooddark}")
    pk = gable_front(p, 30, 120, 84, 26, 36, over=5, face="{wood}")
    for x in range(36, 118, 8):
        p.line([(x, 86), (x, 150)], 1, "{wooddark}")
    # loft door and hoist
    p.rect(68, 60, 14, 16, "{wooddark}", 2)
    p.line([(75, 56), (75, 50), (90, 50)], 2)
    # big door with a log inside
    p.rect(56, 112, 38, 38, "{wooddark}", 2.5)
    p.ell(75, 134, 10, 10, "{sand}", 2)
    p.ell(75, 134, 5, 5, "{gold}", 1)
    # saw blade sign
    p.add('<circle cx="42" cy="100" r="8" fill="{mist}" stroke="{ink}" stroke-width="2" stroke-dasharray="3 1.5"/>')
    p.add('<circle cx="42" cy="100" r="2" fill="{ink}"/>')
    win(p, 102, 98, 12, 10)
    # water wheel on the left
    p.ell(22, 124, 18, 18, "{wood}", 3)
    p.ell(22, 124, 12, 12, "none", 2)
    for (dx, dy) in [(0, 1), (1, 0), (0.7, 0.7), (0.7, -0.7)]:
        p.line([(22 - 16 * dx, 124 - 16 * dy), (22 + 16 * dx, 124 + 16 * dy)], 2)
    p.ell(22, 124, 3, 3, "{greydark}", 1.5)
    p.poly([(6, 142), (40, 142), (38, 152), (8, 152)], "{sky}", 2)
    # log pile
    for (x, y) in [(122, 150), (134, 150), (146, 150), (128, 140), (140, 140)]:
        p.ell(x, y, 6, 6, "{sand}", 2)
        p.ell(x, y, 2, 2, "{wood}", 1)
    p.flag(pk[0], pk[1])


def post_office(p):
    # A small brick post office: a clock over the door, an envelope sign, a blue box.
    box(p, 34, 118, 100, 156, 22, "{brick}", "{brickdark}")
    flat_top(p, 32, 120, 100, 22, p.RD, 2)
    p.rect(30, 96, 92, 6, p.R, 2)
    # raised centre with a clock
    p.poly([(56, 97), (56, 84), (96, 84), (96, 97)], "{brick}", 2.5)
    p.poly([(52, 86), (76, 72), (100, 86)], p.R, 2.5)
    p.ell(76, 91, 5.5, 5.5, "{white}", 2)
    p.line([(76, 91), (76, 87.5)], 1.5)
    p.line([(76, 91), (79, 91)], 1.5)
    # envelope sign
    p.rect(62, 106, 28, 16, "{white}", 2)
    p.line([(62, 106), (76, 116), (90, 106)], 2)
    door(p, 68, 128, 16, 28, "{wood}", arch=True)
    win(p, 40, 108, 14, 16)
    win(p, 98, 108, 14, 16)
    win(p, 40, 132, 14, 16)
    win(p, 98, 132, 14, 16)
    # mail box
    p.rect(124, 138, 11, 15, "{blue}", 2, rx=4)
    p.rect(126, 142, 7, 2, "{ink}", 0)
    p.rect(127, 153, 5, 5, "{navy}", 1.5)
    p.flag(76, 73)


def library(p):
    # Wide and low: tall arched windows all along, a central entrance with a
    # small dome, steps and a sign shaped like an open book.
    box(p, 10, 142, 110, 152, 18, "{sand}", "{wooddark}")
    flat_top(p, 8, 144, 110, 18, p.RD, 2)
    p.rect(6, 106, 140, 6, p.R, 2)
    for x in (16, 32, 48, 100, 116):
        arch_win(p, x, 118, 10, 24)
    # centre block with a dome
    box(p, 62, 98, 98, 152, 14, "{cream}", "{sand}")
    p.path("M62 98 Q62 72 80 72 Q98 72 98 98 Z", p.R, 2.5)
    p.path("M80 72 Q92 74 96 96", "none", 1.5)
    p.rect(77, 64, 6, 8, "{gold}", 1.5)
    p.rect(60, 96, 40, 5, "{white}", 2)
    # book sign
    p.path("M66 104 Q73 101 80 104 Q87 101 94 104 V116 Q87 113 80 116 Q73 113 66 116 Z", "{white}", 2)
    p.line([(80, 104), (80, 116)], 1.5)
    door(p, 72, 122, 16, 28, "{wooddark}", knob=False, arch=True)
    p.line([(80, 124), (80, 150)], 1.5)
    steps(p, 62, 98, 151, 2)
    tree(p, 150, 156, 6)
    p.flag(80, 64)


def fire_station(p):
    # Red walls, two big engine doors (one open, the engine showing),
    # a tall hose tower with a bell.
    # hose tower at the back left, a pyramid roof over the bell
    box(p, 14, 42, 44, 150, 18, "{red}", "{roofdark}")
    ox, oy = 18 * DX, 18 * DY
    apex = (28 + ox / 2, 22)
    p.poly([(42, 44), (42 + ox, 44 - oy), apex], p.RD, 2.5)
    p.poly([(10, 46), (46, 46), apex], p.R, 2.5)
    p.rect(20, 50, 16, 12, "{ink}", 2)
    p.path("M23 61 Q23 53 28 53 Q33 53 33 61 Z", "{gold}", 1.5)
    win(p, 22, 70, 12, 12)
    win(p, 22, 90, 12, 12)
    # main hall
    box(p, 36, 144, 92, 154, 24, "{red}", "{roofdark}")
    flat_top(p, 34, 146, 92, 24, p.RD, 2)
    p.rect(32, 88, 116, 6, p.R, 2)
    p.rect(64, 98, 52, 10, p.R, 2)
    p.line([(70, 103), (110, 103)], 2, "{white}")
    # doors
    p.rect(44, 114, 42, 40, "{ink}", 2.5)
    # the engine inside the open door
    p.rect(48, 128, 36, 22, "{red}", 2)
    p.rect(52, 122, 16, 8, "{skylight}", 1.5)
    p.line([(70, 126), (84, 122)], 2, "{white}")
    p.ell(56, 150, 4, 4, "{ink}", 1)
    p.ell(76, 150, 4, 4, "{ink}", 1)
    p.rect(94, 114, 42, 40, "{white}", 2.5)
    for yy in (123, 132, 141):
        p.line([(95, yy), (135, yy)], 1.5)
    for x in (104, 115, 126):
        win(p, x - 4, 117, 8, 4, bars=False)
    # helmet badge
    p.ell(140, 104, 5, 5, "{gold}", 1.5)
    p.flag(124, 92 - 12 * DY)


def museum(p):
    # A domed hall with columns and banners: the dome is its mark.
    box(p, 14, 146, 104, 158, 20, "{mist}", "{grey}")
    flat_top(p, 12, 148, 104, 20, p.RD, 2)
    # drum and dome
    p.rect(50, 74, 60, 26, "{mist}", 2.5)
    for x in (56, 68, 80, 92, 104):
        p.line([(x, 77), (x, 98)], 2, "{grey}")
    p.path("M44 76 Q44 40 80 40 Q116 40 116 76 Z", p.R, 3)
    p.path("M80 40 Q104 44 110 74", "none", 2)
    p.path("M80 40 Q62 44 56 74", "none", 1.5)
    p.rect(76, 30, 8, 10, "{gold}", 2)
    p.ell(80, 28, 3, 3, "{gold}", 1.5)
    p.rect(40, 74, 80, 5, "{white}", 2)
    p.rect(10, 100, 140, 6, "{white}", 2)
    columns(p, [22, 36, 50, 110, 124, 138], 108, 154, w=6)
    # banners
    for x, c in ((60, "{purple}"), (92, "{orange}")):
        p.poly([(x, 110), (x + 8, 110), (x + 8, 132), (x + 4, 128), (x, 132)], c, 1.5)
    door(p, 70, 124, 20, 30, "{wooddark}", knob=False, arch=True)
    steps(p, 12, 148, 155, 2)
    p.flag(136, 97)


def ice_rink(p):
    # An arena under a barrel-vault roof, a snowflake on the end wall,
    # and an outdoor rink in front.
    d = 40
    ox, oy = d * DX, d * DY
    # walls
    box(p, 20, 126, 112, 144, d, "{white}", "{mist}")
    # barrel vault: the roof runs back from the arched end wall
    cx, base, a, b = 73.0, 112.0, 53.0, 46.0
    arc = lambda t, sx=0.0, sy=0.0: (cx + a * math.cos(t) + sx, base - b * math.sin(t) + sy)
    ts = math.pi - math.atan(b * ox / (a * oy))
    k = 24
    outline = [arc(math.pi - (math.pi - ts) * i / k) for i in range(k + 1)]
    outline += [arc(ts * (1 - i / k), ox, -oy) for i in range(k + 1)]
    outline.append((cx + a, base))
    p.poly(outline, p.RD, 3)
    for i in range(1, 5):
        t = ts * i / 5
        p.line([arc(t), arc(t, ox, -oy)], 1.5)
    face = [arc(math.pi * i / k) for i in range(k + 1)]
    p.poly(face, "{skylight}", 3)
    for x in (40, 56, 73, 90, 106):
        p.line([(x, base), (x, base - b * math.sqrt(max(0.0, 1 - ((x - cx) / a) ** 2)) + 1)], 1.5)
    p.rect(16, 110, 114, 6, p.R, 2)
    # snowflake
    cx, cy = 73, 98
    for ang in ((1, 0), (0.5, 0.87), (-0.5, 0.87)):
        p.line([(cx - 9 * ang[0], cy - 9 * ang[1]), (cx + 9 * ang[0], cy + 9 * ang[1])], 2.5, "{blue}")
    door(p, 58, 124, 30, 20, "{skylight}", knob=False)
    p.line([(73, 124), (73, 144)], 2)
    # outdoor rink with a skater's trace
    p.add('<rect x="14" y="146" width="120" height="18" rx="9" fill="{skylight}" stroke="{ink}" stroke-width="3"/>')
    p.rect(18, 149, 112, 12, "none", 1.5, rx=6)
    p.path("M36 157 Q56 150 74 156 Q92 162 112 154", "none", 1.5)
    p.flag(73 + ox, 112 - oy - 46)


def surf_shop(p):
    # A beach shack on stilts: a striped awning, surfboards along the front, a palm.
    p.poly([(8, 160), (150, 160), (150, 150), (8, 150)], "{sand}", 2)
    # stilts and deck
    for x in (30, 60, 90, 120):
        p.rect(x - 2, 136, 4, 20, "{wood}", 1.5)
    p.rect(22, 132, 108, 6, "{wood}", 2)
    box(p, 30, 122, 86, 132, 24, "{white}", "{mist}")
    # thatched roof
    rx0, rx1, ry = gable_side(p, 30, 122, 86, 24, 20, over=8, front="{gold}", end="{sand}")
    for x in range(26, 128, 8):
        p.line([(x, 88), (x + 5, ry + 4)], 1.5, "{golddark}")
    p.line([(20, 88), (130, 88)], 3, p.R)
    # awning stripes in the owner colour
    for i in range(7):
        x = 40 + i * 10
        p.poly([(x, 96), (x + 10, 96), (x + 12, 106), (x + 2, 106)], p.R if i % 2 == 0 else "{white}", 1.5)
    win(p, 46, 110, 20, 12, "{skylight}")
    door(p, 84, 108, 14, 24, "{wood}")
    # surfboards against the front
    for x, c in ((36, "{red}"), (104, "{green}"), (114, "{purple}"), (124, "{orange}")):
        p.add('<ellipse cx="%d" cy="136" rx="4.5" ry="19" fill="%s" stroke="{ink}" stroke-width="2"/>' % (x, c))
        p.line([(x, 120), (x, 152)], 1, "{white}")
    # palm tree on the left
    p.add('<path d="M16 156 Q10 124 20 98" fill="none" stroke="{ink}" stroke-width="6" stroke-linecap="round"/>')
    p.add('<path d="M16 156 Q10 124 20 98" fill="none" stroke="{wood}" stroke-width="3" stroke-linecap="round"/>')
    for ang in (-150, -110, -60, -20, 20):
        p.add('<ellipse cx="20" cy="98" rx="14" ry="4" transform="rotate(%d 20 98) translate(12 0)" '
              'fill="{grassdark}" stroke="{ink}" stroke-width="1.5"/>' % ang)
    p.add('<circle cx="20" cy="99" r="2.5" fill="{wood}" stroke="{ink}" stroke-width="1"/>')
    p.flag(rx1 - 4, ry)


def cinema(p):
    # Art deco front with a tall blade sign lit by bulbs, a marquee with lights,
    # posters beside the doors.
    box(p, 20, 136, 68, 158, 24, "{navy}", "{ink}")
    flat_top(p, 18, 138, 68, 24, p.RD, 2)
    # stepped crown
    p.poly([(46, 68), (46, 60), (58, 60), (58, 52), (102, 52), (102, 60), (114, 60), (114, 68)], "{navy}", 2.5)
    p.rect(58, 52, 44, 4, p.R, 1.5)
    # vertical fins
    for x in (30, 40, 120, 128):
        p.line([(x, 72), (x, 116)], 2, "{blue}")
    # blade sign
    p.rect(70, 30, 20, 68, p.R, 3, rx=4)
    for y in range(38, 94, 9):
        p.add('<circle cx="80" cy="%d" r="3" fill="{gold}" stroke="{ink}" stroke-width="1"/>' % y)
    p.poly([(80, 17), (83, 24), (90, 24), (84.5, 28), (87, 35), (80, 31), (73, 35), (75.5, 28), (70, 24), (77, 24)],
           "{gold}", 1.5)
    # marquee
    p.poly([(16, 116), (144, 116), (138, 100), (22, 100)], "{white}", 2.5)
    p.rect(16, 116, 128, 8, p.R, 2)
    for x in range(22, 142, 8):
        p.add('<circle cx="%d" cy="120" r="1.8" fill="{gold}"/>' % x)
    for x in range(30, 136, 10):
        p.line([(x, 105), (x + 5, 105)], 2)
    for x in range(34, 130, 12):
        p.line([(x, 110), (x + 6, 110)], 2)
    # posters and doors
    p.rect(26, 130, 16, 22, "{gold}", 2)
    p.poly([(30, 148), (34, 136), (38, 148)], "{orange}", 1)
    p.rect(118, 130, 16, 22, "{gold}", 2)
    p.ell(126, 140, 4, 4, "{purple}", 1)
    door(p, 50, 128, 28, 30, "{skylight}", knob=False)
    door(p, 82, 128, 28, 30, "{skylight}", knob=False)
    p.line([(64, 128), (64, 158)], 1.5)
    p.line([(96, 128), (96, 158)], 1.5)
    p.rect(68, 156, 24, 3, "{red}", 1)
    p.flag(100, 52)


def marina(p):
    # A harbour: water, a pier with moored sail boats, a lighthouse and a small office.
    # water basin
    p.path("M8 118 Q80 108 152 118 L152 150 Q80 158 8 150 Z", "{sky}", 3)
    for (x, y) in ((20, 140), (60, 146), (100, 144), (132, 132)):
        p.path("M%d %d q4 -3 8 0 q4 3 8 0" % (x, y), "none", 1.5)
    # pier
    p.poly([(50, 124), (118, 124), (124, 118), (56, 118)], "{wood}", 2)
    for x in (58, 74, 90, 106):
        p.rect(x - 1.5, 124, 3, 12, "{wooddark}", 1)
    # office on the pier
    box(p, 84, 114, 104, 122, 10, "{white}", "{mist}")
    gable_side(p, 84, 114, 104, 10, 8, over=3)
    win(p, 88, 108, 8, 8, bars=False)
    door(p, 102, 110, 7, 12, "{wood}", knob=False)
    # lighthouse on the right
    p.poly([(126, 134), (132, 56), (144, 56), (150, 134)], "{white}", 3)
    p.poly([(129, 106), (147, 106), (148.2, 118), (127.8, 118)], "{red}", 2)
    p.poly([(130.8, 82), (145.2, 82), (146.2, 94), (129.8, 94)], "{red}", 2)
    p.rect(129, 44, 18, 12, "{gold}", 2.5)
    p.poly([(126, 46), (138, 32), (150, 46)], p.R, 2.5)
    p.rect(126, 56, 24, 4, "{ink}", 1)
    p.rect(134, 122, 8, 12, "{wood}", 1.5)
    # sail boats
    for (x, y, s, sail) in ((30, 134, 1.0, "{white}"), (64, 140, 0.8, p.R)):
        p.path("M%s %s H%s L%s %s H%s Z" % (n(x - 18 * s), n(y), n(x + 18 * s), n(x + 13 * s), n(y + 8 * s),
                                          n(x - 13 * s)), "{white}", 2)
        p.line([(x, y), (x, y - 46 * s)], 2)
        p.poly([(x + 2, y - 44 * s), (x + 2, y - 4), (x + 18 * s, y - 4)], sail, 2)
        p.poly([(x - 2, y - 36 * s), (x - 2, y - 4), (x - 13 * s, y - 4)], "{white}", 2)
        p.line([(x - 18 * s, y + 2), (x + 18 * s, y + 2)], 2, "{blue}")
    p.flag(138, 33)


def cost_mart(p):
    # A big-box store: wide and flat, a long sign band with a cart on it,
    # glass doors, carts and a parking lot.
    p.poly([(8, 164), (140, 164), (150, 152), (18, 152)], "{road}", 2)
    for x in (30, 54, 78, 102, 126):
        p.line([(x, 162), (x + 8, 154)], 1.5, "{white}")
    box(p, 12, 140, 94, 150, 24, "{cream}", "{sand}")
    flat_top(p, 10, 142, 94, 24, "{grey}", 2)
    # roof units
    p.rect(34, 76, 12, 8, "{mist}", 1.5)
    p.rect(104, 78, 14, 8, "{mist}", 1.5)
    # sign band
    p.rect(8, 92, 136, 20, p.R, 3)
    p.rect(48, 86, 56, 30, "{gold}", 3, rx=4)
    # cart on the sign
    p.line([(58, 94), (62, 94), (66, 106), (90, 106), (94, 97), (64, 97)], 2.5)
    p.add('<circle cx="69" cy="110" r="2.5" fill="{ink}"/>')
    p.add('<circle cx="87" cy="110" r="2.5" fill="{ink}"/>')
    for x in (16, 28, 116, 128):
        p.line([(x, 98), (x + 6, 98)], 3, "{white}")
        p.line([(x, 104), (x + 4, 104)], 3, "{white}")
    # glass front
    for x in (18, 38, 102, 122):
        win(p, x, 122, 16, 16, bars=False)
    p.rect(58, 120, 44, 30, "{skylight}", 2.5)
    p.line([(80, 120), (80, 150)], 2)
    p.rect(56, 116, 48, 5, "{white}", 2)
    # carts outside
    for x in (108, 121):
        p.poly([(x, 146), (x + 11, 146), (x + 9, 153), (x + 2, 153)], "{mist}", 1.5)
        p.line([(x - 3, 144), (x, 146)], 1.5)
        p.add('<circle cx="%s" cy="155.5" r="1.6" fill="{ink}"/>' % n(x + 3))
        p.add('<circle cx="%s" cy="155.5" r="1.6" fill="{ink}"/>' % n(x + 8))
    p.flag(124, 78)


# ---- the sets made from the models: highlights, upgrade glow, construction, demolition ----

def measure(lines):
    """Box (x0, x1, y0, y1) of the opaque pixels of a drawing, rendered by rsvg-convert."""
    doc = re.sub(r"\{[a-z]+\}", "#000000", document("measure", lines))
    with tempfile.TemporaryDirectory() as tmp:
        src, png = os.path.join(tmp, "m.svg"), os.path.join(tmp, "m.png")
        with open(src, "w") as f:
            f.write(doc)
        subprocess.run(["rsvg-convert", "-o", png, src], check=True)
        w, h, rows = read_png(png)
    x0, x1, y0, y1 = w, -1, h, -1
    for y, r in enumerate(rows):
        for x in range(w):
            if r[x * 4 + 3] > 40:
                x0, x1, y0, y1 = min(x0, x), max(x1, x), min(y0, y), max(y1, y)
    return (x0, x1, y0, y1)


def read_png(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        ln, = struct.unpack(">I", data[pos:pos + 4])
        typ, chunk = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + ln]
        pos += 12 + ln
        if typ == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", chunk[:10])
            if depth != 8 or colour != 6:
                raise ValueError("%s: expected 8-bit RGBA" % path)
        elif typ == b"IDAT":
            idat += chunk
    raw, stride, bpp = zlib.decompress(idat), w * 4, 4
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pp = a + b - c
                pa, pb, pc = abs(pp - a), abs(pp - b), abs(pp - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def ring_filter(fid, radius, colour, edge=None):
    """A band of the colour around the drawing's outline, the drawing itself left out."""
    f = ['<filter id="%s" x="-20%%" y="-20%%" width="140%%" height="140%%" color-interpolation-filters="sRGB">' % fid,
         '<feMorphology in="SourceAlpha" operator="dilate" radius="%s" result="grown"/>' % n(radius),
         '<feFlood flood-color="%s" result="paint"/>' % colour,
         '<feComposite in="paint" in2="grown" operator="in" result="band"/>']
    if edge:
        f += ['<feMorphology in="SourceAlpha" operator="dilate" radius="%s" result="outer"/>' % n(radius + 1.5),
              '<feFlood flood-color="%s" result="ink"/>' % edge,
              '<feComposite in="ink" in2="outer" operator="in" result="rim"/>',
              '<feMerge result="band2"><feMergeNode in="rim"/><feMergeNode in="band"/></feMerge>',
              '<feComposite in="band2" in2="SourceAlpha" operator="out"/>']
    else:
        f += ['<feComposite in="band" in2="SourceAlpha" operator="out"/>']
    f.append("</filter>")
    return f


def highlight(lines, radius, colour, edge, opacity, comment):
    defs = ring_filter("ring", radius, colour, edge)
    return document(comment, ['<g filter="url(#ring)" opacity="%s">' % n(opacity)] + lines + ["</g>"], defs)


def sparkle(x, y, r, fill="{white}"):
    k = r * 0.3
    return ('<path d="M%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s Z" fill="%s" stroke="{ink}" '
            'stroke-width="1.5" stroke-linejoin="round"/>'
            % (n(x), n(y - r), n(x + k), n(y - k), n(x + r), n(y), n(x + k), n(y + k), n(x), n(y + r), n(x - k),
               n(y + k), n(x - r), n(y), n(x - k), n(y - k), fill))


def upgrade_glow(lines, box, title):
    """The player's house in a gold glow with sparkles, faded in over the house after an upgrade."""
    defs = ['<filter id="glow" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">',
            '<feMorphology in="SourceAlpha" operator="dilate" radius="4" result="grown"/>',
            '<feGaussianBlur in="grown" stdDeviation="3" result="soft"/>',
            '<feFlood flood-color="{gold}" result="paint"/>',
            '<feComposite in="paint" in2="soft" operator="in" result="halo"/>',
            '<feFlood flood-color="{white}" flood-opacity="0.2" result="wash"/>',
            '<feComposite in="wash" in2="SourceAlpha" operator="in" result="tint"/>',
            '<feMerge><feMergeNode in="halo"/><feMergeNode in="SourceGraphic"/><feMergeNode in="tint"/></feMerge>',
            "</filter>"]
    x0, x1, y0, y1 = box
    spark = [sparkle(x0 + 4, y0 + 14, 6), sparkle(x1 - 6, y0 + 8, 7, "{gold}"),
             sparkle((x0 + x1) / 2 - 10, y0 - 2, 5), sparkle(x1 - 2, (y0 + y1) / 2 + 6, 5),
             sparkle(x0 + 2, y1 - 18, 5, "{gold}")]
    return document("%s, upgraded: the player's house in a glow" % title,
                    ['<g filter="url(#glow)">'] + lines + ["</g>"] + spark, defs)


def ground(x0, x1, y):
    """The bare lot under a building site: a flat parallelogram of sand."""
    return '<polygon points="%s" fill="{sand}" stroke="{ink}" stroke-width="2" stroke-linejoin="round"/>' % pts(
        [(x0, y), (x1 - 10, y), (x1, y - 10), (x0 + 10, y - 10)])


def scaffold(x0, x1, y, yb):
    """Poles, a plank and braces along the line the walls have reached."""
    out = []
    poles = [x0 + 2 + i * (x1 - x0 - 4) / 4 for i in range(5)]
    top = y - 10
    for i, x in enumerate(poles):
        out.append('<path d="M%s %s V%s" stroke="{ink}" stroke-width="4" stroke-linecap="round"/>' % (n(x), n(top),
                                                                                                       n(yb)))
        out.append('<path d="M%s %s V%s" stroke="{greydark}" stroke-width="2" stroke-linecap="round"/>'
                   % (n(x), n(top), n(yb)))
        if i < 4 and yb - y > 12:
            out.append('<path d="M%s %s L%s %s" stroke="{greydark}" stroke-width="1.5"/>'
                       % (n(x), n(yb - 2), n(poles[i + 1]), n(y + 4)))
    out.append('<rect x="%s" y="%s" width="%s" height="5" fill="{wood}" stroke="{ink}" stroke-width="2"/>'
               % (n(x0 - 3), n(y - 2), n(x1 - x0 + 6)))
    return out


def construction(lines, box, stage, stages, title):
    """Stage of a building site: the finished building as a pale plan, filled from the ground up."""
    x0, x1, y0, y1 = box
    f = stage / float(stages - 1)
    yr = y1 - (y1 - y0 + 4) * f
    defs = ['<filter id="plan" x="-10%" y="-10%" width="120%" height="120%" color-interpolation-filters="sRGB">',
            '<feMorphology in="SourceAlpha" operator="dilate" radius="1.5" result="grown"/>',
            '<feFlood flood-color="{blue}" result="line"/>',
            '<feComposite in="line" in2="grown" operator="in" result="edge"/>',
            '<feFlood flood-color="{skylight}" flood-opacity="0.55" result="pale"/>',
            '<feComposite in="pale" in2="SourceAlpha" operator="in" result="fill"/>',
            '<feComposite in="edge" in2="SourceAlpha" operator="out" result="rim"/>',
            '<feMerge><feMergeNode in="fill"/><feMergeNode in="rim"/></feMerge>',
            "</filter>",
            '<clipPath id="built"><rect x="0" y="%s" width="%d" height="%s"/></clipPath>' % (n(yr), W, n(H - yr))]
    out = [ground(x0 - 4, x1 + 4, y1 + 2)]
    if stage < stages - 1:
        out += ['<g filter="url(#plan)">'] + lines + ["</g>"]
    if stage > 0:
        out += ['<g clip-path="url(#built)">'] + lines + ["</g>"]
    if 0 < stage < stages - 1:
        out += scaffold(x0 + 6, x1 - 6, yr, y1)
    if stage == 0:
        # stakes at the corners of the plan
        for x in (x0, x1):
            out.append('<rect x="%s" y="%s" width="3" height="10" fill="{wood}" stroke="{ink}" stroke-width="1.5"/>'
                       % (n(x - 1.5), n(y1 - 8)))
    return document("%s, building site, stage %d of %d" % (title, stage + 1, stages), out, defs)


def jagged_clip(x0, x1, y, seed):
    """A broken top edge at y: the part of the picture below it."""
    pts_ = [(0, H), (0, y)]
    k = 0
    x = 0.0
    while x < W:
        k += 1
        up = ((k * 7 + seed * 3) % 5) * 3
        pts_.append((x, y - up))
        x += 9
    pts_ += [(W, y), (W, H)]
    return '<clipPath id="left"><polygon points="%s"/></clipPath>' % pts(pts_)


def dust(cx, cy, r, opacity):
    out = []
    for dx, dy, k in ((-1.2, 0.1, 0.8), (-0.4, -0.5, 1.0), (0.5, -0.3, 0.9), (1.2, 0.2, 0.7), (0, 0.3, 1.1)):
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="{mist}" stroke="{grey}" stroke-width="1.5" '
                   'opacity="%s"/>' % (n(cx + dx * r), n(cy + dy * r * 0.6), n(r * k), n(r * k * 0.75), n(opacity)))
    return out


def rubble(cx, y, size):
    """A heap of broken walls, boards and bricks standing on y, size 0..1."""
    out = []
    w, h = 70 * size + 14, 34 * size + 5
    out.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Z" fill="{greydark}" stroke="{ink}" stroke-width="2.5" '
               'stroke-linejoin="round"/>' % (n(cx - w / 2), n(y), n(cx - w / 4), n(y - h * 1.1), n(cx), n(y - h),
                                              n(cx + w / 3), n(y - h * 1.2), n(cx + w / 2), n(y)))
    out.append('<path d="M%s %s Q%s %s %s %s Z" fill="{grey}" stroke="{ink}" stroke-width="2" '
               'stroke-linejoin="round"/>' % (n(cx - w / 3), n(y), n(cx - w / 8), n(y - h * 0.8), n(cx + w / 5),
                                              n(y)))
    if size > 0.15:
        for (dx, dy, a) in ((-0.3, 0.55, -20), (0.2, 0.7, 25), (0.05, 0.4, -8)):
            out.append('<rect x="%s" y="%s" width="%s" height="5" transform="rotate(%d %s %s)" fill="{wood}" '
                       'stroke="{ink}" stroke-width="1.5"/>' % (n(cx + dx * w - w * 0.2), n(y - dy * h), n(w * 0.4),
                                                                a, n(cx + dx * w), n(y - dy * h)))
    for (dx, dy) in ((-0.38, 0.15), (0.3, 0.2), (0.12, 0.5), (-0.1, 0.75), (0.42, 0.05)):
        if dy * h < h:
            out.append('<rect x="%s" y="%s" width="8" height="5" fill="{brick}" stroke="{ink}" stroke-width="1.5"/>'
                       % (n(cx + dx * w - 4), n(y - dy * h - 5)))
    return out


DEMOLISH_FRAMES = 9        # frames of the houses' and the bank's sets; 3.. are the same heap for every type
OWN_DEMOLISH_FRAMES = 3    # frames of the other buildings' own sets; they go on in the bank's set


def demolition(lines, box, frame, title):
    x0, x1, y0, y1 = box
    cx, g = (x0 + x1) / 2, y1
    out, defs = [], []
    if frame < OWN_DEMOLISH_FRAMES:
        # the building broken down to part of its height, in dust
        left = (0.62, 0.4, 0.22)[frame]
        yb = y1 - (y1 - y0) * left
        defs.append(jagged_clip(x0, x1, yb, frame))
        out.append(ground(x0 - 4, x1 + 4, g + 2))
        out += ['<g clip-path="url(#left)">'] + lines + ["</g>"]
        out += rubble(cx, g + 1, 0.5 + 0.2 * frame)
        out += dust(cx - 20, yb, 14, 0.9)
        out += dust(cx + 24, yb + 6, 12, 0.9)
        comment = "%s, demolition, frame %d: broken down" % (title, frame)
    else:
        k = frame - OWN_DEMOLISH_FRAMES
        last = DEMOLISH_FRAMES - OWN_DEMOLISH_FRAMES - 1
        size = 1.0 - k / float(last)
        out.append(ground(30, 130, 158))
        if k < last:
            out += rubble(80, 156, max(0.1, size))
        else:
            for (x, y) in ((52, 152), (88, 154), (104, 150)):
                out.append('<circle cx="%d" cy="%d" r="2" fill="{greydark}"/>' % (x, y))
        if k < 2:
            out += dust(80, 156 - 30 * size, 16 - 4 * k, 0.8 - 0.3 * k)
        comment = "demolition, frame %d: the heap carried away (every building's)" % frame
    return document(comment, out, defs)


# title, drawing, fit (scale, shift) into the cleaned box, ground shadow (centre x, y, radii)
TYPES = [
    ("empty plot", lot, (1.0,), (80, 152, 48, 8)),
    ("rambler", rambler, (1.0,), (82, 154, 46, 6)),
    ("cottage", cottage, (1.0,), (82, 156, 52, 7)),
    ("bungalow", bungalow, (1.0,), (84, 150, 60, 8)),
    ("tudor", tudor, (1.0,), (82, 158, 64, 8)),
    ("victorian", victorian, (0.97, -1), (84, 162, 66, 8)),
    ("mansion", mansion, (0.93, -3), (80, 158, 72, 9)),
    ("bank", bank, (0.94, -2), (80, 156, 66, 8)),
    ("workshop", workshop, (0.94,), (82, 156, 66, 8)),
    ("sawmill", sawmill, (0.94, 3), (80, 154, 70, 8)),
    ("post office", post_office, (1.0,), (80, 158, 48, 7)),
    ("library", library, (0.94, -1), (80, 156, 70, 7)),
    ("fire station", fire_station, (0.95, -3), (80, 156, 68, 8)),
    ("museum", museum, (0.94,), (80, 160, 70, 8)),
    ("ice rink", ice_rink, (1.0,), (80, 160, 72, 8)),
    ("surf shop", surf_shop, (0.93, 5), (80, 158, 70, 8)),
    ("cinema", cinema, (1.0,), (80, 160, 66, 8)),
    ("marina", marina, (0.95,), (80, 152, 72, 6)),
    ("cost-mart", cost_mart, (0.95,), (80, 152, 72, 7)),
]


BAR_W, BAR_H, BAR_GRASS = 104, 88, 66


def bar_frames(pics, t):
    """The bar's pictures of type t: both owners' map models, one size, standing on the frame's grass."""
    x0, x1, y0, y1 = measure(pics[1].body(shadow=False))
    sc = min((BAR_W - 12) / (x1 - x0 + 1), (BAR_H - 10) / (y1 - y0 + 1))
    tx = BAR_W / 2 - sc * (x0 + x1 + 1) / 2
    ty = BAR_H - 5 - sc * (y1 + 1)
    out = []
    for owner, p in enumerate(pics):
        name = "GAME_BAR_HOUSES_MODELS_HOUSE%d" % t
        out.append("\n".join([
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            % (BAR_W, BAR_H, BAR_W, BAR_H),
            "<!-- %s frame %d: the map model in the picture frame -->" % (name, owner),
            '<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{skylight}"/>'
            '<stop offset="1" stop-color="{sky}"/></linearGradient></defs>',
            '<rect width="%d" height="%d" fill="url(#s)"/>' % (BAR_W, BAR_H),
            '<rect y="%d" width="%d" height="%d" fill="{grass}"/>' % (BAR_GRASS, BAR_W, BAR_H - BAR_GRASS),
            '<g transform="matrix(%.3f 0 0 %.3f %s %s)">' % (sc, sc, n(tx), n(ty))] + p.body() + ["</g>", "</svg>"])
                   + "\n")
    return out


CONSTRUCT_STAGES = 7
HOUSE_TYPES = range(1, 7)


# The road behind a lot ends this far down the picture: no building, pennant or
# selection ring reaches above it.
LOT_TOP = 76
RING = 5


def within_lot(draw, fit, shadow):
    """The fit, made smaller where the building would reach over the road behind its lot."""
    tops = []
    for owner in (0, 1):
        p = Pic(owner)
        p.fit(*fit)
        p.shadow(*shadow)
        draw(p)
        tops.append(measure(p.body(shadow=False))[2])
    s = fit[0]
    room = min((164.0 - LOT_TOP - RING) / (164 - tops[0]), (164.0 - LOT_TOP) / (164 - tops[1]))
    if room >= 1.0:
        return fit
    return (math.floor(s * room * 1000) / 1000,) + tuple(fit[1:])


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", newline="\n") as f:
        f.write(text)


def main(argv):
    out = argv[1] if len(argv) > 1 else OUT
    models = os.path.join(out, "MODELS", "NORMAL")
    for t, (title, draw, fit, shadow) in enumerate(TYPES):
        fit = within_lot(draw, fit, shadow)
        pics = []
        for owner in (0, 1):
            p = Pic(owner)
            p.fit(*fit)
            p.shadow(*shadow)
            draw(p)
            pics.append(p)
            write(os.path.join(models, "HOUSE%d" % t), "%d.svg" % owner, p.svg(title))
        for owner, text in enumerate(bar_frames(pics, t)):
            write(os.path.join(out, "..", "BAR", "HOUSES", "MODELS", "HOUSE%d" % t), "%d.svg" % owner, text)
        # The highlights follow the city's outline (no pennant).
        outline = pics[0].body(shadow=False)
        for frame, (radius, opacity) in enumerate(((3, 1.0), (4, 1.0), (5, 0.9), (4, 1.0))):
            write(os.path.join(out, "MOUSE", "SELECTED", "HOUSE%d" % t), "%d.svg" % frame,
                  highlight(outline, radius, "{gold}", "{ink}", opacity, "%s, selected, frame %d" % (title, frame)))
        for frame, opacity in enumerate((0.85, 0.6)):
            write(os.path.join(out, "MOUSE", "HOVER", "HOUSE%d" % t), "%d.svg" % frame,
                  highlight(outline, 3, "{gold}", None, opacity, "%s, under the pointer, frame %d" % (title, frame)))
        if t == 0:
            continue
        # Building sites and demolitions are the player's.
        own = pics[1].body(shadow=False, flag=False)
        box = measure(own)
        if t in HOUSE_TYPES:
            write(os.path.join(models, "HOUSE%d" % t, "UPGRADE"), "0.svg", upgrade_glow(pics[1].body(shadow=False), box,
                                                                                   title))
        for stage in range(CONSTRUCT_STAGES):
            write(os.path.join(models, "HOUSE%d" % t, "CONSTRUCT"), "%d.svg" % stage,
                  construction(own, box, stage, CONSTRUCT_STAGES, title))
        frames = DEMOLISH_FRAMES if t <= 7 else OWN_DEMOLISH_FRAMES
        for frame in range(frames):
            write(os.path.join(models, "HOUSE%d" % t, "DEMOLISH"), "%d.svg" % frame, demolition(own, box, frame, title))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
