// The workbook is written from the published description of the format ([MS-XLS], BIFF8): a globals
// substream (fonts, cell formats, palette, sheet list, shared strings) followed by one substream per sheet,
// all in the "Workbook" stream of a compound file.
#include "XlsWriter.h"

#include "CompoundFile.h"

#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum CellKind : quint8 { kNumber, kText, kEmpty };

// Style bits of a cell: low byte flags, high byte the palette index of the fill (0 for none).
constexpr quint16 kBorders = 0x01;
constexpr quint16 kCentred = 0x02;

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kRow = 0x0208;
constexpr quint16 kNumberRecord = 0x0203;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kBlank = 0x0201;
constexpr quint16 kMergeCells = 0x00E5;

// A record holds at most this many bytes after its 4-byte header.
constexpr std::size_t kMaxRecordData = 8224;
// One MergeCells record holds at most this many ranges.
constexpr std::size_t kMergesPerRecord = 1026;
// Excel groups the rows of a sheet in blocks of 32: the row records of a block, then its cells.
constexpr int kRowsPerBlock = 32;
// The cell formats 0 to 14 are style formats and 15 is the default cell format; ours follow.
constexpr quint16 kDefaultXf = 15;
constexpr quint16 kFirstCellXf = 16;
// Palette colour indexes the format reserves for "automatic".
constexpr quint16 kAutoColour = 64;
constexpr quint16 kAutoBackground = 65;
// The standard colours of palette entries 8 to 63.
constexpr std::array<quint32, 56> kStandardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
constexpr int kFirstPaletteIndex = 8;

quint32 Position(int row, int column)
{
    return quint32(row) << 8 | quint32(column);
}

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

bool FitsInBytes(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

// A record's data being put together.
class Bytes {
public:
    template <typename T> Bytes& add(T value)
    {
        const auto* p = reinterpret_cast<const char*>(&value);
        m_data.insert(m_data.end(), p, p + sizeof value);
        return *this;
    }
    // The characters of a text, one byte each where they all fit in one, else two; the flag byte first.
    Bytes& chars(const QString& text)
    {
        const bool wide = !FitsInBytes(text);
        add<quint8>(wide ? 1 : 0);
        for (QChar c : text) {
            if (wide)
                add<quint16>(c.unicode());
            else
                add<quint8>(static_cast<quint8>(c.unicode()));
        }
        return *this;
    }
    const std::vector<char>& data() const { return m_data; }
    std::size_t size() const { return m_data.size(); }

private:
    std::vector<char> m_data;
};

} // namespace

struct XlsSheet::Cell {
    union {
        double number;
        quint32 string;
    };
    quint16 row; // from 0
    quint8 column;
    quint8 kind;
    quint32 position() const { return Position(row, column); }
};

// What one cell record says.
struct XlsSheet::Entry {
    quint16 row;
    quint8 column;
    quint8 kind;
    quint16 xf;
    double number;
    quint32 string;
};

XlsSheet::XlsSheet(XlsWorkbook& book, QString name) : m_book(book), m_name(std::move(name)) {}

void XlsSheet::put(int row, int column, quint8 kind, double number, quint32 string)
{
    CheckRange({row, column, row, column});
    Cell cell;
    cell.row = static_cast<quint16>(row - 1);
    cell.column = static_cast<quint8>(column - 1);
    cell.kind = kind;
    if (kind == kNumber)
        cell.number = number;
    else
        cell.string = string;
    if (!m_cells.empty() && m_cells.back().position() >= cell.position())
        m_sorted = false;
    m_cells.push_back(cell);
}

void XlsSheet::setNumber(int row, int column, double value)
{
    if (!std::isfinite(value))
        throw XlsError(QStringLiteral("A cell cannot hold %1.").arg(value));
    put(row, column, kNumber, value, 0);
}

