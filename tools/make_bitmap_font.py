#!/usr/bin/env python3
"""Writes platform/kernel/bitmap_font_cp437.inc, the 8x8 glyphs of font 0 in code page 437 order.

The glyphs come from console-setup-linux's Uni2-VGA8.psf.gz (public domain), found through its
Unicode table. That font lacks a few code page 437 characters, draws most of the Greek and
mathematical ones at 0xE0..0xEF as the wrong character, draws the double-line box characters
single, and has arrows where the triangles belong; those glyphs are drawn here instead. The
output is committed, so building keypaint needs neither python nor the console font.

Usage: tools/make_bitmap_font.py [PSF.gz] > platform/kernel/bitmap_font_cp437.inc
"""

import gzip
import sys

DEFAULT_SOURCE = "/usr/share/consolefonts/Uni2-VGA8.psf.gz"
GLYPH_ROWS = 8
PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
UNICODE_SEPARATOR = 0xFFFF
UNICODE_SEQUENCE_START = 0xFFFE

# Code page 437's graphic characters for the control bytes 0x00..0x1F and 0x7F; the rest of the
# page is python's cp437 codec. 0x00 is the blank glyph.
CONTROL_PICTURES = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
HOUSE = "⌂"

# Glyphs drawn here: '#' is a set pixel. Rows 0..6 hold capitals, row 7 descenders.
DRAWN = {
    0x10: """
#.......
###.....
#####...
#######.
#####...
###.....
#.......
........""",  # black right-pointing pointer
    0x11: """
......#.
....###.
..#####.
#######.
..#####.
....###.
......#.
........""",  # black left-pointing pointer
    0x1E: """
...##...
...##...
..####..
..####..
.######.
.######.
########
........""",  # black up-pointing triangle
    0x1F: """
########
.######.
.######.
..####..
..####..
...##...
...##...
........""",  # black down-pointing triangle
    0x9E: """
####....
##.##...
##.##.#.
####.###
##....#.
##....#.
##.....#
........""",  # peseta sign
    0xA9: """
........
........
........
#######.
##......
##......
........
........""",  # reversed not sign
    0xE0: """
........
........
.###.##.
##.###..
##..##..
##.###..
.###.##.
........""",  # alpha
    0xE2: """
#######.
##...##.
##......
##......
##......
##......
##......
........""",  # capital gamma
    0xE3: """
........
#######.
.##.##..
.##.##..
.##.##..
.##.##..
.##.##..
........""",  # pi
    0xE4: """
#######.
##...##.
.##.....
..##....
.##.....
##...##.
#######.
........""",  # capital sigma
    0xE5: """
........
........
.######.
##.##...
##.##...
##.##...
.###....
........""",  # sigma
    0xE7: """
........
........
.######.
##.##...
...##...
...##...
...###..
........""",  # tau
    0xE8: """
.######.
...##...
.######.
##.##.##
.######.
...##...
.######.
........""",  # capital phi
    0xE9: """
..###...
.##.##..
##...##.
#######.
##...##.
.##.##..
..###...
........""",  # capital theta
    0xEA: """
..###...
.##.##..
##...##.
##...##.
.##.##..
.##.##..
###.###.
........""",  # capital omega
    0xEB: """
..####..
.##.....
..##....
.#####..
##...##.
##...##.
.#####..
........""",  # delta
    0xEC: """
........
........
.##..##.
#..##..#
#..##..#
.##..##.
........
........""",  # infinity
    0xED: """
........
...##...
.######.
##.##.##
##.##.##
.######.
...##...
...##...""",  # phi
    0xEE: """
........
........
..####..
.##.....
.#####..
.##.....
..####..
........""",  # epsilon
    0xEF: """
........
.####...
##..##..
##..##..
##..##..
##..##..
##..##..
........""",  # intersection
    0xF0: """
........
.######.
........
.######.
........
.######.
........
........""",  # identical to
}

