// Printed statements and the pot's report: the PDFs read back by poppler's tools, the previews opened
// from their buttons.
#include "GuiFixture.h"

#include "PdfReadBack.h"
#include "app/controls/DBGrid.h"
#include "app/frame/frmMain.h"
#include "app/pages/MemberPage.h"
#include "app/stats/StatisticsWindow.h"
#include "common/Text.h"

#include <QDateEdit>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kCaption = QStringLiteral("选择存储目录:");

// A whole line holding the fields of one printed row, in their order along the line, each a word of its
// own; empty ones are skipped.
QRegularExpression RowPattern(const QStringList& fields)
{
    // The list search used with this pattern matches whole lines, hence the optional text at both
    // ends. Each end must meet whitespace, so 5.00 is not found inside 15.00. The fields "R005",
    // "" and "5.00" become R005\s+5\.00 between those ends.
    QStringList parts;
    for (const QString& field : fields)
        if (!field.isEmpty())
            parts << QRegularExpression::escape(field);
    return QRegularExpression(QStringLiteral("(?:.*\\s)?") + parts.join(QStringLiteral("\\s+")) +
                              QStringLiteral("(?:\\s.*)?"));
}

// The lines of all pages, in order.
QStringList AllLines(const QStringList& pages)
{
    // One list for all pages lets a search that starts at an index run on over a page break.
    QStringList lines;
    for (const QString& page : pages)
        lines << page.split(u'\n');
    return lines;
}

// Opens the preview through its button and counts its pages; the preview paints under a progress dialog.
int PreviewPages(ScriptedDialogs& dialogs, QPushButton* button)
{
    // Stays -1 if no preview opens or it holds no preview widget, so a comparison with a real page
    // count fails.
    int pages = -1;
    // The handler runs while click() is still on the stack, so it may write to the local page
    // count by reference.
    dialogs.expectDialog([&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        if (!preview)
            return int(QDialog::Rejected);
        // The preview makes its pages when it becomes visible, so it must be shown before they are
        // counted. Rejecting the dialog then ends it without printing.
        dialog.show();
        pages = preview->pageCount();
        dialog.hide();
        return int(QDialog::Rejected);
    });
    // Scripted after the dialog, because the painting starts once the preview is being shown.
    dialogs.expectProgress();
    button->click();
    return pages;
}

// Whole yuan in the grid form of money.
QString GridYuan(qint64 yuan)
{
    // The English locale groups thousands with commas: 45150 gives 45,150.00.
    return QLocale(QLocale::English).toString(yuan) + QStringLiteral(".00");
}

// Prints one member's statement from the member page. open() chooses the period, writePdf()
// scripts the dialogs and presses the button, and the finished file is read back as text. The
// ledger is filled before open(), and open() must come before button(), which searches the page it
// finds.
class PrintStatementTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        outDir = makeFolder("out");
    }
    void open(const QDate& first, const QDate& last)
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 2);
        page = child<TMemberPage>(main, QStringLiteral("TabSheet3"));
        child<QDateEdit>(page, QStringLiteral("dpConsume1"))->setDate(first);
        child<QDateEdit>(page, QStringLiteral("dpConsume2"))->setDate(last);
    }
    QPushButton* button(const char* name) { return child<QPushButton>(page, QString::fromLatin1(name)); }
    QStringList written() const { return QDir(outDir).entryList(QDir::Files); }
    // Writes the PDF through its button; returns its path.
    QString writePdf(const QString& expectedName)
    {
        // The dialogs are scripted in the order they open: folder, progress, message. The message
        // contains the full path, so a file saved under another name already fails here, before
        // the tests open it.
        dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
        dialogs.expectProgress();
        const QString path = QDir(outDir).filePath(expectedName);
        dialogs.expect(BoxKind::Information,
                       QStringLiteral("导出PDF成功：") + QDir::toNativeSeparators(path));
        button("btnPdfStatement")->click();
        return path;
    }
    // Three hundred deposits "R001".. of 1, 2, .. yuan in 2026, so the statement runs over pages.
    qint64 longLedger()
    {
        // 45150 is 1 + 2 + ... + 300, or 300 * 301 / 2. The member's balance therefore equals the
        // sum of the deposits, the statement opens at zero, and the balance after row n is n * (n
        // + 1) / 2.
        const qint64 id = addMember(QStringLiteral("李四"), Yuan("45150"));
        // One deposit a day from 2 January to 28 October 2026, all inside the period the tests
        // choose. The number in the memo is padded to three digits, which the search for R and
        // three digits relies on.
        for (int n = 1; n <= 300; ++n)
            addDeposit(id, QStringLiteral("李四"), Money::fromRaw(n * Money::kScale),
                       DbDateTimeText(QDateTime(QDate(2026, 1, 1).addDays(n), QTime(9, 0))),
                       QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0')));
        return id;
    }

    QString outDir;
    TfrmMain* main = nullptr;
    TMemberPage* page = nullptr;
};

