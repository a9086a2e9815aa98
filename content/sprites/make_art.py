#!/usr/bin/env python3
"""Writes the game's flat vector art (the .svg files beside this script).

The SVG files are committed; run this again after changing a shape or a colour:
    python3 content/sprites/make_art.py            # every group
    python3 content/sprites/make_art.py skins      # only the named groups
Sizes are in pixels at 100 pixels per world unit: a board cell is 62 x 47.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BANDS = ["#fda203", "#51bf00", "#0084ff", "#a800e6", "#ea286d", "#ff5b1b"]
W, H = 62, 47  # one board cell


def mix(hex_color, other, t):
    a = [int(hex_color[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(other[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def light(c, t=0.35):
    return mix(c, "#ffffff", t)


def dark(c, t=0.3):
    return mix(c, "#000000", t)


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'{body}\n</svg>\n')


def write(name, text):
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(text)


def block_body(c, inset=1.5, r=8):
    x0, y0, x1, y1 = inset, inset, W - inset, H - inset
    return (f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" rx="{r}" fill="{dark(c, 0.25)}"/>'
            f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0 - 4}" rx="{r}" fill="{c}"/>'
            f'<rect x="{x0 + 5}" y="{y0 + 3}" width="{x1 - x0 - 10}" height="7" rx="3.5" fill="{light(c, 0.45)}" opacity="0.75"/>')


# Triangles: the right angle sits in the named corner (l/r = left/right, d/u = down/up).
def tri_points(kind, inset=2.5):
    l, r, t, b = inset, W - inset, inset, H - inset
    return {
        "ld": [(l, t), (l, b), (r, b)],
        "lu": [(l, b), (l, t), (r, t)],
        "rd": [(r, t), (r, b), (l, b)],
        "ru": [(r, b), (r, t), (l, t)],
        "tri": [(W / 2, 1.5), (W / 2 + 23, H - 3), (W / 2 - 23, H - 3)],
    }[kind]


def poly(points, fill, extra=""):
    p = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    return f'<polygon points="{p}" fill="{fill}" stroke="{fill}" stroke-width="3" stroke-linejoin="round"{extra}/>'


def tri_body(kind, c):
    pts = tri_points(kind)
    shadow = [(x, y + 1.5) for x, y in pts]
    cx = sum(x for x, _ in pts) / 3
    cy = sum(y for _, y in pts) / 3
    hi = [(cx + (x - cx) * 0.55, cy + (y - cy) * 0.55 - 2) for x, y in pts]
    return poly(shadow, dark(c, 0.25)) + poly(pts, c) + poly(hi, light(c, 0.3), ' opacity="0.55"')


def blocks():
    for i, c in enumerate(BANDS, 1):
        write(f"obj_brick_{i}", svg(W, H, block_body(c)))
        for k in ("ld", "lu", "rd", "ru", "tri"):
            write(f"obj_brick_{i}_{k}", svg(W, H, tri_body(k, c)))
    write("obj_brick_disable", svg(W, H, block_body("#8b93a7")))
    write("obj_brick_white", svg(W, H, f'<rect x="0" y="0" width="{W}" height="{H}" fill="#ffffff"/>'))
    glow = "#fff6a8"
    write("obj_brick_1_lightning", svg(W, H,
          f'<rect x="2" y="2" width="{W - 4}" height="{H - 4}" rx="8" fill="{glow}" fill-opacity="0.35" '
          f'stroke="{glow}" stroke-width="3"/>'))
    for k in ("ld", "lu", "rd", "ru", "tri"):
        p = " ".join(f"{x:.1f},{y:.1f}" for x, y in tri_points(k, 3.5))
        write(f"obj_brick_1_{k}_lightning", svg(W, H,
              f'<polygon points="{p}" fill="{glow}" fill-opacity="0.35" stroke="{glow}" stroke-width="3" '
              f'stroke-linejoin="round"/>'))
    # Damage overlays: the hit flash, the power-ball flash and the firecracker mark.
    write("obj_brick_flash", svg(W, H, f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 3}" rx="8" fill="#ffffff" opacity="0.6"/>'))
    write("obj_brick_flash_power", svg(W, H, f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 3}" rx="8" fill="#ffd23f" opacity="0.65"/>'))
    write("obj_brick_crack", svg(W, H,
          '<path d="M12 6 L22 18 L17 24 L28 34 M40 8 L36 19 L46 26 L42 40" fill="none" stroke="#2b2238" '
          'stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round" opacity="0.55"/>'))


def overlays():
    write("brick_ghost_on", svg(W, H,
          '<path d="M21 34 V21 a10 10 0 0 1 20 0 V34 l-3.3 -3 l-3.3 3 l-3.4 -3 l-3.3 3 l-3.3 -3 z" fill="#ffffff" opacity="0.9"/>'
          '<circle cx="27.5" cy="21" r="2" fill="#3a2d5c"/><circle cx="34.5" cy="21" r="2" fill="#3a2d5c"/>'))
    write("brick_ghost_off", svg(W, H,
          f'<rect x="3" y="3" width="{W - 6}" height="{H - 6}" rx="8" fill="none" stroke="#ffffff" '
          'stroke-width="2.5" stroke-dasharray="5 4" opacity="0.8"/>'
          '<path d="M21 34 V21 a10 10 0 0 1 20 0 V34 l-3.3 -3 l-3.3 3 l-3.4 -3 l-3.3 3 l-3.3 -3 z" fill="#ffffff" opacity="0.35"/>'))
    for n in range(3):
        chev = ""
        count = n + 1
        for k in range(count):
            y = 12 + k * 8 - (count - 1) * 4 + 4
            chev += f'<path d="M25 {y} L31 {y + 6} L37 {y}" fill="none" stroke="#ffffff" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>'
        write(f"brick_land_{n}", svg(W, H,
              f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 3}" rx="8" fill="#1b2440" opacity="0.35"/>' + chev))
    def links(colour, width):
        return "".join(
            f'<rect x="{x}" y="18.5" width="15" height="10" rx="5" fill="none" stroke="{colour}" stroke-width="{width}"/>'
            for x in (-1, 11, 23, 35, 47))
    write("brick_chain", svg(W, H,
          f'<g transform="rotate(-20 31 23.5)">{links("#3b3f55", 5.5)}{links("#e3e8f2", 3)}</g>'))
    write("brick_lock", svg(W, H,
          f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 3}" rx="8" fill="#2b3354" opacity="0.55"/>'
          '<path d="M24 21 V16 a7 7 0 0 1 14 0 V21" fill="none" stroke="#ffd54a" stroke-width="3.5"/>'
          '<rect x="20" y="20" width="22" height="17" rx="4" fill="#ffc21a"/>'
          '<circle cx="31" cy="27" r="2.6" fill="#7a4e00"/><rect x="30" y="28" width="2" height="5" fill="#7a4e00"/>'))
    write("brick_key", svg(W, H, block_body("#ffc21a") +
          '<circle cx="22" cy="23" r="7" fill="none" stroke="#7a4e00" stroke-width="3.5"/>'
          '<path d="M29 23 H44 M39 23 V29 M44 23 V28" fill="none" stroke="#7a4e00" stroke-width="3.5" stroke-linecap="round"/>'))
    write("brick_metal", svg(W, H,
          f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 3}" rx="8" fill="#9aa4b8"/>'
          f'<rect x="1.5" y="1.5" width="{W - 3}" height="{H - 7}" rx="8" fill="#c3cad8"/>'
          '<path d="M10 12 H52 M10 22 H52 M10 32 H52" stroke="#aab3c5" stroke-width="3" stroke-linecap="round"/>'
          '<circle cx="7" cy="7" r="2" fill="#7d879b"/><circle cx="55" cy="7" r="2" fill="#7d879b"/>'
          '<circle cx="7" cy="37" r="2" fill="#7d879b"/><circle cx="55" cy="37" r="2" fill="#7d879b"/>'))
    write("brick_fixed", svg(W, H, block_body("#5b6378") +
          '<circle cx="8" cy="8" r="2.2" fill="#39405a"/><circle cx="54" cy="8" r="2.2" fill="#39405a"/>'
          '<circle cx="8" cy="36" r="2.2" fill="#39405a"/><circle cx="54" cy="36" r="2.2" fill="#39405a"/>'))
    write("brick_infinity", svg(W, H, block_body("#454c63") +
          '<path d="M31 22 C26 14 17 14 17 22 C17 30 26 30 31 22 C36 14 45 14 45 22 C45 30 36 30 31 22 Z" '
          'fill="none" stroke="#c9d1e6" stroke-width="3.5"/>'))
    write("brick_coin", svg(W, H, block_body("#ffb400") +
          '<circle cx="31" cy="21" r="11" fill="#fff0a6"/><circle cx="31" cy="21" r="8" fill="#ffc933"/>'
          '<rect x="29" y="15" width="4" height="12" rx="2" fill="#fff0a6"/>'))


def bomb(cx, cy, r=9):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#2a2740"/>'
            f'<circle cx="{cx - r * 0.35}" cy="{cy - r * 0.35}" r="{r * 0.3}" fill="#ffffff" opacity="0.45"/>'
            f'<rect x="{cx - 2.5}" y="{cy - r - 4}" width="5" height="5" rx="1" fill="#2a2740"/>'
            f'<path d="M{cx} {cy - r - 4} q3 -5 7 -4" fill="none" stroke="#ffb020" stroke-width="2" stroke-linecap="round"/>'
            f'<circle cx="{cx + 7}" cy="{cy - r - 8}" r="2.4" fill="#ffe14d"/>')


def bombs():
    base = block_body("#ff6a3d")
    arrow_h = ('<path d="M6 24 H16 M46 24 H56 M9 20 L5 24 L9 28 M53 20 L57 24 L53 28" fill="none" stroke="#ffffff" '
               'stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>')
    arrow_v = ('<path d="M31 3 V7 M31 40 V44 M27 6 L31 2.5 L35 6 M27 41 L31 44.5 L35 41" fill="none" stroke="#ffffff" '
               'stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>')
    write("brick_bomb_horiznontal", svg(W, H, base + bomb(31, 26) + arrow_h))
    write("brick_bomb_vertical", svg(W, H, base + bomb(31, 26) + arrow_v))
    write("brick_bomb_cross", svg(W, H, base + bomb(31, 26) + arrow_h + arrow_v))
    write("brick_bomb_around", svg(W, H, base +
          '<circle cx="31" cy="25" r="17" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-dasharray="4 3"/>' +
          bomb(31, 26)))
    write("brick_bomb_random", svg(W, H, block_body("#b04dff") + bomb(31, 26) +
          '<path d="M44 10 a4 4 0 1 1 4 4 v3" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>'
          '<circle cx="48" cy="21" r="1.6" fill="#ffffff"/>'))


def ring(c, r=19):
    return (f'<circle cx="23.5" cy="23.5" r="{r}" fill="{c}" opacity="0.25"/>'
            f'<circle cx="23.5" cy="23.5" r="{r - 3}" fill="none" stroke="{c}" stroke-width="3"/>')


def items():
    green = "#3fd46b"
    for n in (1, 2, 3):
        dots = "".join(f'<circle cx="{23.5 + (k - (n - 1) / 2) * 9:.1f}" cy="29" r="3.8" fill="#ffffff"/>' for k in range(n))
        write(f"item_addball_{n}", svg(47, 47, ring(green) +
              '<path d="M23.5 11 V21 M18.5 16 H28.5" stroke="#ffffff" stroke-width="3.2" stroke-linecap="round"/>' + dots))
    write("item_rowhit", svg(47, 47, ring("#ffcc33") +
          '<path d="M11 23.5 H36 M16 18.5 L11 23.5 L16 28.5 M31 18.5 L36 23.5 L31 28.5" fill="none" stroke="#ffffff" '
          'stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>'))
    write("item_columnhit", svg(47, 47, ring("#ffcc33") +
          '<path d="M23.5 11 V36 M18.5 16 L23.5 11 L28.5 16 M18.5 31 L23.5 36 L28.5 31" fill="none" stroke="#ffffff" '
          'stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>'))
    write("item_moveup", svg(47, 47, ring("#34c6ff") +
          '<path d="M15 24 L23.5 15.5 L32 24 M15 32 L23.5 23.5 L32 32" fill="none" stroke="#ffffff" stroke-width="3.2" '
          'stroke-linecap="round" stroke-linejoin="round"/>'))
    write("item_ballcopy", svg(47, 47, ring("#ff7ad9") +
          '<circle cx="19" cy="26" r="6" fill="#ffffff" opacity="0.7"/><circle cx="28" cy="21" r="6" fill="#ffffff"/>'))
    write("item_booster", svg(47, 47, ring("#ffb020") +
          '<path d="M26 9 L15 26 H23 L20 38 L32 20 H24 Z" fill="#ffffff" stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"/>'))
    for name, c1, c2 in (("item_in", "#2f7dff", "#8fd0ff"), ("item_out", "#ff7a1a", "#ffd08a")):
        write(name, svg(47, 47,
              f'<circle cx="23.5" cy="23.5" r="20" fill="{c1}"/><circle cx="23.5" cy="23.5" r="14" fill="{c2}"/>'
              f'<circle cx="23.5" cy="23.5" r="8" fill="{c1}"/>'
              f'<path d="M23.5 3.5 A20 20 0 0 1 43.5 23.5" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" opacity="0.8"/>'))


def balls():
    def ball(size, c, hi, rim=None):
        r = size / 2
        body = f'<circle cx="{r}" cy="{r}" r="{r - 1}" fill="{c}"/>'
        if rim:
            body += f'<circle cx="{r}" cy="{r}" r="{r - 2.2}" fill="none" stroke="{rim}" stroke-width="2"/>'
        body += f'<circle cx="{r * 0.72}" cy="{r * 0.68}" r="{r * 0.32}" fill="{hi}" opacity="0.85"/>'
        return svg(size, size, body)
    write("obj_ball", ball(22, "#ffffff", "#ffffff"))
    write("obj_ball_power", ball(22, "#ff5b1b", "#ffd08a", "#ffe14d"))
    write("obj_ball_laser", ball(22, "#19d3ff", "#d8f7ff", "#ffffff"))
    write("img_ball", ball(96, "#ffffff", "#ffffff", "#dfe6f5"))
    write("obj_guide", svg(10, 10, '<circle cx="5" cy="5" r="4" fill="#ffffff"/>'))
    write("obj_shooter", svg(30, 60,
          '<path d="M15 2 L27 20 H19 V58 H11 V20 H3 Z" fill="#ffffff" stroke="#ffffff" stroke-width="2" '
          'stroke-linejoin="round" opacity="0.9"/>'))
    write("obj_wall", svg(16, 16, '<rect width="16" height="16" fill="#2c3356"/>'))
    write("obj_ruby", svg(40, 40,
          '<circle cx="20" cy="20" r="18" fill="#e89a00"/><circle cx="20" cy="19" r="16" fill="#ffc21a"/>'
          '<circle cx="20" cy="19" r="11" fill="none" stroke="#fff0a6" stroke-width="2.5"/>'
          '<rect x="18" y="12" width="4" height="14" rx="2" fill="#fff0a6"/>'))
    write("fx_particle", svg(16, 16, '<circle cx="8" cy="8" r="7.5" fill="#ffffff"/>'))
    write("fx_square", svg(12, 12, '<rect x="0.5" y="0.5" width="11" height="11" rx="2.5" fill="#ffffff"/>'))
    star = " ".join(f"{8 + math.cos(math.radians(-90 + k * 36)) * (7.5 if k % 2 == 0 else 3.2):.2f},"
                    f"{8 + math.sin(math.radians(-90 + k * 36)) * (7.5 if k % 2 == 0 else 3.2):.2f}" for k in range(10))
    write("fx_star", svg(16, 16, f'<polygon points="{star}" fill="#ffffff"/>'))


def icons():
    def icon(c, body):
        return svg(96, 96, f'<circle cx="48" cy="48" r="44" fill="{dark(c, 0.2)}"/><circle cx="48" cy="45" r="42" fill="{c}"/>'
                   f'<ellipse cx="48" cy="24" rx="26" ry="10" fill="#ffffff" opacity="0.18"/>' + body)
    write("icon_hammer", icon("#ff8a3d",
          '<rect x="44" y="40" width="9" height="38" rx="4" fill="#7a4a22" transform="rotate(35 48 48)"/>'
          '<rect x="26" y="22" width="40" height="20" rx="5" fill="#e8ecf5" transform="rotate(35 48 48)"/>'))
    write("icon_laser", icon("#19b8ff",
          '<rect x="16" y="42" width="64" height="8" rx="4" fill="#ffffff"/><rect x="44" y="14" width="8" height="64" rx="4" fill="#ffffff"/>'
          '<circle cx="48" cy="46" r="10" fill="#b8efff"/>'))
    write("icon_doubleball", icon("#8b5bff",
          '<circle cx="38" cy="50" r="13" fill="#ffffff" opacity="0.75"/><circle cx="58" cy="42" r="13" fill="#ffffff"/>'))
    write("icon_thunder", icon("#ffb400",
          '<path d="M54 14 L30 52 H46 L40 82 L66 40 H50 Z" fill="#ffffff" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"/>'))
    write("icon_undo", icon("#3fbf6b",
          '<path d="M30 40 H58 a14 14 0 0 1 0 28 H40" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>'
          '<path d="M40 28 L28 40 L40 52" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>'))
    write("icon_stopball", icon("#ff4d6d",
          '<rect x="32" y="29" width="32" height="32" rx="6" fill="#ffffff"/>'))
    write("icon_pause", icon("#4c6bff",
          '<rect x="33" y="28" width="10" height="34" rx="4" fill="#ffffff"/><rect x="53" y="28" width="10" height="34" rx="4" fill="#ffffff"/>'))
    write("icon_warning", svg(47, 47,
          '<path d="M23.5 5 L43 40 H4 Z" fill="#ff3b3b" stroke="#ff3b3b" stroke-width="4" stroke-linejoin="round"/>'
          '<rect x="21.5" y="16" width="4" height="13" rx="2" fill="#ffffff"/><circle cx="23.5" cy="34" r="2.4" fill="#ffffff"/>'))
    star = " ".join(f"{48 + math.cos(math.radians(-90 + k * 36)) * (40 if k % 2 == 0 else 17):.2f},"
                    f"{50 + math.sin(math.radians(-90 + k * 36)) * (40 if k % 2 == 0 else 17):.2f}" for k in range(10))
    write("icon_star", svg(96, 96, f'<polygon points="{star}" fill="#ffd23f" stroke="#f0a800" stroke-width="4" stroke-linejoin="round"/>'))


# ---- Ball skins: the balls of the collection, drawn on a 100 x 100 grid and shown at the play ball's size.
# Each is a round ball with a darker lower rim, a themed face cut to the circle and a soft gloss.
# The art keeps to what every SVG rasteriser draws (paths, circles, ellipses, opacity): shapes that
# reach the edge are cut to the ball here, as polygons, instead of relying on clip paths.
SKIN_PX = 22  # the same size as obj_ball
CX, CY, R = 50.0, 48.0, 43.5  # the face; the rim circle is (50, 50) r 46


def ring_points(cx, cy, rx, ry=None, n=144, rot=0.0, a0=0.0, a1=360.0):
    ry = rx if ry is None else ry
    c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    pts = []
    for i in range(n + 1 if a1 - a0 < 360 else n):
        a = math.radians(a0 + (a1 - a0) * i / n)
        x, y = rx * math.cos(a), ry * math.sin(a)
        pts.append((cx + x * c - y * s, cy + x * s + y * c))
    return pts


FACE = ring_points(CX, CY, R)


def clip(subject, window=FACE):
    """Sutherland-Hodgman: the part of a polygon inside a convex window (counter-clockwise or not)."""
    def side(a, b, p):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
    orient = 1 if sum(side(window[0], window[i], window[i + 1]) for i in range(1, len(window) - 1)) > 0 else -1
    out = list(subject)
    for i in range(len(window)):
        a, b = window[i], window[(i + 1) % len(window)]
        pts, out = out, []
        if not pts:
            break
        for j in range(len(pts)):
            p, q = pts[j - 1], pts[j]
            ip, iq = side(a, b, p) * orient >= 0, side(a, b, q) * orient >= 0
            if iq:
                if not ip:
                    out.append(cross(a, b, p, q))
                out.append(q)
            elif ip:
                out.append(cross(a, b, p, q))
    return out


def cross(a, b, p, q):
    x1, y1, x2, y2 = a[0], a[1], b[0], b[1]
    x3, y3, x4, y4 = p[0], p[1], q[0], q[1]
    d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
    t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d
    return (x1 + t * (x2 - x1), y1 + t * (y2 - y1))


def shape(points, fill, extra=""):
    if len(points) < 3:
        return ""
    d = "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in points) + " Z"
    return f'<path d="{d}" fill="{fill}"{extra}/>'


def cut(points, fill, extra=""):
    return shape(clip(points), fill, extra)


def band(points, width):
    """A stroke along an open polyline as a closed polygon (smooth curves only)."""
    left, right = [], []
    for i, (x, y) in enumerate(points):
        a = points[max(i - 1, 0)]
        b = points[min(i + 1, len(points) - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy) or 1
        nx, ny = -dy / n * width / 2, dx / n * width / 2
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    return left + right[::-1]


def arc_line(cx, cy, r, a0, a1, n=60):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def blob(cx, cy, r, seed, wobble=0.28, n=48):
    """An irregular rounded patch (continents, spots) from a few fixed harmonics."""
    k = [(2 + (seed * 7 + i * 3) % 4, ((seed * 37 + i * 53) % 100) / 100 * 6.283) for i in range(3)]
    pts = []
    for i in range(n):
        a = 6.283 * i / n
        f = 1 + wobble * sum(math.sin(m * a + ph) for m, ph in k) / 3
        pts.append((cx + r * f * math.cos(a), cy + r * f * math.sin(a)))
    return pts


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    return [(cx + (r_out if i % 2 == 0 else r_in) * math.cos(math.radians(rot + i * 180 / n)),
             cy + (r_out if i % 2 == 0 else r_in) * math.sin(math.radians(rot + i * 180 / n))) for i in range(2 * n)]


def sparkle(cx, cy, r, fill="#ffffff", opacity=1.0):
    return shape(star_points(cx, cy, r, r * 0.28, 4, -90), fill, f' opacity="{opacity}"' if opacity < 1 else "")


def skin(name, base, face, under="", over="", gloss=0.45, rim=None):
    rim = rim or dark(base, 0.28)
    body = (under + f'<circle cx="50" cy="50" r="46" fill="{rim}"/>'
            f'<circle cx="{CX}" cy="{CY}" r="{R}" fill="{base}"/>' + face +
            f'<ellipse cx="33" cy="27" rx="13" ry="7" transform="rotate(-38 33 27)" fill="#ffffff" opacity="{gloss}"/>'
            f'<circle cx="21.5" cy="40" r="3.2" fill="#ffffff" opacity="{gloss * 0.8:.2f}"/>' + over)
    write(name, f'<svg xmlns="http://www.w3.org/2000/svg" width="{SKIN_PX}" height="{SKIN_PX}" '
                f'viewBox="0 0 100 100">\n{body}\n</svg>\n')


def eye(x, y, r=4.2, c="#3a2414"):
    return (f'<circle cx="{x}" cy="{y}" r="{r}" fill="{c}"/>'
            f'<circle cx="{x + r * 0.35:.2f}" cy="{y - r * 0.38:.2f}" r="{r * 0.36:.2f}" fill="#ffffff"/>')


def skin_sun():
    burst = star_points(CX, CY, 41, 33, 14, -90)
    face = (shape(burst, "#ffc21a") + f'<circle cx="{CX}" cy="{CY}" r="29" fill="#ffe14d"/>' +
            eye(40, 44) + eye(60, 44) +
            '<path d="M41 55 Q50 64 59 55" fill="none" stroke="#a0521a" stroke-width="3.4" stroke-linecap="round"/>'
            '<ellipse cx="33" cy="56" rx="5" ry="3.2" fill="#ff8a5c" opacity="0.7"/>'
            '<ellipse cx="67" cy="56" rx="5" ry="3.2" fill="#ff8a5c" opacity="0.7"/>')
    skin("ball_sun", "#ff9c1a", face)


def skin_watermelon():
    face = ""
    for k in range(-3, 4):
        phi = k * 26.0
        left, right = [], []
        for i in range(61):
            y = -R + 2 * R * i / 60
            half = math.sqrt(max(R * R - y * y, 0))
            wave = 5.5 * math.sin(y * 0.32 + k)
            left.append((CX + half * math.sin(math.radians(phi - 6.5)) + wave * half / R, CY + y))
            right.append((CX + half * math.sin(math.radians(phi + 6.5)) + wave * half / R, CY + y))
        face += cut(left + right[::-1], "#2f8f2a")
    skin("ball_watermelon", "#7fd64a", face, rim="#2b7a26")


def skin_soccer():
    dark_c, line = "#2b2d3a", "#2b2d3a"
    face = ""
    centre = [(CX + 14 * math.cos(math.radians(-90 + 72 * i)), CY + 14 * math.sin(math.radians(-90 + 72 * i))) for i in range(5)]
    face += shape(centre, dark_c)
    outer = []
    for i in range(5):
        a = -90 + 72 * i
        ox, oy = CX + 42 * math.cos(math.radians(a)), CY + 42 * math.sin(math.radians(a))
        pent = [(ox + 14 * math.cos(math.radians(a + 180 + 72 * j)), oy + 14 * math.sin(math.radians(a + 180 + 72 * j))) for j in range(5)]
        outer.append(pent)
        face += cut(pent, dark_c)
        face += cut(band([centre[i], pent[0]], 3.2), line)
    for i in range(5):
        p, q = outer[i][1], outer[(i + 1) % 5][4]
        face += cut(band([p, q], 3.2), line)
    skin("ball_soccer", "#ffffff", face, rim="#c5cbd8", gloss=0.5)


def skin_basket():
    seam = "#7a3410"
    face = cut(band([(CX, CY - R - 2), (CX, CY + R + 2)], 3.4), seam)
    face += cut(band([(CX - R - 2, CY), (CX + R + 2, CY)], 3.4), seam)
    face += cut(band(arc_line(CX - 62, CY, 50, -60, 60), 3.4), seam)
    face += cut(band(arc_line(CX + 62, CY, 50, 120, 240), 3.4), seam)
    skin("ball_basket", "#ff8a2b", face)


def skin_tennis():
    face = cut(band(arc_line(CX - 60, CY, 46, -70, 70), 5.5), "#ffffff")
    face += cut(band(arc_line(CX + 60, CY, 46, 110, 250), 5.5), "#ffffff")
    skin("ball_tennis", "#d4ec2c", face, rim="#9fb514")


def skin_globe():
    land = "#55c95a"
    face = (cut(blob(34, 34, 17, 1), land) + cut(blob(70, 58, 15, 4), land) +
            cut(blob(38, 74, 11, 6), land) + cut(blob(80, 22, 9, 2), land) + cut(blob(14, 58, 8, 3), land))
    face += (f'<ellipse cx="{CX}" cy="{CY}" rx="18" ry="{R - 0.5}" fill="none" stroke="#ffffff" stroke-width="1.8" opacity="0.35"/>'
             f'<path d="M{CX - R + 0.5} {CY} H{CX + R - 0.5}" stroke="#ffffff" stroke-width="1.8" opacity="0.35"/>')
    skin("ball_globe", "#3a9bff", face)


def crater(x, y, r, c):
    return (f'<circle cx="{x}" cy="{y}" r="{r}" fill="{dark(c, 0.12)}"/>'
            f'<circle cx="{x + r * 0.12:.2f}" cy="{y + r * 0.14:.2f}" r="{r * 0.8:.2f}" fill="{c}"/>')


def skin_moon():
    c = "#d8cfa9"
    face = cut(ring_points(CX + 22, CY + 6, 36, 46), "#e2d9b4")
    face += crater(36, 36, 9, c) + crater(64, 62, 11, c) + crater(30, 66, 6, c) + crater(64, 28, 5, c) + crater(48, 52, 4, c)
    skin("ball_moon", "#f1ebcf", face, rim="#b9ae85")


def skin_mars():
    face = cut(blob(32, 58, 15, 5, 0.35), "#b9401f") + cut(blob(70, 40, 11, 2, 0.35), "#b9401f")
    face += cut(blob(58, 76, 12, 7, 0.3), "#c8492a")
    face += cut(band([(6, 46), (30, 42), (55, 48), (96, 40)], 4), "#f07a4a")
    face += cut(ring_points(CX + 3, CY - R + 1.5, 15, 6.5), "#ffece4")
    face += crater(38, 30, 4, "#d24c25") + crater(66, 60, 3.5, "#d24c25")
    skin("ball_mars", "#e35a2c", face)


def skin_saturn():
    rot = -18
    cxr, cyr = 50.0, 52.0

    def half(a0, a1):
        outer = ring_points(cxr, cyr, 49, 18, 72, rot, a0, a1)
        inner = ring_points(cxr, cyr, 34, 10, 72, rot, a0, a1)
        return outer + inner[::-1]
    ring, ring_edge = "#fff4d8", "#9a6a30"
    under = shape(half(180, 360), ring_edge) + shape([p for p in half(180, 360)], ring, ' transform="translate(0 -1.2)"')
    def tilt(points):
        c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
        return [(cxr + (x - cxr) * c - (y - cyr) * s, cyr + (x - cxr) * s + (y - cyr) * c) for x, y in points]
    face = "".join(cut(tilt(band([(-10, y), (50, y + bend), (110, y)], w)), c) for y, bend, w, c in (
        (24, -4, 8, "#d49a4e"), (36, -3, 4, "#f6dfae"), (76, 3, 9, "#d49a4e"), (87, 3, 3, "#f6dfae")))
    face += cut([(x, y + 5) for x, y in half(0, 180)], "#8a5a22", ' opacity="0.3"')
    over = shape(half(0, 180), ring_edge) + shape(half(0, 180), ring, ' transform="translate(0 -1.2)"')
    over += shape(band(ring_points(cxr, cyr, 38.5, 12.6, 72, rot, 0, 180), 5), "#e0ad62", ' transform="translate(0 -1.2)"')
    over += shape(band(ring_points(cxr, cyr, 42.5, 14.6, 72, rot, 0, 180), 1.6), "#9a6a30", ' transform="translate(0 -1.2)"')
    skin("ball_saturn", "#e9b96c", face, under=under, over=over)


def skin_ice():
    facets = ""
    for i in range(8):
        a0, a1 = math.radians(i * 45 + 10), math.radians(i * 45 + 55)
        tri = [(CX, CY), (CX + 60 * math.cos(a0), CY + 60 * math.sin(a0)), (CX + 60 * math.cos(a1), CY + 60 * math.sin(a1))]
        facets += cut(tri, "#ffffff", f' opacity="{0.08 + 0.07 * (i % 3):.2f}"')
    flake = ""
    for i in range(6):
        a = math.radians(-90 + 60 * i)
        ux, uy = math.cos(a), math.sin(a)
        px, py = -uy, ux
        tip = (CX + 27 * ux, CY + 27 * uy)
        flake += f'M{CX:.2f} {CY:.2f} L{tip[0]:.2f} {tip[1]:.2f} '
        for d, s in ((15, 7), (22, 5)):
            bx, by = CX + d * ux, CY + d * uy
            flake += (f'M{bx + s * (px - ux * 0.9):.2f} {by + s * (py - uy * 0.9):.2f} L{bx:.2f} {by:.2f} '
                      f'L{bx + s * (-px - ux * 0.9):.2f} {by + s * (-py - uy * 0.9):.2f} ')
    face = facets + (f'<path d="{flake}" fill="none" stroke="#2f8fd8" stroke-width="5.5" stroke-linecap="round" '
                     f'stroke-linejoin="round" opacity="0.35"/>'
                     f'<path d="{flake}" fill="none" stroke="#ffffff" stroke-width="3.6" stroke-linecap="round" stroke-linejoin="round"/>'
                     f'<circle cx="{CX}" cy="{CY}" r="4" fill="#ffffff"/>')
    skin("ball_ice", "#86d8ff", face, rim="#3f9fd8", over=sparkle(74, 26, 5))


def skin_lightning():
    bolt = [(57, 11), (30, 52), (47, 52), (39, 87), (72, 42), (55, 42), (67, 11)]
    face = (cut(ring_points(CX, CY, 30), "#4b4fb8", ' opacity="0.55"') +
            shape([(x + 1.5, y + 2.5) for x, y in bolt], "#1b1d4f", ' opacity="0.5"') +
            shape(bolt, "#ffe14d", ' stroke="#ffb400" stroke-width="2" stroke-linejoin="round"') +
            shape([(58.5, 14), (36, 49), (40, 49), (62, 14)], "#fff6b8"))
    face += ('<path d="M18 30 L25 34 M80 58 L87 54 M20 66 L27 63 M76 24 L82 19" fill="none" stroke="#ffe14d" '
             'stroke-width="3" stroke-linecap="round"/>')
    skin("ball_lightning", "#2e317d", face, rim="#1a1b4a", gloss=0.3)


def skin_rainbow():
    colours = ["#ff4d5e", "#ff9a2e", "#ffd93a", "#5cd05c", "#3aa0ff", "#9b5cff"]
    face = ""
    for i, c in enumerate(colours):
        face += cut(ring_points(CX, 100, 82 - 9 * i), c)
    face += cut(ring_points(CX, 100, 28), "#bfe8ff")
    for x, y, r in ((20, 84, 11), (33, 88, 10), (8, 88, 9), (80, 84, 11), (67, 88, 10), (92, 88, 9)):
        face += cut(ring_points(x, y, r), "#ffffff")
    skin("ball_rainbow", "#bfe8ff", face, rim="#7fb5e0")


def skin_blackhole():
    face = ""
    for k in range(4):
        pts = []
        for i in range(50):
            t = i / 49
            a = math.radians(k * 90 + t * 200)
            r = 12 + 34 * t
            pts.append((CX + r * math.cos(a), CY + r * math.sin(a) * 0.9))
        face += cut(band(pts, 7), "#5a34b8", ' opacity="0.8"')
        face += cut(band(pts[:35], 3), "#b07cff", ' opacity="0.7"')
    disk = "#ff9a3d"
    face += shape(band(ring_points(CX, CY, 30, 10, 96, -12), 5), disk)
    face += f'<circle cx="{CX}" cy="{CY}" r="14" fill="#ffd08a"/><circle cx="{CX}" cy="{CY}" r="12" fill="#05030d"/>'
    face += shape(band(ring_points(CX, CY, 30, 10, 48, -12, 0, 180), 5), disk)
    face += shape(band(ring_points(CX, CY, 30, 10, 48, -12, 10, 170), 1.6), "#ffe1a8")
    face += sparkle(24, 70, 3.5) + sparkle(76, 24, 2.8) + sparkle(70, 76, 2.2)
    skin("ball_blackhole", "#1a1036", face, rim="#0b0619", gloss=0.25)


def skin_candy():
    face = ""
    for k in range(8):
        pts = [(CX, CY)]
        for i in range(31):
            r = 50 * i / 30
            a = math.radians(k * 45 + r * 2.4)
            pts.append((CX + r * math.cos(a), CY + r * math.sin(a)))
        for i in range(30, -1, -1):
            r = 50 * i / 30
            a = math.radians(k * 45 + 22.5 + r * 2.4)
            pts.append((CX + r * math.cos(a), CY + r * math.sin(a)))
        face += cut(pts, "#ff3d6b" if k % 2 == 0 else "#ffffff")
    face += f'<circle cx="{CX}" cy="{CY}" r="{R - 2}" fill="none" stroke="#ffffff" stroke-width="3" opacity="0.6"/>'
    face += f'<circle cx="{CX}" cy="{CY}" r="6" fill="#ffffff"/>'
    skin("ball_candy", "#ffd1df", face, rim="#d9345e")


def skin_donut():
    icing = blob(CX, CY, 35, 3, 0.07, 72)
    face = (shape([(x, y + 2.5) for x, y in icing], "#c27a35", ' opacity="0.6"') + shape(icing, "#ff7eb8") +
            f'<circle cx="{CX}" cy="{CY + 1}" r="12.5" fill="#d8914a"/>'
            f'<circle cx="{CX}" cy="{CY}" r="10" fill="#9a5522"/>'
            f'<circle cx="{CX}" cy="{CY + 2}" r="7" fill="#7a3f16"/>')
    colours = ["#ffffff", "#ffe14d", "#4dd0ff", "#7a5cff", "#5cd05c"]
    for i in range(14):
        a = math.radians(i * 360 / 14 + 8)
        r = 20 + 9 * ((i * 5) % 3) / 2
        x, y = CX + r * math.cos(a), CY + r * math.sin(a)
        face += (f'<rect x="{x - 4:.2f}" y="{y - 1.4:.2f}" width="8" height="2.8" rx="1.4" fill="{colours[i % 5]}" '
                 f'transform="rotate({(i * 67) % 180} {x:.2f} {y:.2f})"/>')
    skin("ball_donut", "#e9a95e", face, rim="#b26d2e")


def skin_strawberry():
    face = ""
    for row in range(6):
        y = 30 + row * 11
        for col in range(-3, 4):
            x = CX + col * 13 + (6.5 if row % 2 else 0)
            if math.hypot(x - CX, y - CY) < R - 6:
                face += f'<ellipse cx="{x:.1f}" cy="{y}" rx="1.9" ry="3" fill="#ffe27a"/>'
    leaves = ""
    for i in range(5):
        a = math.radians(200 + i * 35)
        tip = (CX + 24 * math.cos(a), 12 - 20 * math.sin(a) * 0.9)
        leaves += cut([(CX - 6, 6), tip, (CX + 6, 6), (CX, 15)], "#3fae3a")
    face += leaves + cut(ring_points(CX, 2, 16, 9), "#3fae3a")
    face += '<path d="M50 10 V5.5" stroke="#2b7a26" stroke-width="3.5" stroke-linecap="round"/>'
    skin("ball_strawberry", "#ff3b4f", face)


def skin_orange():
    face = f'<circle cx="{CX}" cy="{CY}" r="37" fill="#fff0cf"/><circle cx="{CX}" cy="{CY}" r="34.5" fill="#ffe0a0"/>'
    for k in range(10):
        a0, a1 = k * 36 + 3.5, k * 36 + 32.5
        seg = [(CX + 3.5 * math.cos(math.radians(k * 36 + 18)), CY + 3.5 * math.sin(math.radians(k * 36 + 18)))] + arc_line(CX, CY, 31.5, a0, a1, 16)
        face += shape(seg, "#ffb12e")
        ga = math.radians(k * 36 + 18)
        face += f'<ellipse cx="{CX + 21 * math.cos(ga):.2f}" cy="{CY + 21 * math.sin(ga):.2f}" rx="2" ry="4.5" ' \
                f'transform="rotate({k * 36 + 108} {CX + 21 * math.cos(ga):.2f} {CY + 21 * math.sin(ga):.2f})" fill="#ffd27a"/>'
    face += f'<circle cx="{CX}" cy="{CY}" r="3" fill="#fff0cf"/>'
    skin("ball_orange", "#ff9a1a", face)


def facet_ball(name, base, tints, table_r, over=""):
    n = 8
    face = ""
    table = [(CX + table_r * math.cos(math.radians(22.5 + 45 * i)), CY + table_r * math.sin(math.radians(22.5 + 45 * i))) for i in range(n)]
    for i in range(n):
        p, q = table[i], table[(i + 1) % n]
        a0, a1 = math.radians(22.5 + 45 * i), math.radians(67.5 + 45 * i)
        mid = math.radians(45 + 45 * i)
        kite = [p, (CX + 60 * math.cos(a0), CY + 60 * math.sin(a0)), (CX + 60 * math.cos(mid), CY + 60 * math.sin(mid))]
        kite2 = [p, (CX + 60 * math.cos(mid), CY + 60 * math.sin(mid)), q]
        kite3 = [q, (CX + 60 * math.cos(mid), CY + 60 * math.sin(mid)), (CX + 60 * math.cos(a1), CY + 60 * math.sin(a1))]
        face += cut(kite, tints[(2 * i) % len(tints)]) + cut(kite2, tints[(2 * i + 1) % len(tints)]) + cut(kite3, tints[(2 * i + 3) % len(tints)])
    face += shape(table, light(base, 0.45)) + shape([(CX + (x - CX) * 0.55 - 2, CY + (y - CY) * 0.55 - 2) for x, y in table], light(base, 0.7), ' opacity="0.6"')
    skin(name, base, face, over=over, gloss=0.35)


def skin_crystal():
    b = "#ff5fb8"
    facet_ball("ball_crystal", b, [b, light(b, 0.2), dark(b, 0.12), light(b, 0.35), dark(b, 0.22)], 17,
               over=sparkle(72, 28, 6) + sparkle(30, 70, 3.5))


def skin_gold():
    face = (f'<circle cx="{CX}" cy="{CY}" r="33" fill="#ffd84d"/>'
            f'<circle cx="{CX}" cy="{CY}" r="33" fill="none" stroke="#e39a00" stroke-width="2.5"/>')
    face += shape(star_points(CX, CY + 1.5, 20, 9), "#e39a00") + shape(star_points(CX, CY, 20, 9), "#fff0a6")
    face += cut([(18, 100), (34, 100), (96, 20), (80, 20)], "#ffffff", ' opacity="0.28"')
    face += cut([(40, 100), (46, 100), (100, 30), (94, 30)], "#ffffff", ' opacity="0.22"')
    skin("ball_gold", "#ffc21a", face, rim="#c98400", over=sparkle(75, 24, 6) + sparkle(24, 72, 3.5))


def skin_panda():
    ink = "#2b2d3a"
    face = cut(ring_points(20, 15, 14), ink) + cut(ring_points(80, 15, 14), ink)
    face += (f'<ellipse cx="35" cy="47" rx="9.5" ry="12.5" transform="rotate(38 35 47)" fill="{ink}"/>'
             f'<ellipse cx="65" cy="47" rx="9.5" ry="12.5" transform="rotate(-38 65 47)" fill="{ink}"/>'
             '<circle cx="37" cy="45" r="4" fill="#ffffff"/><circle cx="37.8" cy="45.6" r="2" fill="#2b2d3a"/>'
             '<circle cx="63" cy="45" r="4" fill="#ffffff"/><circle cx="62.2" cy="45.6" r="2" fill="#2b2d3a"/>'
             f'<ellipse cx="50" cy="60" rx="6" ry="4.2" fill="{ink}"/>'
             f'<path d="M50 63.5 V67 M43.5 67 Q47 71 50 67 Q53 71 56.5 67" fill="none" stroke="{ink}" stroke-width="2.6" stroke-linecap="round"/>'
             '<ellipse cx="25" cy="65" rx="5.5" ry="3.5" fill="#ff9fb8" opacity="0.65"/>'
             '<ellipse cx="75" cy="65" rx="5.5" ry="3.5" fill="#ff9fb8" opacity="0.65"/>')
    skin("ball_panda", "#ffffff", face, rim="#c5cbd8", gloss=0.35)


def skin_cat():
    fur, deep = "#ffa940", "#e0761a"
    face = cut([(6, 40), (10, 2), (42, 14)], deep) + cut([(94, 40), (90, 2), (58, 14)], deep)
    face += shape([(15.5, 28), (17, 12), (32, 18)], "#ffb3c6") + shape([(84.5, 28), (83, 12), (68, 18)], "#ffb3c6")
    for dx in (-8, 0, 8):
        face += shape(band([(50 + dx, 8), (50 + dx * 0.8, 22)], 4.2), deep)
    face += cut(band([(4, 52), (14, 50)], 4), deep) + cut(band([(96, 52), (86, 50)], 4), deep)
    face += ('<ellipse cx="50" cy="66" rx="17" ry="12" fill="#fff3e0"/>' + eye(37, 46, 5) + eye(63, 46, 5) +
             '<path d="M46 58 H54 L50 62.5 Z" fill="#ff7a9a" stroke="#ff7a9a" stroke-width="1.5" stroke-linejoin="round"/>'
             '<path d="M50 62.5 V65 M44 66 Q47 69.5 50 65 Q53 69.5 56 66" fill="none" stroke="#7a3a12" stroke-width="2.4" stroke-linecap="round"/>'
             '<path d="M30 62 L16 60 M30 66 L16 68 M70 62 L84 60 M70 66 L84 68" fill="none" stroke="#7a3a12" '
             'stroke-width="1.8" stroke-linecap="round" opacity="0.7"/>')
    skin("ball_cat", fur, face, gloss=0.35)


def skin_diamond():
    top, bottom = 30.0, 74.0
    girdle = 42.0
    crown_l, crown_r, table_l, table_r = 24.0, 76.0, 37.0, 63.0
    face = shape([(table_l, top + 2), (table_r, top + 2), (crown_r, girdle + 2), (CX, bottom + 2), (crown_l, girdle + 2)], "#1d4fa8", ' opacity="0.45"')
    face += (shape([(table_l, top), (table_r, top), (crown_r, girdle), (crown_l, girdle)], "#c8f6ff") +
             shape([(table_l, top), (CX, girdle), (crown_l, girdle)], "#e9fcff") +
             shape([(table_r, top), (crown_r, girdle), (CX, girdle)], "#9fe7ff") +
             shape([(crown_l, girdle), (crown_r, girdle), (CX, bottom)], "#7fd8ff") +
             shape([(crown_l, girdle), (40, girdle), (CX, bottom)], "#b8f0ff") +
             shape([(60, girdle), (crown_r, girdle), (CX, bottom)], "#56c2f5"))
    face += '<path d="M37 30 L50 42 L63 30 M40 42 L50 74 L60 42" fill="none" stroke="#ffffff" stroke-width="1.2" opacity="0.7"/>'
    skin("ball_diamond", "#3d7bff", face, over=sparkle(71, 26, 6) + sparkle(27, 66, 4) + sparkle(74, 70, 3))


def skin_crown():
    gold, deep = "#ffc21a", "#d98e00"
    outline = [(24, 66), (22, 34), (36, 48), (50, 26), (64, 48), (78, 34), (76, 66)]
    face = shape([(x, y + 2.5) for x, y in outline], "#3c1f8a", ' opacity="0.5"')
    face += shape(outline, gold, f' stroke="{gold}" stroke-width="3" stroke-linejoin="round"')
    face += f'<rect x="23" y="60" width="54" height="10" rx="3" fill="{deep}"/>'
    face += (f'<circle cx="22" cy="33" r="4" fill="{gold}"/><circle cx="50" cy="25" r="4.5" fill="{gold}"/>'
             f'<circle cx="78" cy="33" r="4" fill="{gold}"/>'
             '<circle cx="36" cy="65" r="2.8" fill="#ff3b5c"/><circle cx="50" cy="65" r="3.2" fill="#3ad1ff"/>'
             '<circle cx="64" cy="65" r="2.8" fill="#ff3b5c"/>'
             '<path d="M50 42 L54 49 L50 56 L46 49 Z" fill="#ff3b5c"/>')
    skin("ball_crown", "#6a3fd8", face, over=sparkle(76, 22, 4))


def snowflake(x, y, r, w=2.0):
    d = "".join(f'M{x - r * math.cos(math.radians(a)):.2f} {y - r * math.sin(math.radians(a)):.2f} '
                f'L{x + r * math.cos(math.radians(a)):.2f} {y + r * math.sin(math.radians(a)):.2f} ' for a in (90, 30, 150))
    return f'<path d="{d}" fill="none" stroke="#ffffff" stroke-width="{w}" stroke-linecap="round"/>'


def skin_xmas():
    gold = "#ffc21a"
    zig = []
    for i in range(17):
        zig.append((i * 6.25, CY + (-5 if i % 2 else 5)))
    face = cut(band([(0, CY), (100, CY)], 20), "#ffffff")
    face += cut(band(zig, 3.6), "#2fae5a")
    face += cut(band([(0, CY - 12), (100, CY - 12)], 3.5), gold) + cut(band([(0, CY + 12), (100, CY + 12)], 3.5), gold)
    face += snowflake(50, 20, 7) + snowflake(28, 31, 4.5, 1.8) + snowflake(72, 31, 4.5, 1.8)
    face += snowflake(38, 76, 5.5) + snowflake(64, 76, 5.5) + snowflake(50, 86, 3.5, 1.6)
    skin("ball_xmas", "#e8323c", face)


def skin_pumpkin():
    rib = "#e0650e"
    face = ""
    for phi in (-62, -32, 0, 32, 62):
        pts = []
        for i in range(41):
            y = -R + 2 * R * i / 40
            half = math.sqrt(max(R * R - y * y, 0))
            pts.append((CX + half * math.sin(math.radians(phi)), CY + y))
        face += cut(band(pts, 3.2), rib)
    lit, edge = "#ffd54a", "#8a3a00"
    stroke = f' stroke="{edge}" stroke-width="2.4" stroke-linejoin="round"'
    face += shape([(27, 45), (43, 45), (35, 32)], lit, stroke) + shape([(57, 45), (73, 45), (65, 32)], lit, stroke)
    face += shape([(46, 54), (54, 54), (50, 48)], lit, stroke)
    mouth = [(24, 60), (32, 63), (36, 59), (41, 64), (50, 60), (59, 64), (64, 59), (68, 63), (76, 60),
             (70, 72), (60, 76), (56, 71), (50, 76), (44, 71), (40, 76), (30, 72)]
    face += shape(mouth, lit, stroke)
    face += cut([(45, 14), (46.5, 2), (55, 2), (55.5, 14)], "#5a8f2a")
    face += '<path d="M55 8 Q63 4 66 10" fill="none" stroke="#5a8f2a" stroke-width="2.6" stroke-linecap="round"/>'
    skin("ball_pumpkin", "#ff8a1f", face, rim="#c85a0c", gloss=0.35)


def skins():
    for make in (skin_sun, skin_watermelon, skin_soccer, skin_basket, skin_tennis, skin_globe, skin_moon, skin_mars,
                 skin_saturn, skin_ice, skin_lightning, skin_rainbow, skin_blackhole, skin_candy, skin_donut,
                 skin_strawberry, skin_orange, skin_crystal, skin_gold, skin_panda, skin_cat, skin_diamond,
                 skin_crown, skin_xmas, skin_pumpkin):
        make()


GROUPS = {"blocks": blocks, "overlays": overlays, "bombs": bombs, "items": items, "balls": balls, "icons": icons,
          "skins": skins}

if __name__ == "__main__":
    import sys
    for group in sys.argv[1:] or list(GROUPS):
        GROUPS[group]()
