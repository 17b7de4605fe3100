#pragma once

#include "XlsWriter.h"

// What a sheet keeps of its cells and their formatting, as the workbook and its record encoder read it.

enum XlsCellKind : quint8 { kNumber, kText, kEmpty };

// Style bits of a cell: low byte flags, high byte the palette index of the fill (0 for none).
constexpr quint16 kBorders = 0x01;
constexpr quint16 kCentred = 0x02;

// A cell's place as one number that sorts row by row: the row (from 0) above the column (from 0).
inline quint32 XlsPosition(int row, int column)
{
    return quint32(row) << 8 | quint32(column);
}

struct XlsSheet::Cell {
    union {
        double number;
        quint32 string;
    };
    quint16 row; // from 0
    quint8 column;
    quint8 kind;
    quint32 position() const { return XlsPosition(row, column); }
};
