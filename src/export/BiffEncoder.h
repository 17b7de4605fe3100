#pragma once

#include "XlsWriter.h"

class CompoundFileWriter;

// Encodes a workbook as the records of an .xls file's workbook stream: globals first, then each sheet.
// Positions that are only known later (where each sheet begins) are written as 0 and patched.
class XlsWorkbook::BiffEncoder {
public:
    BiffEncoder(XlsWorkbook& book, CompoundFileWriter& out, const std::function<bool()>& keepGoing);
    // Writes the whole stream; false when keepGoing answered false.
    bool write();

private:
    class Bytes;
    struct Entry;

    void record(quint16 type, const Bytes& data);
    void record(quint16 type, const char* data, std::size_t size);
    template <typename... T> void simple(quint16 type, T... values);
    void bof(quint16 substream);
    // Returns where each sheet's position is to be patched in.
    std::vector<quint64> writeGlobals(quint64 stringCells);
    // A cell format: style formats ignore (flag set) the attribute groups in "ignored"; cell formats
    // inherit from the Normal style except the groups their style sets.
    void xf(bool isStyle, quint8 ignored, quint16 style);
    // The shared strings, split over Continue records; a string split across two records starts its
    // second part with its character-width flag again. ExtSst lists where every few strings begin.
    void writeStrings(quint64 stringCells);
    quint16 xfOf(quint16 style) const;
    bool writeSheet(XlsSheet& sheet, bool first);
    // The cells and the formatted empty cells in position order, a block of 32 rows at a time.
    bool writeCells(const XlsSheet& sheet, const std::vector<quint32>& styled);
    void writeBlock(std::vector<Entry>& block);

    XlsWorkbook& m_book;
    CompoundFileWriter& m_out;
    const std::function<bool()>& m_keepGoing;
    // Cell format index of each style in use, in style order.
    QMap<quint16, quint16> m_xf;
};