TEST_F(PrintStatementTest, PdfHoldsEveryRowWithItsRunningBalanceAndTheTotals)
{
    addStatementMember();
    open(QDate(2026, 12, 1), QDate(2026, 12, 16));

    const QString path = writePdf(QStringLiteral("张三(2026-12-01到2026-12-16).pdf"));
    ASSERT_EQ(S(written().join(u'|')), "张三(2026-12-01到2026-12-16).pdf");
    const QStringList pages = PdfPagesText(path);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = AllLines(pages);

    // Formats dates with the program's own function, so the expected text follows its short date
    // form.
    auto day = [](int d) { return ShortDateText(QDate(2026, 12, d)); };
    // The balance runs 70, 120, 100, 120, 180, 120, 86.67. The reversed expense and the cancelled
    // transfer are printed but add nothing to the totals: 50 + 60 - 60 gives 50.00 paid in, 20 -
    // 20 + 33.33 gives 33.33 spent, and 70 + 50 - 33.33 gives 86.67.
    const QStringList expected[] = {
        {QStringLiteral("Potkit 个人对账单")},
        {QStringLiteral("人员：张三")},
        {QStringLiteral("期间：") + day(1) + QStringLiteral(" 至 ") + day(16),
         QStringLiteral("打印日期：") + day(16)},
        {QStringLiteral("期初余额：￥70.00")},
        {QStringLiteral("日期"), QStringLiteral("类别"), QStringLiteral("事由/备注"), QStringLiteral("凭证"),
         QStringLiteral("缴费"), QStringLiteral("消费"), QStringLiteral("余额")},
        {day(2), QStringLiteral("缴费"), QStringLiteral("首存V2"), QStringLiteral("50.00"),
         QStringLiteral("120.00")},
        {day(5), QStringLiteral("消费(已冲正)"), QStringLiteral("聚餐"), QStringLiteral("V2019-001"),
         QStringLiteral("20.00"), QStringLiteral("100.00")},
        {day(5), QStringLiteral("消费(冲正)"), QStringLiteral("聚餐 冲正"), QStringLiteral("-20.00"),
         QStringLiteral("120.00")},
        {day(5), QStringLiteral("缴费"), QStringLiteral("支付转缴费"), QStringLiteral("60.00"),
         QStringLiteral("180.00")},
        {day(8), QStringLiteral("缴费"), QStringLiteral("取消支付转缴费"), QStringLiteral("-60.00"),
         QStringLiteral("120.00")},
        {day(10), QStringLiteral("消费"), QStringLiteral("Member7餐费"), QStringLiteral("33.33"),
         QStringLiteral("86.67")},
        {QStringLiteral("合计"), QStringLiteral("50.00"), QStringLiteral("33.33"), QStringLiteral("86.67")},
        {QStringLiteral("本期缴费：￥50.00"), QStringLiteral("本期消费：￥33.33")},
        {QStringLiteral("期末余额：￥86.67")},
        {QStringLiteral("当前账面余额：￥86.67")},
        {QStringLiteral("第 1 页 / 共 1 页")},
    };
    // Each search starts below the last line found, which checks the order as well as the
    // presence. A missing row leaves the position alone, so it is reported by itself and the rows
    // after it are still looked for.
    qsizetype at = 0;
    for (const QStringList& fields : expected) {
        const QRegularExpression pattern = RowPattern(fields);
        const qsizetype found = lines.indexOf(pattern, at);
        EXPECT_GE(found, 0) << "not found in order: " << S(fields.join(u' ')) << "\n" << S(pages.join(u'\n'));
        if (found >= 0)
            at = found + 1;
    }

    // The text comes from the embedded face alone: every font is embedded and maps back to Unicode.
    const QStringList fonts = PdfFonts(path);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        // The columns are counted from the end because a font's type may itself contain a space.
        // The last two are the object number, before them stands the Unicode flag, then the subset
        // flag, then the embedding flag.
        const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << S(font);
        EXPECT_EQ(S(columns[columns.size() - 5]), "yes") << "not embedded: " << S(font);
        EXPECT_EQ(S(columns[columns.size() - 3]), "yes") << "no Unicode map: " << S(font);
    }
    EXPECT_TRUE(fonts.constFirst().startsWith(QStringLiteral("UMingCN"))) << S(fonts.join(u'\n'));
    // A subset: the whole face is some twenty megabytes.
    EXPECT_LT(QFileInfo(path).size(), 512 * 1024);
}

