// The member statement export started from the member page, its file read back by xlrd.
#include "GuiFixture.h"

#include "XlsReadBack.h"
#include "app/controls/DBGrid.h"
#include "app/frame/frmMain.h"
#include "app/pages/MemberPage.h"

#include <QDateEdit>
#include <QDir>
#include <QPushButton>

#include <cerrno>

namespace {

// The script compares the chooser's caption with this text, so it must match what the member page
// passes, colon included.
const QString kCaption = QStringLiteral("选择存储目录:");

class StatementExportPageTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        outDir = makeFolder("out");
    }
    // Members added before this call are on the page when it opens. One added afterwards appears
    // only after the page's query button is pressed, as the cancel test does.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 2);
        page = child<TMemberPage>(main, QStringLiteral("TabSheet3"));
    }
    void setPeriod(const QDate& first, const QDate& last)
    {
        child<QDateEdit>(page, QStringLiteral("dpConsume1"))->setDate(first);
        child<QDateEdit>(page, QStringLiteral("dpConsume2"))->setDate(last);
    }
    void clickExport() { child<QPushButton>(page, QStringLiteral("btnExportExcel"))->click(); }
    QStringList written() const { return QDir(outDir).entryList(QDir::Files); }

    QString outDir;
    TfrmMain* main = nullptr;
    TMemberPage* page = nullptr;
};

TEST_F(StatementExportPageTest, WritesTheCurrentMembersPeriodIntoTheChosenFolder)
{
    // The period of 1 to 10 December includes both ends: the deposit at 23:59:59 on the last day
    // and the expense at 00:00:00 on the first count, the deposit of 30 November does not. That
    // leaves 2 rows, and 100 - 107.5 gives the -7.5 the member is stored with.
    addMember(QStringLiteral("甲"), Yuan("1"));
    const qint64 id = addMember(QStringLiteral("王/五"), Yuan("-7.5"));
    addDeposit(id, QStringLiteral("王/五"), Yuan("100"), QStringLiteral("2026-12-10 23:59:59"),
               QStringLiteral("首存"), Yuan("100"));
    addDeposit(id, QStringLiteral("王/五"), Yuan("3"), QStringLiteral("2026-11-30 10:00:00"));
    addExpense(1, {id}, QStringLiteral("王/五"), Yuan("107.5"), QStringLiteral("2026-12-01 00:00:00"));
    open();
    setPeriod(QDate(2026, 12, 1), QDate(2026, 12, 10));
    auto* grid = child<DBGrid>(page, QStringLiteral("DBGrid1"));
    // Row 1 is the second member. The first one is there so that an export that ignored the
    // current row would show up under the wrong name.
    grid->setCurrentIndex(grid->model()->index(1, 0));

    // The whole script is written before the click, because the click runs the export with all its
    // windows and returns only when it is over.
    dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
    const auto progress = dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, QStringLiteral("导出Excel成功"));
    clickExport();
    dialogs.verifyDone();
    ASSERT_FALSE(progress->steps.isEmpty());
    EXPECT_EQ(progress->steps.constLast().value, 2) << "the deposit and the share of the period";
    EXPECT_EQ(progress->steps.constLast().maximum, 2);
    EXPECT_TRUE(progress->closed);

    // The separator in the name cannot stand in a file name; the title keeps it.
    ASSERT_EQ(S(written().join(u'|')), "王_五(2026-12-01到2026-12-10).xls");
    const QVector<XlsSheetBack> sheets = ReadXlsBack(QDir(outDir).filePath(written().constFirst()));
    ASSERT_EQ(sheets.size(), 1);
    // Values carry their kind in front, "t:" for text and "n:" for a number, so an amount written
    // as text would be noticed. A cell missing from the map reads as an empty string, which is how
    // the rows for B6 and B11 check that nothing stands there.
    const QMap<QString, QString>& cells = sheets[0].values;
    const struct {
        const char* cell;
        const char* value;
    } expected[] = {
        {"B2", "t:[王/五]费用详单(2026-12-01到2026-12-10)"},
        {"B5", "n:1"},
        {"C5", "t:2026-12-10"},
        {"D5", "n:100"},
        {"F5", "t:首存"},
        {"B6", ""},
        {"B7", "t:消费详单"},
        {"C9", "t:2026-12-01"},
        {"D9", "n:107.5"},
        {"B10", "t:当前余额:-7.5"},
        {"B11", ""},
    };
    for (const auto& e : expected)
        EXPECT_EQ(S(cells.value(QString::fromLatin1(e.cell))), e.value) << e.cell;
}

TEST_F(StatementExportPageTest, CancelledOrWithoutMemberNothingIsWritten)
{
    open();
    clickExport(); // an empty member grid: no chooser, which the script would fail on

    addMember(QStringLiteral("甲"));
    // The page was opened with no members, so the list has to be queried again before there is a
    // current member to export.
    child<QPushButton>(page, QStringLiteral("btnQueryPerson"))->click();
    dialogs.expectFolder(kCaption, QDir::rootPath(), std::nullopt);
    clickExport();
    dialogs.verifyDone();
    EXPECT_TRUE(written().isEmpty());

    // Cancel pressed in the progress dialog: no file, no message.
    dialogs.expectFolder(kCaption, QDir::rootPath(), outDir);
    // The script cancels at step 1. Afterwards the folder must still be empty, so a half-written
    // file would fail the test too.
    const auto progress = dialogs.expectProgress(1);
    clickExport();
    dialogs.verifyDone();
    EXPECT_TRUE(progress->closed);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(StatementExportPageTest, AFailedSaveShowsTheSystemsReason)
{
    addMember(QStringLiteral("甲"));
    open();
    // A plain file where the folder should be: the file cannot be made in it.
    const QString notAFolder = QDir(outDir).filePath(QStringLiteral("plain"));
    {
        QFile file(notAFolder);
        // Opening for writing creates the file, and the end of the block closes it before the
        // export tries to use its path as a folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialogs.expectFolder(kCaption, QDir::rootPath(), notAFolder);
    dialogs.expectProgress();
    // The expected text is built from the error code at run time, so it follows the wording and
    // language of the system that runs the test.
    dialogs.expect(BoxKind::Error, qt_error_string(ENOTDIR));
    clickExport();
    // Only the blocking file itself may be in the folder: the failed save leaves nothing beside
    // it.
    EXPECT_EQ(S(written().join(u'|')), "plain");
}

} // namespace