void XlsSheet::setText(int row, int column, const QString& text)
{
    if (text.isEmpty()) {
        put(row, column, kEmpty, 0, 0);
        return;
    }
    // The cell holds at most 32,767 characters.
    if (text.size() > 0x7FFF)
        throw XlsError(
            QStringLiteral("A cell holds at most 32767 characters; the text has %1.").arg(text.size()));
    put(row, column, kText, 0, m_book.stringIndex(text));
}

void XlsSheet::style(const XlsRange& range, const std::function<void(quint16&)>& change)
{
    CheckRange(range);
    for (int r = range.firstRow - 1; r < range.lastRow; ++r)
        for (int c = range.firstColumn - 1; c < range.lastColumn; ++c)
            change(m_styles[Position(r, c)]);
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
            const quint32 p = Position(r, c);
            // Overlapping merges make a file that spreadsheet programs refuse to open as it is.
            if (m_merged.contains(p))
                throw XlsError(QStringLiteral("The range R%1C%2:R%3C%4 overlaps a merged range.")
                                   .arg(range.firstRow)
                                   .arg(range.firstColumn)
                                   .arg(range.lastRow)
                                   .arg(range.lastColumn));
            cells.append(p);
        }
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
    m_sheets.push_back(std::unique_ptr<XlsSheet>(new XlsSheet(*this, name)));
    return *m_sheets.back();
}

quint32 XlsWorkbook::stringIndex(const QString& text)
{
    const auto found = m_stringIndex.constFind(text);
    if (found != m_stringIndex.cend())
        return *found;
    const auto index = static_cast<quint32>(m_strings.size());
    m_stringIndex.insert(text, index);
    m_strings.push_back(text);
    return index;
}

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

// Writes the workbook stream: globals first, then each sheet. Positions that are only known later
// (where each sheet begins) are written as 0 and patched.
class XlsWorkbook::Writer {
public:
    Writer(XlsWorkbook& book, CompoundFileWriter& out, const std::function<bool()>& keepGoing)
        : m_book(book), m_out(out), m_keepGoing(keepGoing)
    {
    }

    bool write()
    {
        quint64 stringCells = 0;
        for (const auto& sheet : m_book.m_sheets) {
            sheet->settle();
            for (const XlsSheet::Cell& cell : sheet->m_cells)
                stringCells += cell.kind == kText;
            for (quint16 style : std::as_const(sheet->m_styles))
                if (style && !m_xf.contains(style))
                    m_xf.insert(style, 0);
        }
        quint16 next = kFirstCellXf;
        for (auto it = m_xf.begin(); it != m_xf.end(); ++it)
            it.value() = next++;
        const std::vector<quint64> sheetPositions = writeGlobals(stringCells);
        for (std::size_t i = 0; i < m_book.m_sheets.size(); ++i) {
            const auto position = static_cast<quint32>(m_out.position());
            m_out.patch(sheetPositions[i], &position, sizeof position);
            if (!writeSheet(*m_book.m_sheets[i], i == 0))
                return false;
        }
        m_out.finish(QStringLiteral("Workbook"));
        return true;
    }

private:
    void record(quint16 type, const Bytes& data) { record(type, data.data().data(), data.size()); }
    void record(quint16 type, const char* data, std::size_t size)
    {
        const std::array<quint16, 2> header = {type, static_cast<quint16>(size)};
        m_out.write(header.data(), 4);
        m_out.write(data, size);
    }
    template <typename... T> void simple(quint16 type, T... values)
    {
        Bytes data;
        (data.add(values), ...);
        record(type, data);
    }

    void bof(quint16 substream)
    {
        simple<quint16, quint16, quint16, quint16, quint32, quint32>(kBof, 0x0600, substream, 0x0DBB, 0x07CC,
                                                                     0, 6);
    }

