#pragma once

#include "XlsWriter.h"

// What a sheet keeps of its cells and their formatting, as the workbook and its record encoder read it.

// A number is kept as a whole number where it is one that fits in 32 bits (ids, whole amounts), else in
// the sheet's list of numbers.
enum XlsCellKind : quint8 { kNumber, kWhole, kText, kEmpty };

// Style bits of a cell: low byte flags, high byte the palette index of the fill (0 for none).
constexpr quint16 kBorders = 0x01;
constexpr quint16 kCentred = 0x02;

// A cell's place as one number that sorts row by row: the row (from 0) above the column (from 0).
inline quint32 XlsPosition(int row, int column)
{
    return quint32(row) << 8 | quint32(column);
}

// Eight bytes a cell.
struct XlsSheet::Cell {
    // kWhole: the number itself; kNumber: where the number is in the sheet's numbers; kText: the index of
    // the shared string.
    quint32 value;
    quint16 row; // from 0
    quint8 column;
    quint8 kind;
    quint32 position() const { return XlsPosition(row, column); }
};