# The box characters 0xB3..0xDA as the weights (0 none, 1 single, 2 double) of their arms:
# up, down, left, right. All of them are drawn here, so single and double lines meet cleanly.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}

# Line geometry of the console font: a single vertical line is columns 3..4, a single horizontal
# line row 4. Double lines are walls around an empty middle: columns 1..2 and 5..6, rows 3 and 5.
SINGLE_COLS = (3, 4)
SINGLE_ROW = 4
DOUBLE_OUTER_COLS = (1, 6)
DOUBLE_INNER_COLS = (3, 4)
DOUBLE_OUTER_ROWS = (3, 5)
DOUBLE_INNER_ROW = 4
LAST = GLYPH_ROWS - 1


def box_glyph(up, down, left, right):
    """Draws a box character. Single arms are solid lines; double arms are pipes whose middle is
    cut out afterwards, so that where pipes join their walls run round the corner. A single arm
    that meets a double line stops at its near wall when it is the stem of a tee, and runs to the
    far wall when it turns a corner."""
    lines, pipes, middles = set(), set(), set()

    def fill(target, cols, rows):
        for r in range(rows[0], rows[1] + 1):
            for c in range(cols[0], cols[1] + 1):
                target.add((r, c))

    vertical = max(up, down)
    horizontal = max(left, right)

    def single_end(toward_start, opposite, cross_weight, cross_both, near, far, centre):
        # The inner end of a single arm, given the perpendicular arms it meets.
        if opposite:
            return None  # part of a straight line through the cell
        if cross_weight == 2:
            return near if cross_both else far
        return centre

    # Vertical arms.
    for present, is_up in ((up, True), (down, False)):
        if not present:
            continue
        other = down if is_up else up
        if present == 1:
            near = DOUBLE_OUTER_ROWS[0] if is_up else DOUBLE_OUTER_ROWS[1]
            far = DOUBLE_OUTER_ROWS[1] if is_up else DOUBLE_OUTER_ROWS[0]
            end = single_end(is_up, other, horizontal, left and right, near, far, SINGLE_ROW)
            rows = (0, LAST) if end is None else ((0, end) if is_up else (end, LAST))
            fill(lines, SINGLE_COLS, rows)
        else:
            if other:
                pipe_rows, middle_rows = (0, LAST), (0, LAST)
            elif horizontal == 2:
                pipe_rows = (0, DOUBLE_OUTER_ROWS[1]) if is_up else (DOUBLE_OUTER_ROWS[0], LAST)
                middle_rows = (0, DOUBLE_INNER_ROW) if is_up else (DOUBLE_INNER_ROW, LAST)
            else:
                pipe_rows = (0, SINGLE_ROW) if is_up else (SINGLE_ROW, LAST)
                middle_rows = (0, SINGLE_ROW) if is_up else (SINGLE_ROW, LAST)
            fill(pipes, DOUBLE_OUTER_COLS, pipe_rows)
            fill(middles, DOUBLE_INNER_COLS, middle_rows)

    # Horizontal arms.
    for present, is_left in ((left, True), (right, False)):
        if not present:
            continue
        other = right if is_left else left
        if present == 1:
            near = DOUBLE_OUTER_COLS[0] + 1 if is_left else DOUBLE_OUTER_COLS[1] - 1
            far = DOUBLE_OUTER_COLS[1] if is_left else DOUBLE_OUTER_COLS[0]
            centre = SINGLE_COLS[1] if is_left else SINGLE_COLS[0]
            end = single_end(is_left, other, vertical, up and down, near, far, centre)
            cols = (0, LAST) if end is None else ((0, end) if is_left else (end, LAST))
            fill(lines, cols, (SINGLE_ROW, SINGLE_ROW))
        else:
            if other:
                pipe_cols, middle_cols = (0, LAST), (0, LAST)
            elif vertical == 2:
                pipe_cols = (0, DOUBLE_OUTER_COLS[1]) if is_left else (DOUBLE_OUTER_COLS[0], LAST)
                middle_cols = (0, DOUBLE_INNER_COLS[1]) if is_left else (DOUBLE_INNER_COLS[0], LAST)
            elif vertical == 1:
                pipe_cols = (0, SINGLE_COLS[1]) if is_left else (SINGLE_COLS[0], LAST)
                middle_cols = (0, SINGLE_COLS[0] - 1) if is_left else (SINGLE_COLS[1] + 1, LAST)
            else:
                pipe_cols, middle_cols = (0, LAST), (0, LAST)
            fill(pipes, pipe_cols, DOUBLE_OUTER_ROWS)
            fill(middles, middle_cols, (DOUBLE_INNER_ROW, DOUBLE_INNER_ROW))

    pixels = (pipes - middles) | lines
    return bytes(
        sum(0x80 >> c for c in range(GLYPH_ROWS) if (r, c) in pixels) for r in range(GLYPH_ROWS)
    )


