// The workbook is written from the published description of the format ([MS-XLS], BIFF8): a globals
// substream (fonts, cell formats, palette, sheet list, shared strings) followed by one substream per sheet,
// all in the "Workbook" stream of a compound file.
#include "BiffEncoder.h"

#include "CompoundFile.h"
#include "XlsCells.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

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

bool FitsInBytes(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

// A record's data being put together.
class XlsWorkbook::BiffEncoder::Bytes {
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

// What one cell record says.
struct XlsWorkbook::BiffEncoder::Entry {
    quint16 row;
    quint8 column;
    quint8 kind;
    quint16 xf;
    double number;
    quint32 string;
};

XlsWorkbook::BiffEncoder::BiffEncoder(XlsWorkbook& book, CompoundFileWriter& out,
                                      const std::function<bool()>& keepGoing)
    : m_book(book), m_out(out), m_keepGoing(keepGoing)
{
}

bool XlsWorkbook::BiffEncoder::write()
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

void XlsWorkbook::BiffEncoder::record(quint16 type, const Bytes& data)
{
    record(type, data.data().data(), data.size());
}

void XlsWorkbook::BiffEncoder::record(quint16 type, const char* data, std::size_t size)
{
    const std::array<quint16, 2> header = {type, static_cast<quint16>(size)};
    m_out.write(header.data(), 4);
    m_out.write(data, size);
}
template <typename... T> void XlsWorkbook::BiffEncoder::simple(quint16 type, T... values)
{
    Bytes data;
    (data.add(values), ...);
    record(type, data);
}

void XlsWorkbook::BiffEncoder::bof(quint16 substream)
{
    simple<quint16, quint16, quint16, quint16, quint32, quint32>(kBof, 0x0600, substream, 0x0DBB, 0x07CC, 0,
                                                                 6);
}

std::vector<quint64> XlsWorkbook::BiffEncoder::writeGlobals(quint64 stringCells)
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

void XlsWorkbook::BiffEncoder::xf(bool isStyle, quint8 ignored, quint16 style)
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
    data.add<quint16>(isStyle ? 0xFFF5 : 0x0001);          // locked; a style has no parent, a cell has Normal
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

void XlsWorkbook::BiffEncoder::writeStrings(quint64 stringCells)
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

quint16 XlsWorkbook::BiffEncoder::xfOf(quint16 style) const
{
    return style ? m_xf.value(style) : kDefaultXf;
}

bool XlsWorkbook::BiffEncoder::writeSheet(XlsSheet& sheet, bool first)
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
            0x007D, static_cast<quint16>(it.key()), static_cast<quint16>(it.key()), it.value(), kDefaultXf, 0,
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
    simple<quint32, quint32, quint16, quint16, quint16>(0x0200, firstRow, any ? lastRow + 1 : 0,
                                                        static_cast<quint16>(firstColumn),
                                                        static_cast<quint16>(any ? lastColumn + 1 : 0), 0);

    if (!writeCells(sheet, styled))
        return false;

    const quint16 window = 0x00B6 | (first ? 0x0600 : 0); // grid, headers, zeros, outline; the first selected
    simple<quint16, quint16, quint16, quint32, quint16, quint16, quint32>(0x023E, window, 0, 0, kAutoColour,
                                                                          0, 0, 0); // Window2
    simple<quint8, quint16, quint16, quint16, quint16, quint16, quint16, quint8, quint8>(
        0x001D, 3, static_cast<quint16>(sheet.m_selectedRow), static_cast<quint16>(sheet.m_selectedColumn), 0,
        1, static_cast<quint16>(sheet.m_selectedRow), static_cast<quint16>(sheet.m_selectedRow),
        static_cast<quint8>(sheet.m_selectedColumn),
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

bool XlsWorkbook::BiffEncoder::writeCells(const XlsSheet& sheet, const std::vector<quint32>& styled)
{
    std::vector<Entry> block;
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
        Entry entry{static_cast<quint16>(at >> 8), static_cast<quint8>(at & 0xFF), kEmpty, xf, 0, 0};
        if (cellAt == at) {
            entry.kind = cell->kind;
            if (cell->kind == kWhole)
                entry.number = static_cast<qint32>(cell->value);
            else if (cell->kind == kNumber)
                entry.number = sheet.m_numbers[cell->value];
            else
                entry.string = cell->value;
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

void XlsWorkbook::BiffEncoder::writeBlock(std::vector<Entry>& block)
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
    for (const Entry& e : block) {
        char data[4 + 14];
        const std::array<quint16, 3> cell = {e.row, e.column, e.xf};
        std::memcpy(data + 4, cell.data(), 6);
        quint16 type;
        quint16 size;
        if (e.kind == kNumber || e.kind == kWhole) {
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