// Uses the 300 deposits to check the page breaks: the header and the numbered footer must be on
// each page, and no row may be lost, repeated or split between two pages.
TEST_F(PrintStatementTest, ALongStatementRepeatsItsHeaderOnEveryPageAndCountsThem)
{
    longLedger();
    open(QDate(2026, 1, 1), QDate(2026, 12, 16));
    const QString path = writePdf(QStringLiteral("李四(2026-01-01到2026-12-16).pdf"));
    const QStringList pages = PdfPagesText(path);
    const int count = PdfPageCount(path);
    ASSERT_GE(count, 4);
    // The extracted text must divide into as many pages as the file reports, since the loop below
    // indexes it by page number.
    ASSERT_EQ(pages.size(), count);
    const QRegularExpression header = RowPattern(
        {QStringLiteral("日期"), QStringLiteral("类别"), QStringLiteral("事由/备注"), QStringLiteral("凭证"),
         QStringLiteral("缴费"), QStringLiteral("消费"), QStringLiteral("余额")});
    // Counts how often each row number is printed over all pages. A row left out at a page break
    // would be missing here; one printed on both sides of it would count 2.
    QMap<int, int> seen;
    for (int p = 0; p < count; ++p) {
        const QStringList lines = pages[p].split(u'\n');
        EXPECT_GE(lines.indexOf(header), 0) << "no header on page " << p + 1;
        EXPECT_GE(lines.indexOf(RowPattern({QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(count)})), 0)
            << "no footer on page " << p + 1;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("\\bR(\\d{3})\\b")).match(line);
            if (match.hasMatch())
                seen[match.captured(1).toInt()] += 1;
        }
    }
    // Every row once, whole: its memo, amount and running balance on one line.
    const QStringList lines = AllLines(pages);
    // Together with the loop, which expects each number from 1 to 300 exactly once, the size rules
    // out any other number.
    ASSERT_EQ(seen.size(), 300);
    for (int n = 1; n <= 300; ++n) {
        EXPECT_EQ(seen.value(n), 1) << n;
        // The memo, the amount and the balance must share a line. For n = 300 that is R300, 300.00
        // and 45,150.00.
        EXPECT_GE(lines.indexOf(RowPattern({QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0')),
                                            GridYuan(n), GridYuan(n * (n + 1) / 2)})),
                  0)
            << "row " << n;
    }
    EXPECT_GE(lines.indexOf(RowPattern({QStringLiteral("期末余额：￥45,150.00")})), 0);

    // The preview has to break the statement into the same number of pages as the PDF.
    EXPECT_EQ(PreviewPages(dialogs, button("btnPrintStatement")), count);
}