def picture_glyph(picture):
    rows = picture.strip().split("\n")
    assert len(rows) == GLYPH_ROWS and all(len(r) == GLYPH_ROWS for r in rows), picture
    return bytes(sum(0x80 >> c for c, ch in enumerate(row) if ch == "#") for row in rows)


def read_psf1(path):
    """Returns the glyphs of a PSF1 font with its Unicode table: {code point: glyph rows}."""
    data = gzip.open(path).read()
    if data[:2] != PSF1_MAGIC:
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != GLYPH_ROWS or not mode & PSF1_MODEHASTAB:
        sys.exit(f"{path}: need an 8-row font with a Unicode table")
    count = 512 if mode & PSF1_MODE512 else 256
    glyphs = [data[4 + i * height : 4 + (i + 1) * height] for i in range(count)]
    table = data[4 + count * height :]
    by_code_point = {}
    glyph, in_sequence = 0, False
    for i in range(0, len(table) - 1, 2):
        value = table[i] | table[i + 1] << 8
        if value == UNICODE_SEPARATOR:
            glyph, in_sequence = glyph + 1, False
            if glyph == count:
                break
        elif value == UNICODE_SEQUENCE_START:
            in_sequence = True
        elif not in_sequence:
            by_code_point.setdefault(value, glyphs[glyph])
    return by_code_point


def code_page_437():
    """The Unicode code point shown for each byte 0..255."""
    points = [ord(c) for c in CONTROL_PICTURES]
    points += list(range(0x20, 0x7F))
    points.append(ord(HOUSE))
    points += [ord(bytes([b]).decode("cp437")) for b in range(0x80, 0x100)]
    return points


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    font = read_psf1(source)
    glyphs = []
    for byte, point in enumerate(code_page_437()):
        if byte in BOX_ARMS:
            glyphs.append(box_glyph(*BOX_ARMS[byte]))
        elif byte in DRAWN:
            glyphs.append(picture_glyph(DRAWN[byte]))
        elif point in font:
            glyphs.append(font[point])
        elif point == 0:
            glyphs.append(bytes(GLYPH_ROWS))
        else:
            sys.exit(f"no glyph for byte 0x{byte:02X} (U+{point:04X})")

    out = sys.stdout
    out.write("// Font 0's 256 glyphs in code page 437 order, 8 rows each, top row first, bit 7 the\n")
    out.write("// leftmost pixel. Written by tools/make_bitmap_font.py from console-setup-linux's\n")
    out.write("// Uni2-VGA8.psf.gz (public domain) with the glyphs it lacks drawn by hand; do not edit.\n")
    for byte, (point, rows) in enumerate(zip(code_page_437(), glyphs)):
        values = ", ".join(f"0x{r:02X}" for r in rows)
        out.write(f"/* 0x{byte:02X} U+{point:04X} */ {{{values}}},\n")


if __name__ == "__main__":
    main()
