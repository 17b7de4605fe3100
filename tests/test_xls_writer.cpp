// The .xls writer, read back by an independent reader (xlrd).
#include "Fixture.h"
#include "XlsReadBack.h"
#include "export/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each test runs on a fixture object of its own, so it starts in an empty temporary folder. That
// lets a test compare the complete list of files after a save; the folder goes when the fixture is
// destroyed.
class XlsWriterTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("book.xls")) const { return m_dir.filePath(name); }
    // Hidden and system entries are listed too, so a temporary file left behind by a save shows up
    // even if its name begins with a dot.
    QStringList files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir m_dir;
};

// Checks values and their types through a save and a read. The reader's "n:" and "t:" prefixes
// keep the text "2010-09-01" apart from a number or date.
TEST_F(XlsWriterTest, NumbersAndTextsComeBackAsWritten)
{
    // Expected values are compared as text, which is why 123456789012.3456 is listed as
    // 123456789012.346, fifteen significant digits.
    const struct {
        int row;
        int column;
        double number; // used when text is null
        const char16_t* text;
        const char* expected;
    } cells[] = {
        {1, 1, 0, nullptr, "n:0"},
        {1, 2, 12.5, nullptr, "n:12.5"},
        {1, 3, -33.3333, nullptr, "n:-33.3333"},
        {1, 4, 123456789012.3456, nullptr, "n:123456789012.346"},
        {2, 1, 0, u"缴费详单", "t:缴费详单"},
        {2, 2, 0, u"Potkit", "t:Potkit"},
        {2, 3, 0, u" mixed 中文 ü ", "t: mixed 中文 ü "},
        {2, 4, 0, u"😀 emoji", "t:😀 emoji"},
        {3, 1, 0, u"缴费详单", "t:缴费详单"}, // the same text again
        {3, 2, 0, u"2010-09-01", "t:2010-09-01"},
        // Whole numbers on both sides of the 32-bit range, and past it.
        {4, 1, -7, nullptr, "n:-7"},
        {4, 2, 2147483647, nullptr, "n:2147483647"},
        {4, 3, -2147483648.0, nullptr, "n:-2147483648"},
        {4, 4, 2147483648.0, nullptr, "n:2147483648"},
        {4, 5, -4294967296.5, nullptr, "n:-4294967296.5"},
        {4, 6, 4294967297.0, nullptr, "n:4294967297"},
        {65536, 256, 7, nullptr, "n:7"}, // the last cell of a sheet
    };
    XlsWorkbook book;
    XlsSheet& first = book.addSheet(QStringLiteral("第一页"));
    // Written from the last cell to the first: the writer puts them in order.
    for (auto it = std::rbegin(cells); it != std::rend(cells); ++it) {
        if (it->text)
            first.setText(it->row, it->column, QString::fromUtf16(it->text));
        else
            first.setNumber(it->row, it->column, it->number);
    }
    // Number first, then text: the later call must replace the kind of the cell as well as its
    // value.
    first.setNumber(5, 5, 1);
    first.setText(5, 5, QStringLiteral("overwritten")); // a cell written twice keeps the last value
    first.setText(6, 6, QStringLiteral("cleared"));
    first.setText(6, 6, QString()); // an empty text leaves the cell empty
    XlsSheet& second = book.addSheet(QStringLiteral("Second"));
    // The same text stands in A2 and A3... of no other sheet's concern: both sheets must find it
    // again after the save.
    second.setText(1, 1, QStringLiteral("缴费详单"));
    ASSERT_TRUE(book.save(path()));

    const QVector<XlsSheetBack> back = ReadXlsBack(path());
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(S(back[0].name), "第一页");
    EXPECT_EQ(S(back[1].name), "Second");
    QMap<QString, QString> expected;
    for (const auto& c : cells)
        expected.insert(CellRef(c.row, c.column), QString::fromUtf8(c.expected));
    expected.insert(QStringLiteral("E5"), QStringLiteral("t:overwritten"));
    // Whole maps are compared, so a cell too many fails as well. F6 is left out of the expected
    // map on purpose: had clearing it failed, the extra entry would show here.
    EXPECT_EQ(back[0].values, expected);
    EXPECT_EQ(back[1].values, (QMap<QString, QString>{{QStringLiteral("A1"), QStringLiteral("t:缴费详单")}}));
    EXPECT_TRUE(back[0].merges.isEmpty());
    EXPECT_TRUE(back[0].widths.isEmpty());
    EXPECT_EQ(S(back[0].selected), "A1");
}