TEST_F(PrintStatementTest, CancelledPdfLeavesNoFileAndSaysNothing)
{
    longLedger();
    open(QDate(2026, 1, 1), QDate(2026, 12, 16));
    // Cancelled after the first page: no new file, and an earlier one of the name stays as it was.
    for (const bool earlier : {false, true}) {
        const QString path = QDir(outDir).filePath(QStringLiteral("李四(2026-01-01到2026-12-16).pdf"));
        if (earlier) {
            // The block ends before the button is pressed, which closes the file and puts its text
            // on disk.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
        // Cancelled at the first step, so one step is all the log may hold. No message is scripted
        // after it.
        const auto log = dialogs.expectProgress(1);
        button("btnPdfStatement")->click();
        EXPECT_TRUE(log->closed);
        EXPECT_EQ(log->steps.size(), 1);
        if (earlier) {
            EXPECT_EQ(S(written().join(u'|')), "李四(2026-01-01到2026-12-16).pdf");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The old content must be unchanged, so the export may not open the target for writing
            // before it is complete.
            EXPECT_EQ(file.readAll().toStdString(), "earlier");
        } else {
            EXPECT_TRUE(written().isEmpty()) << S(written().join(u'|'));
        }
    }
}

// Prepares a pot with five members in different states for the report: two active, one disabled
// and two deleted. The tests log in, open the statistics window into the window pointer and press
// its buttons, so button() is of use only after that.
class PrintReportTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        outDir = makeFolder("out");
        const qint64 a = addMember(QStringLiteral("甲"));
        const qint64 b = addMember(QStringLiteral("乙"));
        // The date marks this member as disabled; the report must show 停用 beside the name.
        const qint64 c = addMember(QStringLiteral("丙"), Money(), {}, QStringLiteral("2026-05-01 00:00:00"));
        const qint64 d = addMember(QStringLiteral("丁"));
        const qint64 e = addMember(QStringLiteral("戊"));
        addDeposit(a, QStringLiteral("甲"), Yuan("100"), QStringLiteral("2025-11-20 10:00:00"));
        addDeposit(a, QStringLiteral("甲"), Yuan("50"), QStringLiteral("2025-12-05 10:00:00"));
        addDeposit(b, QStringLiteral("乙"), Yuan("80"), QStringLiteral("2026-02-01 00:00:00"));
        addDeposit(c, QStringLiteral("丙"), Yuan("40.5"), QStringLiteral("2026-03-01 00:00:00"));
        addDeposit(d, QStringLiteral("丁"), Yuan("25"), QStringLiteral("2026-04-01 00:00:00"));
        addDeposit(e, QStringLiteral("戊"), Yuan("7"), QStringLiteral("2025-01-01 00:00:00"));
        // The amount is charged to each participant, not shared among them: three members pay 30
        // each here, and the next expense takes 12.35 from each of two.
        addExpense(1, {a, b, d}, QStringLiteral("甲,乙,丁"), Yuan("30"),
                   QStringLiteral("2026-01-10 19:00:00"));
        addExpense(2, {b, c}, QStringLiteral("乙,丙"), Yuan("12.35"), QStringLiteral("2026-02-03 12:00:00"));
        // The helper is given no reason, so the second expense gets its reason here, after the
        // rows exist.
        exec(QStringLiteral("update t_consume set CON_REASON='水果' where CONSUME_ID=2"));
        // Deleted members keep their rows: one with rows in the period, one with a balance from before it.
        exec(QStringLiteral("delete from t_person where ID in (?, ?)"), {d, e});
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The parent widget takes its child widgets with it, so they are gone before the base
        // fixture clears up.
        parent.reset();
        GuiTest::TearDown();
    }
    QPushButton* button(const char* name) { return child<QPushButton>(window, QString::fromLatin1(name)); }

    QString outDir;
    std::unique_ptr<QWidget> parent;
    StatisticsWindow* window = nullptr;
};

// The amount at the end of a printed line, in the grid form of money.
Money LastAmount(const QString& line)
{
    // Takes the last word of the line and drops the grouping commas, so 45,150.00 is parsed as
    // 45150.00. For an empty line value() returns an empty text instead of reading out of range. A
    // text that is no amount fails the test and counts as zero.
    const QString last =
        line.split(u' ', Qt::SkipEmptyParts).value(line.split(u' ', Qt::SkipEmptyParts).size() - 1);
    const std::optional<Money> amount = Money::parse(QString(last).remove(u','));
    EXPECT_TRUE(amount.has_value()) << S(line);
    return amount.value_or(Money());
}

