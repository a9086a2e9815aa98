#!/usr/bin/env python3
"""Writes the game's flat vector art (the .svg files beside this script).

The SVG files are committed; run this again after changing a shape or a colour:
    python3 content/sprites/make_art.py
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


if __name__ == "__main__":
    blocks()
    overlays()
    bombs()
    items()
    balls()
    icons()