TEST_F(XlsWriterTest, ManyAndLongTextsSpanSeveralStringRecords)
{
    // Distinct texts of one-byte and two-byte characters, some far longer than one record holds, so that
    // texts are split between records in the middle, in both widths.
    QStringList texts;
    // The number in each text keeps the texts distinct, so none can be stored as a repeat of
    // another. The changing tail, up to 96 characters for odd numbers and 88 for even ones, moves
    // the places where records end relative to the texts.
    for (int i = 0; i < 3000; ++i) {
        if (i % 2)
            texts << QStringLiteral("成员%1的备注").arg(i) + QString(i % 97, u'款');
        else
            texts << QStringLiteral("memo-%1-").arg(i) + QString(i % 89, u'x');
    }
    // A BIFF8 record holds at most 8,224 bytes of data. 20,000 two-byte characters take 40,000
    // bytes and so touch at least five records; 15,003 one-byte characters need at least two. The
    // closing "end" shows that the tail was not lost.
    texts << QString(20000, u'长') << QString(15000, u'L') + QStringLiteral("end");
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(QStringLiteral("texts"));
    for (int i = 0; i < texts.size(); ++i)
        sheet.setText(i + 1, 2, texts[i]);
    ASSERT_TRUE(book.save(path()));

    const QVector<XlsSheetBack> back = ReadXlsBack(path());
    ASSERT_EQ(back.size(), 1);
    ASSERT_EQ(back[0].values.size(), texts.size());
    // ASSERT rather than EXPECT: one text split wrongly can shift those behind it, and the first
    // bad row is the useful one.
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(S(back[0].values.value(CellRef(i + 1, 2))), S(QStringLiteral("t:") + texts[i]))
            << "row " << i + 1;
}

// Ranges are given as first row, first column, last row, last column, so {2, 2, 2, 7} is B2:G2.
// Formatting is applied partly to cells without a value, which must still be stored to carry their
// style.
TEST_F(XlsWriterTest, MergesBordersFillWidthsAndSelectionComeBack)
{
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(QStringLiteral("格式"));
    sheet.setText(2, 2, QStringLiteral("title"));
    sheet.merge({2, 2, 2, 7});
    sheet.centre({2, 2, 2, 7});
    sheet.setText(3, 2, QStringLiteral("band"));
    sheet.merge({3, 2, 3, 7});
    // Borders and fill are set by separate calls on the same range; the second must add to the
    // style of the first, which is read back as "box fill=240,240,0".
    sheet.drawBorders({3, 2, 3, 7});
    sheet.fill({3, 2, 3, 7}, {240, 240, 0});
    for (int r = 4; r <= 6; ++r)
        sheet.setNumber(r, 3, r);
    sheet.merge({4, 6, 4, 7});
    sheet.drawBorders({4, 2, 6, 7});
    sheet.fill({9, 9, 9, 9}, {255, 255, 0}); // a colour the standard palette has
    // The stored width follows from (characters * 7 + 5) / 7 * 256, rounded down: 4 characters
    // give 33 / 7 * 256 = 1206, 10 give 2742 and 25 give 6582.
    sheet.setColumnWidth(2, 4);
    sheet.setColumnWidth(3, 10);
    sheet.setColumnWidth(7, 25);
    sheet.select(5, 3);
    book.addSheet(QStringLiteral("plain")).setNumber(1, 1, 1);
    ASSERT_TRUE(book.save(path()));

    const QVector<XlsSheetBack> back = ReadXlsBack(path());
    ASSERT_EQ(back.size(), 2);
    QMap<QString, QString> styles;
    for (int c = 2; c <= 7; ++c) {
        styles.insert(CellRef(2, c), QStringLiteral("centre"));
        styles.insert(CellRef(3, c), QStringLiteral("box fill=240,240,0"));
        for (int r = 4; r <= 6; ++r)
            styles.insert(CellRef(r, c), QStringLiteral("box"));
    }
    styles.insert(QStringLiteral("I9"), QStringLiteral("fill=255,255,0"));
    EXPECT_EQ(back[0].styles, styles) << "every edge and inner line of each range, nothing outside";
    EXPECT_EQ(S(back[0].values.value(QStringLiteral("B2"))), "t:title");
    EXPECT_EQ(S(back[0].values.value(QStringLiteral("D4"))), "b:");
    EXPECT_EQ(S(back[0].values.value(QStringLiteral("C6"))), "n:6");
    EXPECT_EQ(back[0].merges,
              QStringList({QStringLiteral("B2:G2"), QStringLiteral("B3:G3"), QStringLiteral("F4:G4")}));
    // Excel's stored widths (1/256 of a digit, the cell padding included) for 4, 10 and 25 characters of
    // a font whose digits are 7 pixels wide.
    EXPECT_EQ(back[0].widths,
              (QMap<QString, int>{
                  {QStringLiteral("B"), 1206}, {QStringLiteral("C"), 2742}, {QStringLiteral("G"), 6582}}));
    EXPECT_EQ(S(back[0].selected), "C5");
    // A1 of the second sheet has a value but no formatting: its entry with an empty style shows
    // that nothing carried over from the first sheet.
    EXPECT_EQ(back[1].styles, (QMap<QString, QString>{{QStringLiteral("A1"), QString()}}));
    EXPECT_EQ(S(back[1].selected), "A1");
}

