/*
 * Collects the cells, formatting and layout of .xls sheets in memory and hands the workbook to the
 * encoder that writes it to disk. Callers count rows and columns from 1; cell positions are
 * checked and kept from 0. Cells are appended in the order written, and settling sorts them and
 * drops overwritten ones, while styles sit apart, keyed by position, so a cell can be formatted
 * without content. Texts and fill colours belong to the workbook, and the sheets refer to them by
 * index.
 */
#include "XlsWriter.h"

#include "BiffEncoder.h"
#include "CompoundFile.h"
#include "XlsCells.h"

#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The standard colours of palette entries 8 to 63.
constexpr std::array<quint32, 56> kStandardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
// Entry 0 of m_palette has index 8, so the 56 entries use 8 to 63 and a fill never gets index 0,
// which a style keeps for no fill.
constexpr int kFirstPaletteIndex = 8;

void CheckRange(const XlsRange& r)
{
    if (r.firstRow < 1 || r.lastRow > XlsSheet::kMaxRows || r.firstColumn < 1 ||
        r.lastColumn > XlsSheet::kMaxColumns || r.firstRow > r.lastRow || r.firstColumn > r.lastColumn)
        throw XlsError(
            QStringLiteral("The range R%1C%2:R%3C%4 lies outside a sheet's %5 rows and %6 columns.")
                .arg(r.firstRow)
                .arg(r.firstColumn)
                .arg(r.lastRow)
                .arg(r.lastColumn)
                .arg(XlsSheet::kMaxRows)
                .arg(XlsSheet::kMaxColumns));
}

} // namespace

XlsSheet::XlsSheet(XlsWorkbook& book, QString name) : m_book(book), m_name(std::move(name)) {}

// The check comes before the narrowing: row 65536 and column 256 become 65535 and 255, the largest
// values the two fields hold.
void XlsSheet::put(int row, int column, quint8 kind, quint32 value)
{
    CheckRange({row, column, row, column});
    Cell cell;
    cell.value = value;
    cell.row = static_cast<quint16>(row - 1);
    cell.column = static_cast<quint8>(column - 1);
    cell.kind = kind;
    // Strictly less, so writing the same position twice in a row also counts as out of order and
    // makes settle() remove the duplicate.
    const bool after = m_cells.empty() || m_cells.back().position() < cell.position();
    // An empty cell matters only where it clears a value written before; past the last cell written,
    // in order, there is none to clear.
    if (kind == kEmpty && m_sorted && after)
        return;
    m_sorted = m_sorted && after;
    m_cells.push_back(cell);
}

void XlsSheet::setNumber(int row, int column, double value)
{
    if (!std::isfinite(value))
        throw XlsError(QStringLiteral("A cell cannot hold %1.").arg(value));
    constexpr double kLeast = std::numeric_limits<qint32>::min();
    constexpr double kMost = std::numeric_limits<qint32>::max();
    // The range is tested before the cast, which is undefined for a double that does not fit. So
    // 12 is kept whole, while 2.5 and 3000000000 go to m_numbers, as does negative zero, whose
    // sign an integer would lose.
    if (value >= kLeast && value <= kMost && value == std::trunc(value) &&
        !(value == 0 && std::signbit(value))) {
        put(row, column, kWhole, static_cast<quint32>(static_cast<qint32>(value)));
        return;
    }
    // The size before the append is the new number's index. put() goes first because it throws for
    // a cell outside the sheet, and then m_numbers must not grow.
    put(row, column, kNumber, static_cast<quint32>(m_numbers.size()));
    m_numbers.push_back(value);
}

void XlsSheet::setText(int row, int column, const QString& text)
{
    if (text.isEmpty()) {
        put(row, column, kEmpty, 0);
        return;
    }
    setText(row, column, m_book.share(text));
}

void XlsSheet::setText(int row, int column, XlsSharedText text)
{
    put(row, column, kText, text.index);
}

void XlsSheet::style(const XlsRange& range, const std::function<void(quint16&)>& change)
{
    CheckRange(range);
    // The hash's [] inserts a zero entry for a cell without formatting, so change starts from 0
    // there and otherwise edits the bits already set.
    for (int r = range.firstRow - 1; r < range.lastRow; ++r)
        for (int c = range.firstColumn - 1; c < range.lastColumn; ++c)
            change(m_styles[XlsPosition(r, c)]);
}

void XlsSheet::centre(const XlsRange& range)
{
    style(range, [](quint16& s) { s |= kCentred; });
}

void XlsSheet::drawBorders(const XlsRange& range)
{
    style(range, [](quint16& s) { s |= kBorders; });
}

void XlsSheet::fill(const XlsRange& range, XlsColour colour)
{
    const quint16 index = m_book.paletteIndex(colour);
    // Keeps the flags in the low byte and replaces any earlier fill: flags 0x01 with index 13 give
    // 0x0D01.
    style(range, [index](quint16& s) { s = static_cast<quint16>((s & 0xFF) | index << 8); });
}

