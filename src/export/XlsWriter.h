#pragma once

#include "common/Error.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// A failure to build or save a workbook; a failed save carries the system's text.
class XlsError : public PotkitError {
public:
    using PotkitError::PotkitError;
};

// A rectangle of cells, both ends included. Rows and columns count from 1 as the sheet shows them:
// row 1, column 1 is A1.
struct XlsRange {
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 1;
    int lastColumn = 1;
};

struct XlsColour {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    friend bool operator==(const XlsColour&, const XlsColour&) = default;
};

class XlsWorkbook;

// A text the workbook holds once, for writing into many cells without looking it up for each.
struct XlsSharedText {
    quint32 index = 0;
};

// One worksheet of an .xls workbook (Excel 97-2003, BIFF8). Cells are numbers or texts; a cell written
// twice keeps the last value. Cells may be written in any order, though row by row is the fast way.
class XlsSheet {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    const QString& name() const { return m_name; }

    void setNumber(int row, int column, double value);
    // An empty text leaves the cell empty, as typing nothing into it would.
    void setText(int row, int column, const QString& text);
    // A text of this sheet's workbook.
    void setText(int row, int column, XlsSharedText text);
    // The range shows as one cell holding its top-left cell's content. Merged ranges must not overlap.
    void merge(const XlsRange& range);
    // Contents centred horizontally.
    void centre(const XlsRange& range);
    // A thin continuous line on every outer edge and every inner line of the range.
    void drawBorders(const XlsRange& range);
    // A solid fill of the colour.
    void fill(const XlsRange& range, XlsColour colour);
    // The width in characters of the default font, as a spreadsheet program's column width setting takes it.
    void setColumnWidth(int column, double characters);
    // The cell selected (and active) when the file is opened; A1 unless set.
    void select(int row, int column);

private:
    friend class XlsWorkbook;
    struct Cell;
    XlsSheet(XlsWorkbook& book, QString name);

    void put(int row, int column, quint8 kind, quint32 value);
    void style(const XlsRange& range, const std::function<void(quint16&)>& change);
    // Sorts the cells by position, keeping the last one written where a cell was written twice.
    void settle();

    XlsWorkbook& m_book;
    QString m_name;
    // In the order written until settled.
    std::deque<Cell> m_cells;
    // The numbers that are not whole or do not fit in a cell.
    std::vector<double> m_numbers;
    bool m_sorted = true;
    // Formatting of single cells, by position; cells without content get a blank cell record.
    QHash<quint32, quint16> m_styles;
    std::vector<XlsRange> m_merges;
    QSet<quint32> m_merged;
    QMap<int, quint16> m_widths;
    int m_selectedRow = 0;
    int m_selectedColumn = 0;
};

// An .xls workbook built in memory and written in one go. Texts go through the workbook's shared string
// table, so a text used in many cells is stored once.
class XlsWorkbook {
public:
    XlsWorkbook();
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;

    // A sheet name has 1 to 31 characters, none of : \ / ? * [ ], does not begin or end with an
    // apostrophe and is not used by another sheet of the workbook, whatever the case.
    static bool isValidSheetName(const QString& name);
    // Appends a sheet; throws XlsError for a name that is not valid or is taken.
    XlsSheet& addSheet(const QString& name);
    int sheetCount() const { return static_cast<int>(m_sheets.size()); }
    XlsSheet& sheet(int index) { return *m_sheets.at(index); }
    // The workbook's one copy of a text; throws XlsError for an empty text or one longer than a cell holds.
    XlsSharedText share(const QString& text);

    // Writes the workbook to path through a temporary file in the same folder, which replaces path only
    // when it is complete. keepGoing, when given, is asked now and then while writing; when it answers
    // false the save is abandoned and false returned. Either way, or on an error (XlsError with the
    // system's text), no partial file is left and an earlier file at path stays as it was.
    bool save(const QString& path, const std::function<bool()>& keepGoing = {});

private:
    friend class XlsSheet;
    class BiffEncoder;
    quint8 paletteIndex(XlsColour colour);

    std::vector<std::unique_ptr<XlsSheet>> m_sheets;
    QHash<QString, quint32> m_stringIndex;
    std::vector<QString> m_strings;
    // The colour palette: the format's 56 standard entries, where fills may claim entries of their own.
    std::vector<XlsColour> m_palette;
    int m_customColours = 0;
};