// The table covers the forbidden characters, the empty name, an apostrophe at the ends as against
// one inside, and the length limit: 31 characters pass, 32 do not.
TEST_F(XlsWriterTest, SheetNamesFollowTheFormatsRules)
{
    const struct {
        const char16_t* name;
        bool valid;
    } names[] = {
        {u"消费明细表", true},
        {u"[张三]费用详单", false},
        {u"a:b", false},
        {u"a\\b", false},
        {u"a/b", false},
        {u"a?b", false},
        {u"a*b", false},
        {u"a]", false},
        {u"", false},
        {u"'quoted'", false},
        {u"it's", true},
        {u"1234567890123456789012345678901", true},
        {u"12345678901234567890123456789012", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(XlsWorkbook::isValidSheetName(QString::fromUtf16(n.name)), n.valid)
            << S(QString::fromUtf16(n.name));

    XlsWorkbook book;
    book.addSheet(QStringLiteral("Sheet"));
    EXPECT_THROW(book.addSheet(QStringLiteral("SHEET")), XlsError) << "names are unique whatever the case";
    EXPECT_THROW(book.addSheet(QStringLiteral("a:b")), XlsError);
    // A refused name must not leave a half-added sheet behind.
    EXPECT_EQ(book.sheetCount(), 1);
}

// Rows and columns count from 1, so row 0 is refused just like the row after the last. The text of
// 0x8000 characters is one longer than the 32,767 a cell may hold.
TEST_F(XlsWriterTest, RefusesWhatASheetCannotHold)
{
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(QStringLiteral("s"));
    EXPECT_THROW(sheet.setNumber(XlsSheet::kMaxRows + 1, 1, 1), XlsError);
    EXPECT_THROW(sheet.setNumber(1, XlsSheet::kMaxColumns + 1, 1), XlsError);
    EXPECT_THROW(sheet.setText(0, 1, QStringLiteral("x")), XlsError);
    EXPECT_THROW(sheet.setNumber(1, 1, std::numeric_limits<double>::quiet_NaN()), XlsError);
    EXPECT_THROW(sheet.setText(1, 1, QString(0x8000, u'x')), XlsError);
    EXPECT_THROW(sheet.drawBorders({2, 2, 1, 2}), XlsError);
    // A1:B2 and the refused B2:C3 share the cell B2.
    sheet.merge({1, 1, 2, 2});
    EXPECT_THROW(sheet.merge({2, 2, 3, 3}), XlsError) << "overlapping merges";
    EXPECT_THROW(sheet.merge({5, 5, 5, 5}), XlsError) << "a merge of one cell";
    // A3:B3 lies directly below the first merge and must be accepted. It also overlaps the refused
    // B2:C3 in B3, so it would throw if that merge had been recorded before the check.
    sheet.merge({3, 1, 3, 2});
}

TEST_F(XlsWriterTest, AFullSheetNeedsTheExtendedAllocationTable)
{
    // 65,536 rows of 8 numbers make a file past the 7 MB that the header's table list can map.
    constexpr int kColumns = 8;
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(QStringLiteral("full"));
    // The cells count up from 0 along the rows: A1 is 0, H1 is 7, A2 is 8, and the last cell is
    // 524,287. A lost or repeated sector would therefore change the sum or the last row.
    for (int r = 1; r <= XlsSheet::kMaxRows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            sheet.setNumber(r, c, double(r - 1) * kColumns + c - 1);
    ASSERT_TRUE(book.save(path()));
    // The header lists 109 table sectors, each with 128 entries for sectors of 512 bytes:
    // 7,143,424 bytes. A smaller file would not reach the code under test, hence the ASSERT.
    ASSERT_GT(QFileInfo(path()).size(), 109LL * 128 * 512);

    const QJsonArray summary = ReadXlsSummary(path());
    ASSERT_EQ(summary.size(), 1);
    const QJsonObject s = summary[0].toObject();
    const qint64 n = qint64(XlsSheet::kMaxRows) * kColumns;
    EXPECT_EQ(s.value(QStringLiteral("rows")).toInt(), XlsSheet::kMaxRows);
    EXPECT_EQ(s.value(QStringLiteral("numbers")).toInteger(), n);
    // The sum of 0 to n - 1 with n = 524,288 is 137,438,691,328, small enough for a double to hold
    // exactly.
    EXPECT_EQ(S(s.value(QStringLiteral("sum")).toString()), std::to_string(n * (n - 1) / 2));
    const QJsonArray last = s.value(QStringLiteral("lastRow")).toArray();
    ASSERT_EQ(last.size(), kColumns);
    EXPECT_EQ(S(last[kColumns - 1].toString()), "n:" + std::to_string(n - 1));
}

TEST_F(XlsWriterTest, SaveReplacesAFileOnlyWhenComplete)
{
    XlsWorkbook first;
    first.addSheet(QStringLiteral("s")).setText(1, 1, QStringLiteral("first"));
    ASSERT_TRUE(first.save(path()));

    XlsWorkbook second;
    XlsSheet& sheet = second.addSheet(QStringLiteral("s"));
    for (int r = 1; r <= 200; ++r)
        sheet.setText(r, 1, QStringLiteral("second"));
    int asked = 0;
    // The callback agrees twice and refuses the third time. The count of exactly 3 below shows
    // that the save stops at the first refusal and does not ask again.
    EXPECT_FALSE(second.save(path(), [&] { return ++asked < 3; })) << "cancelled while writing";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(files(), QStringList{QStringLiteral("book.xls")}) << "no partial or temporary file";
    EXPECT_EQ(S(ReadXlsBack(path()).value(0).values.value(QStringLiteral("A1"))), "t:first");

    // The same workbook is saved again after the cancelled attempt, so a stopped save must leave
    // its cells intact.
    ASSERT_TRUE(second.save(path()));
    EXPECT_EQ(files(), QStringList{QStringLiteral("book.xls")});
    EXPECT_EQ(S(ReadXlsBack(path()).value(0).values.value(QStringLiteral("A200"))), "t:second");
}

TEST_F(XlsWriterTest, AFailedSaveCarriesTheSystemsTextAndLeavesNoFile)
{
    // Root may write anywhere, but no one can make a file below a regular file.
    QFile blocker(path(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XlsWorkbook book;
    book.addSheet(QStringLiteral("s")).setNumber(1, 1, 1);
    // FAIL leaves the test at once if nothing is thrown. Only XlsError is caught; any other
    // exception fails the test.
    try {
        book.save(path(QStringLiteral("not-a-folder/book.xls")));
        FAIL() << "saved below a regular file";
    } catch (const XlsError& e) {
        EXPECT_NE(e.message().indexOf(QString::fromLocal8Bit(strerror(ENOTDIR))), -1) << S(e.message());
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("not-a-folder")});
}

TEST_F(XlsWriterTest, AFullDiskIsReportedWithTheSystemsReasonWhereverTheWriteStops)
{
    // Two megabytes of cells, so that the stream is written in several pieces before the tables after it.
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(QStringLiteral("s"));
    for (int r = 1; r <= 20000; ++r)
        for (int c = 1; c <= 6; ++c)
            sheet.setNumber(r, c, r * 10 + c);
    ASSERT_TRUE(book.save(path(QStringLiteral("whole.xls"))));
    const qint64 whole = QFileInfo(path(QStringLiteral("whole.xls"))).size();
    // The file must be longer than 2,097,152 bytes, so that the limits just past one megabyte fall
    // inside the stream.
    ASSERT_GT(whole, 2 << 20);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("whole.xls"))));

    // The full disk is imitated by a limit on file size, and a write past such a limit fails with
    // EFBIG, so that is the reason to look for.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    // Where the disk fills: before the first byte, in the file's header, in the first and in a later
    // piece of the stream, in the allocation table and directory at the end.
    const qint64 limits[] = {0, 100, 600, 1 << 20, (1 << 20) + 4000, whole - 1000, whole - 1};
    for (const qint64 limit : limits) {
        SCOPED_TRACE(limit);
        try {
            // The limit lives only inside the try block: unwinding destroys it before the handler
            // runs, so the checks and the next save work without it.
            const FileSizeLimit full(static_cast<rlim_t>(limit));
            book.save(path());
            ADD_FAILURE() << "saved past a full disk";
        } catch (const XlsError& e) {
            EXPECT_NE(e.message().indexOf(reason), -1) << S(e.message());
        }
        EXPECT_TRUE(files().isEmpty()) << S(files().join(u' '));
    }
    ASSERT_TRUE(book.save(path())) << "the disk has room again";
    // The same size as the unhindered save shows that seven failed attempts left the workbook
    // unchanged in length.
    EXPECT_EQ(QFileInfo(path()).size(), whole);
}

} // namespace
