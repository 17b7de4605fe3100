"""Reads an .xls file with xlrd and prints what it holds as JSON, for the tests to compare.

usage: xls_dump.py FILE            every sheet with its cells, formats, merges, widths and selected cell
       xls_dump.py --summary FILE  every sheet's size, its number count and sum, its text count

Cells are keyed by their A1 reference. A cell's "v" is "t:" + its text, "n:" + its number (%.15g) or
"b:" for a blank cell that carries only formatting; its "s" lists the formatting: "box" for thin lines on
all four edges (else "edges=L,R,T,B" with the line styles when any), "fill=R,G,B" for a solid fill, and
"centre" for centred contents. The selected cell is read from the sheet's Selection record, which xlrd
does not interpret, by walking the sheet's records from where xlrd found the sheet.
"""
import json
import struct
import sys

import xlrd


def column_name(c):
    name = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        name = chr(ord("A") + rem) + name
    return name


def ref(r, c):
    return "%s%d" % (column_name(c), r + 1)


def value_text(cell):
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return "t:" + cell.value
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return "n:" + ("%.15g" % cell.value)
    if cell.ctype == xlrd.XL_CELL_BLANK:
        return "b:"
    return "?%d:%r" % (cell.ctype, cell.value)


def style_text(book, xf):
    parts = []
    b = xf.border
    edges = (b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style)
    if edges == (1, 1, 1, 1):
        parts.append("box")
    elif any(edges):
        parts.append("edges=%d,%d,%d,%d" % edges)
    if xf.background.fill_pattern == 1:
        rgb = book.colour_map.get(xf.background.pattern_colour_index)
        parts.append("fill=%s" % (",".join(str(v) for v in rgb) if rgb else "none"))
    if xf.alignment.hor_align == 2:
        parts.append("centre")
    return " ".join(parts)


def records(stream, pos):
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        yield rtype, stream[pos + 4 : pos + 4 + size]
        if rtype == 0x000A:
            return
        pos += 4 + size


def selections(path, book):
    with open(path, "rb") as f:
        doc = xlrd.compdoc.CompDoc(f.read(), logfile=sys.stderr)
    # The same view of the stream that xlrd took its sheet positions from.
    stream, _base, _size = doc.locate_named_stream("Workbook")
    found = []
    for pos in book._sh_abs_posn:
        selected = None
        for rtype, data in records(stream, pos):
            if rtype == 0x001D:
                _pane, row, col = struct.unpack_from("<BHH", data, 0)
                selected = ref(row, col)
        found.append(selected)
    return found


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True, logfile=sys.stderr)
    selected = selections(path, book)
    sheets = []
    for index, sh in enumerate(book.sheets()):
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                cells[ref(r, c)] = {"v": value_text(cell), "s": style_text(book, book.xf_list[cell.xf_index])}
        merges = sorted(ref(rlo, clo) + ":" + ref(rhi - 1, chi - 1) for rlo, rhi, clo, chi in sh.merged_cells)
        widths = {column_name(c): info.width for c, info in sh.colinfo_map.items()}
        sheets.append({"name": sh.name, "cells": cells, "merges": merges, "widths": widths,
                       "selected": selected[index]})
    return {"sheets": sheets}


def summary(path):
    book = xlrd.open_workbook(path, logfile=sys.stderr)
    sheets = []
    for sh in book.sheets():
        numbers = 0
        total = 0.0
        texts = 0
        for r in range(sh.nrows):
            for cell in sh.row(r):
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    numbers += 1
                    total += cell.value
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    texts += 1
        last = [value_text(cell) for cell in sh.row(sh.nrows - 1)] if sh.nrows else []
        sheets.append({"name": sh.name, "rows": sh.nrows, "columns": sh.ncols, "numbers": numbers,
                       "sum": "%.15g" % total, "texts": texts, "lastRow": last})
    return {"sheets": sheets}


def main():
    args = sys.argv[1:]
    result = summary(args[1]) if args[0] == "--summary" else dump(args[0])
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