// Compares two independent ways to the same figure: the pot's total at the end of the last month,
// and the members' closing balances added up. The report's text is cut at its three headings, and
// each table is searched within its own part.
TEST_F(PrintReportTest, MemberTableSumsToThePotsMonthEndTotalAndChartsAreVector)
{
    ASSERT_NE(login(), nullptr);
    window = StatisticsWindow::showFor(parent.get());
    ASSERT_NE(window, nullptr);
    dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
    // Two progress dialogs follow each other: the first while the figures are read, the second
    // while the PDF is written.
    dialogs.expectProgress();
    dialogs.expectProgress();
    const QString path = QDir(outDir).filePath(QStringLiteral("Potkit资金报告(2025-12至2026-12).pdf"));
    dialogs.expect(BoxKind::Information, QStringLiteral("导出PDF成功：") + QDir::toNativeSeparators(path));
    button("btnPdfReport")->click();
    ASSERT_TRUE(QFileInfo::exists(path));

    const QStringList pages = PdfPagesText(path);
    const int count = PdfPageCount(path);
    ASSERT_EQ(pages.size(), count);
    const QString text = pages.join(u'\n');
    const qsizetype pot = text.indexOf(QStringLiteral("一、资金走势"));
    const qsizetype reasons = text.indexOf(QStringLiteral("二、按事由消费"));
    const qsizetype members = text.indexOf(QStringLiteral("三、人员收支"));
    // The positions are used to cut the text below, so each heading must be found and they must
    // stand in this order.
    ASSERT_TRUE(pot >= 0 && pot < reasons && reasons < members) << S(text);
    // The charts' texts are text too: their titles and legends.
    for (const char* title : {"每月缴费、消费与月末总余额", "每月各事由消费", "月末余额"})
        EXPECT_TRUE(text.mid(pot, members - pot).contains(QString::fromUtf8(title))) << title;

    const QStringList potLines = text.mid(pot, reasons - pot).split(u'\n');
    // The month must be the first thing on the line, which passes over the titles and the file's
    // period. The last amount on that line is the total at the month's end.
    const qsizetype lastMonth = potLines.indexOf(QRegularExpression(QStringLiteral("\\s*2026-12\\s.*")));
    ASSERT_GE(lastMonth, 0);
    const Money monthEnd = LastAmount(potLines[lastMonth]);
    // The deposits come to 302.5. The expenses take 3 * 30 + 2 * 12.35 = 114.7, which leaves
    // 187.8.
    EXPECT_EQ(S(monthEnd.toString()), "187.8");

    const struct {
        const char* name;
        const char* status;
    } rows[] = {{"甲", ""}, {"乙", ""}, {"丙", "停用"}, {"丁", "已删除"}, {"戊", "已删除"}};
    const QStringList memberLines = text.mid(members).split(u'\n');
    Money sum;
    for (const auto& row : rows) {
        // The name must be followed by the expected status and then by a figure. With an empty
        // status the figure has to come straight after the name, so an active member printed with
        // a status would not match.
        const qsizetype at = memberLines.indexOf(QRegularExpression(
            QStringLiteral("^\\s*") + QString::fromUtf8(row.name) + QStringLiteral("\\s+") +
            QString::fromUtf8(row.status) + QStringLiteral("\\s*[-\\d].*")));
        ASSERT_GE(at, 0) << row.name;
        // The closing balances are 120, 37.65, 28.15, -5 and 7, together 187.8. One deleted member
        // is below zero and the other has a balance from before the period; leaving either out
        // would break the sum.
        sum += LastAmount(memberLines[at]);
    }
    EXPECT_EQ(sum, monthEnd);
    const qsizetype total = memberLines.indexOf(QRegularExpression(QStringLiteral("\\s*合计\\s.*")));
    ASSERT_GE(total, 0);
    EXPECT_EQ(LastAmount(memberLines[total]), monthEnd);

    // Charts drawn as pictures would be listed as images in the PDF; an empty list means that they
    // were drawn as lines and text.
    EXPECT_TRUE(PdfImages(path).isEmpty()) << S(PdfImages(path).join(u'\n'));
    EXPECT_FALSE(PdfFonts(path).isEmpty());

    // The preview reads its figures anew, under a progress dialog that opens before the preview
    // itself, so it is scripted ahead of those in PreviewPages().
    dialogs.expectProgress();
    EXPECT_EQ(PreviewPages(dialogs, button("btnPrintReport")), count);
}

TEST_F(PrintReportTest, CancelWhileTheFiguresAreReadWritesNothing)
{
    ASSERT_NE(login(), nullptr);
    window = StatisticsWindow::showFor(parent.get());
    ASSERT_NE(window, nullptr);
    dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
    // Cancels the first of the two dialogs, the one for reading. The one for writing and the
    // success message are not scripted, as the export must end here.
    const auto log = dialogs.expectProgress(1);
    button("btnPdfReport")->click();
    EXPECT_TRUE(log->closed);
    ASSERT_EQ(log->steps.size(), 1);
    // The window's thirteen months are read as a year and a month: the balances before them, then each
    // part's pot, reasons and members.
    EXPECT_EQ(log->steps[0].maximum, 7);
    EXPECT_TRUE(QDir(outDir).entryList(QDir::Files).isEmpty());
}

} // namespace