    // Returns where each sheet's position is to be patched in.
    std::vector<quint64> writeGlobals(quint64 stringCells)
    {
        bof(0x0005);
        simple<quint16>(0x00E1, 1200); // InterfaceHdr: the UTF-16 code page
        simple<quint16>(0x00C1, 0);    // Mms
        record(0x00E2, nullptr, 0);    // InterfaceEnd
        Bytes access;
        const QString writer = QStringLiteral("Potkit");
        access.add<quint16>(static_cast<quint16>(writer.size())).chars(writer);
        while (access.size() < 112)
            access.add<quint8>(' ');
        record(0x005C, access);        // WriteAccess
        simple<quint16>(0x0042, 1200); // CodePage
        simple<quint16>(0x0161, 0);    // Dsf
        Bytes tabIds;
        for (std::size_t i = 0; i < m_book.m_sheets.size(); ++i)
            tabIds.add<quint16>(static_cast<quint16>(i + 1));
        record(0x013D, tabIds);     // RRTabId
        simple<quint16>(0x0019, 0); // WinProtect
        simple<quint16>(0x0012, 0); // Protect
        simple<quint16>(0x0013, 0); // Password
        simple<quint16>(0x01AF, 0); // Prot4Rev
        simple<quint16>(0x01BC, 0); // Prot4RevPass
        simple<quint16, quint16, quint16, quint16, quint16, quint16, quint16, quint16, quint16>(
            0x003D, 0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 600); // Window1: the first sheet active
        simple<quint16>(0x0040, 0);                              // Backup
        simple<quint16>(0x008D, 0);                              // HideObj
        simple<quint16>(0x0022, 0);                              // Date1904: dates count from 1900
        simple<quint16>(0x000E, 1);                              // CalcPrecision
        simple<quint16>(0x01B7, 0);                              // RefreshAll
        simple<quint16>(0x00DA, 0);                              // BookBool
        // Fonts 0 to 3 are expected to exist (index 4 is never used); all four are the default font.
        for (int i = 0; i < 4; ++i) {
            Bytes font;
            const QString name = QStringLiteral("Arial");
            font.add<quint16>(200).add<quint16>(0).add<quint16>(0x7FFF).add<quint16>(400);
            font.add<quint16>(0).add<quint8>(0).add<quint8>(0).add<quint8>(0).add<quint8>(0);
            font.add<quint8>(static_cast<quint8>(name.size())).chars(name);
            record(0x0031, font);
        }
        for (int i = 0; i < kDefaultXf; ++i)
            xf(true, i == 0 ? 0x00 : 0xF4, 0);
        xf(false, 0, 0);
        for (auto it = m_xf.cbegin(); it != m_xf.cend(); ++it)
            xf(false, 0, it.key());
        simple<quint16, quint8, quint8>(0x0293, 0x8000, 0, 0xFF); // Style: "Normal" on format 0
        Bytes palette;
        palette.add<quint16>(static_cast<quint16>(m_book.m_palette.size()));
        for (const XlsColour& c : m_book.m_palette)
            palette.add(c.red).add(c.green).add(c.blue).add<quint8>(0);
        record(0x0092, palette);
        std::vector<quint64> positions;
        for (const auto& sheet : m_book.m_sheets) {
            Bytes entry;
            entry.add<quint32>(0).add<quint8>(0).add<quint8>(0);
            entry.add<quint8>(static_cast<quint8>(sheet->name().size())).chars(sheet->name());
            positions.push_back(m_out.position() + 4);
            record(kBoundSheet, entry);
        }
        simple<quint16, quint16>(0x008C, 1, 86); // Country
        writeStrings(stringCells);
        record(kEof, nullptr, 0);
        return positions;
    }