void XlsSheet::merge(const XlsRange& range)
{
    CheckRange(range);
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        throw XlsError(QStringLiteral("A merged range needs more than one cell."));
    QVector<quint32> cells;
    for (int r = range.firstRow - 1; r < range.lastRow; ++r)
        for (int c = range.firstColumn - 1; c < range.lastColumn; ++c) {
            const quint32 p = XlsPosition(r, c);
            // Overlapping merges make a file that spreadsheet programs refuse to open as it is.
            if (m_merged.contains(p))
                throw XlsError(QStringLiteral("The range R%1C%2:R%3C%4 overlaps a merged range.")
                                   .arg(range.firstRow)
                                   .arg(range.firstColumn)
                                   .arg(range.lastRow)
                                   .arg(range.lastColumn));
            cells.append(p);
        }
    // Marked only after the whole range has passed, so a refused merge leaves m_merged and
    // m_merges unchanged.
    for (quint32 p : cells)
        m_merged.insert(p);
    m_merges.push_back(range);
}

void XlsSheet::setColumnWidth(int column, double characters)
{
    CheckRange({1, column, 1, column});
    // Stored in 1/256 of the default font's digit width, the cell padding (5 pixels at that font's
    // 7-pixel digits) included, as a spreadsheet program stores the width its setting asks for.
    const double units = characters <= 0 ? 0 : std::floor((characters * 7 + 5) / 7 * 256);
    // A width of 10 gives 75 / 7 * 256, cut to 2742. The cap keeps the value within the 16 bits it
    // is cast to.
    m_widths[column - 1] = static_cast<quint16>(std::min(units, 65535.0));
}

void XlsSheet::select(int row, int column)
{
    CheckRange({row, column, row, column});
    m_selectedRow = row - 1;
    m_selectedColumn = column - 1;
}

void XlsSheet::settle()
{
    if (m_sorted)
        return;
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Cell& a, const Cell& b) { return a.position() < b.position(); });
    // Equal positions stay in the order written: keep the last of each run.
    auto out = m_cells.begin();
    // Compacts in place, as out never overtakes it. Writing A1=1, B1=2, A1=3 sorts to 1, 3, 2 and
    // leaves 3, 2.
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        const auto next = std::next(it);
        if (next == m_cells.end() || next->position() != it->position())
            *out++ = *it;
    }
    m_cells.erase(out, m_cells.end());
    m_sorted = true;
}

XlsWorkbook::XlsWorkbook()
{
    for (quint32 rgb : kStandardPalette)
        m_palette.push_back(
            {static_cast<quint8>(rgb >> 16), static_cast<quint8>(rgb >> 8), static_cast<quint8>(rgb)});
}

// Defined here, where XlsSheet::Cell is complete: destroying the sheets destroys their deques of
// cells, and the header only declares that type.
XlsWorkbook::~XlsWorkbook() = default;

bool XlsWorkbook::isValidSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return forbidden.contains(c); });
}

XlsSheet& XlsWorkbook::addSheet(const QString& name)
{
    if (!isValidSheetName(name))
        throw XlsError(QStringLiteral("\"%1\" cannot be a sheet name.").arg(name));
    for (const auto& sheet : m_sheets)
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            throw XlsError(QStringLiteral("The workbook already has a sheet named \"%1\".").arg(name));
    // Each sheet has its own allocation, so the reference returned stays valid when m_sheets
    // grows. The sheet's constructor is private, which rules out std::make_unique.
    m_sheets.push_back(std::unique_ptr<XlsSheet>(new XlsSheet(*this, name)));
    return *m_sheets.back();
}

XlsSharedText XlsWorkbook::share(const QString& text)
{
    // A text found here passed the checks below when it was first stored, so repeats skip them.
    const auto found = m_stringIndex.constFind(text);
    if (found != m_stringIndex.cend())
        return {*found};
    if (text.isEmpty())
        throw XlsError(QStringLiteral("An empty text leaves its cell empty; it is not shared."));
    // The cell holds at most 32,767 characters.
    if (text.size() > 0x7FFF)
        throw XlsError(
            QStringLiteral("A cell holds at most 32767 characters; the text has %1.").arg(text.size()));
    const auto index = static_cast<quint32>(m_strings.size());
    m_stringIndex.insert(text, index);
    m_strings.push_back(text);
    return {index};
}

// Gives the index of the colour, claiming an entry if the palette lacks it. The first such colour
// takes slot 55, index 63, the next slot 54, index 62; asking again for either finds it by the
// search.
quint8 XlsWorkbook::paletteIndex(XlsColour colour)
{
    const auto found = std::find(m_palette.begin(), m_palette.end(), colour);
    if (found != m_palette.end())
        return static_cast<quint8>(kFirstPaletteIndex + (found - m_palette.begin()));
    // A colour of our own takes an entry from the end of the palette, where the greys are.
    const int slot = static_cast<int>(m_palette.size()) - 1 - m_customColours;
    if (slot < 0)
        throw XlsError(QStringLiteral("The palette has no room for another colour."));
    ++m_customColours;
    m_palette[slot] = colour;
    return static_cast<quint8>(kFirstPaletteIndex + slot);
}

bool XlsWorkbook::save(const QString& path, const std::function<bool()>& keepGoing)
{
    QSaveFile file(path);
    // The writer buffers what it writes itself; unbuffered, each write reaches the system at once, and a
    // failure is reported with the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw XlsError(file.errorString());
    // An unfinished QSaveFile takes its temporary file away with it, leaving path untouched.
    CompoundFileWriter out(file);
    if (!BiffEncoder(*this, out, keepGoing).write())
        return false;
    if (!file.commit())
        throw XlsError(file.errorString());
    return true;
}