    // A cell format: style formats ignore (flag set) the attribute groups in "ignored"; cell formats
    // inherit from the Normal style except the groups their style sets.
    void xf(bool isStyle, quint8 ignored, quint16 style)
    {
        const quint16 fill = style >> 8;
        const bool borders = style & kBorders;
        quint8 used = isStyle ? ignored : 0;
        if (!isStyle) {
            used |= (style & kCentred) ? 0x10 : 0;
            used |= borders ? 0x20 : 0;
            used |= fill ? 0x40 : 0;
        }
        Bytes data;
        data.add<quint16>(0).add<quint16>(0);
        data.add<quint16>(isStyle ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell has Normal
        data.add<quint8>(0x20 | ((style & kCentred) ? 2 : 0)); // bottom aligned, centred when asked
        data.add<quint8>(0).add<quint8>(0).add<quint8>(used);
        // Thin (1) lines on all four edges in the automatic colour.
        const quint32 lines = borders ? 0x1111u | kAutoColour << 16 | kAutoColour << 23 : 0;
        const quint32 topBottom = borders ? kAutoColour | kAutoColour << 7 : 0;
        data.add<quint32>(lines);
        data.add<quint32>(topBottom | (fill ? 1u << 26 : 0)); // pattern 1: solid
        data.add<quint16>(static_cast<quint16>((fill ? fill : kAutoColour) | kAutoBackground << 7));
        record(0x00E0, data);
    }

    // The shared strings, split over Continue records; a string split across two records starts its
    // second part with its character-width flag again. ExtSst lists where every few strings begin.
    void writeStrings(quint64 stringCells)
    {
        const std::vector<QString>& strings = m_book.m_strings;
        const std::size_t perBucket = std::max<std::size_t>(8, strings.size() / 128 + 1);
        std::vector<std::pair<quint32, quint16>> buckets;
        std::vector<std::size_t> pendingOffsets;
        std::vector<char> data;
        data.reserve(kMaxRecordData);
        quint16 type = kSst;
        const auto flush = [&] {
            const auto start = static_cast<quint32>(m_out.position());
            for (std::size_t offset : pendingOffsets)
                buckets.emplace_back(start + static_cast<quint32>(offset), static_cast<quint16>(offset));
            pendingOffsets.clear();
            record(type, data.data(), data.size());
            data.clear();
            type = kContinue;
        };
        const auto add = [&](const void* p, std::size_t n) {
            const auto* bytes = static_cast<const char*>(p);
            data.insert(data.end(), bytes, bytes + n);
        };
        const auto total = static_cast<quint32>(stringCells);
        const auto unique = static_cast<quint32>(strings.size());
        add(&total, 4);
        add(&unique, 4);
        for (std::size_t i = 0; i < strings.size(); ++i) {
            const QString& text = strings[i];
            const bool wide = !FitsInBytes(text);
            const std::size_t charSize = wide ? 2 : 1;
            // The length and flag stay with at least the first character.
            if (kMaxRecordData - data.size() < 3 + charSize)
                flush();
            if (i % perBucket == 0)
                pendingOffsets.push_back(4 + data.size());
            const auto length = static_cast<quint16>(text.size());
            const quint8 flag = wide ? 1 : 0;
            add(&length, 2);
            add(&flag, 1);
            qsizetype done = 0;
            while (done < text.size()) {
                std::size_t room = (kMaxRecordData - data.size()) / charSize;
                if (room == 0) {
                    flush();
                    add(&flag, 1);
                    room = (kMaxRecordData - 1) / charSize;
                }
                const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(room), text.size() - done);
                for (qsizetype k = done; k < done + n; ++k) {
                    const char16_t c = text[k].unicode();
                    if (wide)
                        add(&c, 2);
                    else
                        data.push_back(static_cast<char>(c));
                }
                done += n;
            }
        }
        flush();
        Bytes ext;
        ext.add<quint16>(static_cast<quint16>(perBucket));
        for (const auto& [position, offset] : buckets)
            ext.add<quint32>(position).add<quint16>(offset).add<quint16>(0);
        record(kExtSst, ext);
    }

    quint16 xfOf(quint16 style) const { return style ? m_xf.value(style) : kDefaultXf; }

    bool writeSheet(XlsSheet& sheet, bool first)
    {
        std::vector<quint32> styled(sheet.m_styles.keyBegin(), sheet.m_styles.keyEnd());
        std::sort(styled.begin(), styled.end());

        bof(0x0010);
        simple<quint16>(0x000D, 1);                                     // CalcMode: automatic
        simple<quint16>(0x000C, 100);                                   // CalcCount
        simple<quint16>(0x000F, 1);                                     // RefMode: A1
        simple<quint16>(0x0011, 0);                                     // CalcIter
        simple<double>(0x0010, 0.001);                                  // CalcDelta
        simple<quint16>(0x005F, 1);                                     // CalcSaveRecalc
        simple<quint16>(0x002A, 0);                                     // PrintRowCol
        simple<quint16>(0x002B, 0);                                     // PrintGrid
        simple<quint16>(0x0082, 1);                                     // GridSet
        simple<quint16, quint16, quint16, quint16>(0x0080, 0, 0, 0, 0); // Guts
        simple<quint16, quint16>(0x0225, 0, 255);                       // DefaultRowHeight: 12.75 points
        simple<quint16>(0x0081, 0x04C1);                                // WsBool
        simple<quint16>(0x0055, 8);                                     // DefColWidth
        for (auto it = sheet.m_widths.cbegin(); it != sheet.m_widths.cend(); ++it)
            simple<quint16, quint16, quint16, quint16, quint16, quint16>(
                0x007D, static_cast<quint16>(it.key()), static_cast<quint16>(it.key()), it.value(),
                kDefaultXf, 0,
                0); // ColInfo

        // Dimensions: the used rows and columns, the last ones exclusive.
        quint32 firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
        bool any = false;
        const auto extend = [&](quint32 row, quint32 column) {
            if (!any) {
                firstRow = lastRow = row;
                firstColumn = lastColumn = column;
                any = true;
                return;
            }
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        };
        for (const XlsSheet::Cell& cell : sheet.m_cells)
            extend(cell.row, cell.column);
        for (quint32 p : styled)
            extend(p >> 8, p & 0xFF);
        simple<quint32, quint32, quint16, quint16, quint16>(
            0x0200, firstRow, any ? lastRow + 1 : 0, static_cast<quint16>(firstColumn),
            static_cast<quint16>(any ? lastColumn + 1 : 0), 0);

        if (!writeCells(sheet, styled))
            return false;

        const quint16 window =
            0x00B6 | (first ? 0x0600 : 0); // grid, headers, zeros, outline; the first selected
        simple<quint16, quint16, quint16, quint32, quint16, quint16, quint32>(
            0x023E, window, 0, 0, kAutoColour, 0, 0, 0); // Window2
        simple<quint8, quint16, quint16, quint16, quint16, quint16, quint16, quint8, quint8>(
            0x001D, 3, static_cast<quint16>(sheet.m_selectedRow),
            static_cast<quint16>(sheet.m_selectedColumn), 0, 1, static_cast<quint16>(sheet.m_selectedRow),
            static_cast<quint16>(sheet.m_selectedRow), static_cast<quint8>(sheet.m_selectedColumn),
            static_cast<quint8>(sheet.m_selectedColumn)); // Selection
        for (std::size_t i = 0; i < sheet.m_merges.size(); i += kMergesPerRecord) {
            const std::size_t n = std::min(kMergesPerRecord, sheet.m_merges.size() - i);
            Bytes merges;
            merges.add<quint16>(static_cast<quint16>(n));
            for (std::size_t k = i; k < i + n; ++k) {
                const XlsRange& r = sheet.m_merges[k];
                merges.add<quint16>(static_cast<quint16>(r.firstRow - 1))
                    .add<quint16>(static_cast<quint16>(r.lastRow - 1));
                merges.add<quint16>(static_cast<quint16>(r.firstColumn - 1))
                    .add<quint16>(static_cast<quint16>(r.lastColumn - 1));
            }
            record(kMergeCells, merges);
        }
        record(kEof, nullptr, 0);
        return true;
    }

    // The cells and the formatted empty cells in position order, a block of 32 rows at a time.
    bool writeCells(const XlsSheet& sheet, const std::vector<quint32>& styled)
    {
        std::vector<XlsSheet::Entry> block;
        auto cell = sheet.m_cells.cbegin();
        const auto cellsEnd = sheet.m_cells.cend();
        auto style = styled.cbegin();
        int blockIndex = -1;
        const bool anyStyle = !styled.empty();
        for (;;) {
            const quint32 cellAt = cell != cellsEnd ? cell->position() : UINT32_MAX;
            const quint32 styleAt = style != styled.cend() ? *style : UINT32_MAX;
            const quint32 at = std::min(cellAt, styleAt);
            if (at == UINT32_MAX)
                break;
            const quint16 xf = anyStyle && styleAt == at ? xfOf(sheet.m_styles.value(at)) : kDefaultXf;
            XlsSheet::Entry entry{
                static_cast<quint16>(at >> 8), static_cast<quint8>(at & 0xFF), kEmpty, xf, 0, 0};
            if (cellAt == at) {
                entry.kind = cell->kind;
                if (cell->kind == kNumber)
                    entry.number = cell->number;
                else
                    entry.string = cell->string;
                ++cell;
            }
            if (styleAt == at)
                ++style;
            // An empty cell without formatting has no record.
            if (entry.kind == kEmpty && xf == kDefaultXf)
                continue;
            if (entry.row / kRowsPerBlock != blockIndex) {
                writeBlock(block);
                if (m_keepGoing && !m_keepGoing())
                    return false;
                blockIndex = entry.row / kRowsPerBlock;
            }
            block.push_back(entry);
        }
        writeBlock(block);
        return true;
    }

    void writeBlock(std::vector<XlsSheet::Entry>& block)
    {
        for (std::size_t i = 0; i < block.size();) {
            std::size_t end = i;
            while (end < block.size() && block[end].row == block[i].row)
                ++end;
            // Row: its cells' columns (the last exclusive), the default height, format 15, flag 0x100.
            const std::array<quint16, 6> row = {
                block[i].row, block[i].column, static_cast<quint16>(block[end - 1].column + 1), 255, 0, 0};
            const quint32 flags = 0x0100u | quint32(kDefaultXf) << 16;
            char data[16];
            std::memcpy(data, row.data(), 12);
            std::memcpy(data + 12, &flags, 4);
            record(kRow, data, sizeof data);
            i = end;
        }
        for (const XlsSheet::Entry& e : block) {
            char data[4 + 14];
            const std::array<quint16, 3> cell = {e.row, e.column, e.xf};
            std::memcpy(data + 4, cell.data(), 6);
            quint16 type;
            quint16 size;
            if (e.kind == kNumber) {
                type = kNumberRecord;
                size = 14;
                std::memcpy(data + 10, &e.number, 8);
            } else if (e.kind == kText) {
                type = kLabelSst;
                size = 10;
                std::memcpy(data + 10, &e.string, 4);
            } else {
                type = kBlank;
                size = 6;
            }
            std::memcpy(data, &type, 2);
            std::memcpy(data + 2, &size, 2);
            m_out.write(data, 4u + size);
        }
        block.clear();
    }

    XlsWorkbook& m_book;
    CompoundFileWriter& m_out;
    const std::function<bool()>& m_keepGoing;
    // Cell format index of each style in use, in style order.
    QMap<quint16, quint16> m_xf;
};

bool XlsWorkbook::save(const QString& path, const std::function<bool()>& keepGoing)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsError(file.errorString());
    // An unfinished QSaveFile takes its temporary file away with it, leaving path untouched.
    CompoundFileWriter out(file);
    if (!Writer(*this, out, keepGoing).write())
        return false;
    if (!file.commit())
        throw XlsError(file.errorString());
    return true;
}
