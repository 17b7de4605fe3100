// The grids as drawn: rows coloured by their reversal flag, selected or not, the row indicator, and rows
// damaged by another program.
#include "GuiFixture.h"
#include "app/controls/DBGrid.h"
#include "app/frame/frmMain.h"
#include "store/Query.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

class GridDrawingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        const qint64 member = addMember(QStringLiteral("甲"));
        // A full block fills its glyph box, so some of its pixels are the text colour itself.
        for (const char* flag : {"", "1", "2", "0"})
            addExpense(1, {member}, QStringLiteral("甲"), Yuan("1"), QStringLiteral("2026-12-01 08:00:00"),
                       QString::fromLatin1(flag), QStringLiteral("████"));
        query = std::make_unique<Query>(db());
        grid = std::make_unique<DBGrid>(QStringLiteral("DBGrid4"));
        grid->bind(query.get(),
                   {{QStringLiteral("F_FLAG"), QStringLiteral("F_FLAG"), 60},
                    {QStringLiteral("CON_MEMO"), QStringLiteral("备注"), 150}},
                   true);
        grid->queryModel()->setRowColour(
            [this](int row) { return ReversalRowColour(*query, row, QStringLiteral("F_FLAG")); });
        grid->resize(300, 160);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        query->open(QStringLiteral("select CON_MEMO, F_FLAG from t_consume order by ID"), {});
    }

    // How many pixels of the memo cell of a row have exactly the given colour, and the colour of the
    // cell's background right of its text. The current cell is the row's first, so the style's focus frame
    // (a translucent tint) lies over that one and leaves the memo cell's colours as they are.
    std::pair<int, QColor> look(int row, const QColor& colour)
    {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += image.pixelColor(x, y) == colour;
        return {count, image.pixelColor(cell.right() - 3, cell.center().y())};
    }

    QColor highlight(QPalette::ColorRole role) const
    {
        return grid->palette().color(grid->isActiveWindow() ? QPalette::Active : QPalette::Inactive, role);
    }

    std::unique_ptr<Query> query;
    std::unique_ptr<DBGrid> grid;
};

TEST_F(GridDrawingTest, ARowKeepsItsColourWhileCurrentAndSelected)
{
    const QColor red(255, 0, 0), yellow(240, 224, 0);
    const QColor selectedText = highlight(QPalette::HighlightedText);
    const QColor selectedBackground = highlight(QPalette::Highlight);
    const QColor background = grid->palette().color(QPalette::Base);
    const struct {
        int row;
        QColor colour; // the row's own text colour; invalid: none of its own
    } rows[] = {{0, {}}, {1, red}, {2, yellow}, {3, {}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const int other = (r.row + 1) % 4;
        grid->setCurrentIndex(grid->model()->index(other, 0));
        const QColor text = r.colour.isValid() ? r.colour : grid->palette().color(QPalette::Text);
        const auto [unselected, unselectedBackground] = look(r.row, text);
        EXPECT_GT(unselected, 0);
        EXPECT_EQ(unselectedBackground, background);

        grid->setCurrentIndex(grid->model()->index(r.row, 0));
        ASSERT_TRUE(grid->selectionModel()->isRowSelected(r.row));
        const QColor shown = r.colour.isValid() ? r.colour : selectedText;
        const auto [selected, selectedCellBackground] = look(r.row, shown);
        EXPECT_GT(selected, 0) << "the selected row's text is not drawn in " << shown.name().toStdString();
        EXPECT_EQ(selectedCellBackground, selectedBackground);
        if (r.colour.isValid()) {
            EXPECT_EQ(look(r.row, selectedText).first, 0) << "part of the text lost the row's colour";
        }
    }
}

// The ink of one section of the row indicator: for each pixel column from left to right, the rows (from
// the section's top) of its dark pixels.
QList<QList<int>> IndicatorInk(const QHeaderView* header, int row)
{
    const QImage image = header->viewport()->grab().toImage();
    const int top = header->sectionViewportPosition(row);
    QList<QList<int>> columns(image.width());
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < top + header->sectionSize(row); ++y)
            if (image.pixelColor(x, y).lightness() < 128)
                columns[x].append(y - top);
    return columns;
}

TEST_F(GridDrawingTest, TheRowIndicatorMarksTheCurrentRowOnlyAndShowsNoNumbers)
{
    for (int i = 0; i < 10; ++i)
        addExpense(2, {1}, QStringLiteral("甲"), Yuan("1"), QStringLiteral("2026-12-02 08:00:00"));
    grid->resize(300, 300);
    query->open(QStringLiteral("select CON_MEMO, F_FLAG from t_consume order by ID"), {});
    const QHeaderView* header = grid->verticalHeader();
    ASSERT_EQ(header->width(), 12);
    for (int current : {10, 2}) {
        SCOPED_TRACE(current);
        grid->setCurrentIndex(grid->model()->index(current, 1));
        for (int row = 0; row < 12; ++row) {
            const QList<QList<int>> ink = IndicatorInk(header, row);
            QList<int> heights;
            for (const QList<int>& column : ink)
                if (!column.isEmpty())
                    heights.append(static_cast<int>(column.size()));
            if (row != current) {
                EXPECT_TRUE(heights.isEmpty()) << "row " << row << " shows more than an empty indicator";
                continue;
            }
            // A right-pointing triangle: its columns shorten from its flat left side to its tip, all
            // centred on one line.
            ASSERT_GE(heights.size(), 3) << "the current row has no mark";
            EXPECT_GE(heights.first(), 5);
            EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())) << "not a right-pointing mark";
            EXPECT_LT(heights.last(), heights.first());
            QList<int> centres; // twice the centre line of each inked column
            for (const QList<int>& column : ink)
                if (!column.isEmpty())
                    centres.append(column.first() + column.last());
            EXPECT_EQ(centres.count(centres.first()), centres.size()) << "the mark is not symmetric";
        }
    }
}

// A widget that fails every time it paints.
class FailingWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { throw std::runtime_error("画不出来"); }
};

TEST_F(GuiTest, AnErrorThrownWhileAWindowPaintsIsShownOnceAndTheProgramRunsOn)
{
    dialogs.expect(BoxKind::Exception, QStringLiteral("画不出来"));
    FailingWidget widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    for (int i = 0; i < 3; ++i) {
        widget.repaint();
        QCoreApplication::processEvents();
    }
    dialogs.verifyDone();
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; })) << "the event loop stopped delivering events";
}

class DamagedRowsTest : public GuiTest {
protected:
    // Runs statements on the ledger through the engine's own shell, as another program would: check
    // constraints do not hold it back.
    void damage(const QString& statements)
    {
        QProcess shell;
        shell.start(QStringLiteral("sqlcipher"), {dbPath()});
        ASSERT_TRUE(shell.waitForStarted()) << "the sqlcipher shell is missing (scripts/install-deps)";
        shell.write(ShellKeyLines(CurrentKeying(kTestAdminPassword, KeySource::AdminPassword)) +
                    QStringLiteral("pragma ignore_check_constraints=1;\n%1\n").arg(statements).toUtf8());
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished());
        ASSERT_EQ(shell.exitCode(), 0);
        ASSERT_EQ(shell.readAllStandardError().toStdString(), "");
    }
    // Paints the grid as the screen would and lets the event loop run; the texts of a row joined by ",".
    std::string paintedRow(DBGrid* grid, int row)
    {
        grid->viewport()->grab();
        QCoreApplication::processEvents();
        QStringList cells;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            cells << grid->model()->index(row, column).data().toString();
        return cells.join(u',').toStdString();
    }
    void click(TfrmMain* main, const char* button)
    {
        child<QPushButton>(main, QString::fromLatin1(button))->click();
    }
};

TEST_F(DamagedRowsTest, ADamagedCellShowsEmptyInEveryLedgerGridAndEachErrorIsShownOnce)
{
    const qint64 member = addMember(QStringLiteral("甲"), Yuan("50"));
    addDeposit(member, QStringLiteral("甲"), Yuan("100"), QStringLiteral("2026-12-01 08:00:00"),
               QStringLiteral("缴费"), Yuan("100"));
    addExpense(1, {member}, QStringLiteral("甲"), Yuan("50"), QStringLiteral("2026-12-02 08:00:00"), {},
               QStringLiteral("聚餐"));
    damage(QStringLiteral("update t_deposit set DEP_BALANCE='壹佰';\n"
                          "update t_consume set CON_BALANCE=2.5;\n"
                          "update t_consume_total set AMOUNT='坏';"));
    const auto notMoney = [](const char* value, const char* column) {
        return QStringLiteral("The value '%1' of %2 is not an amount of money.")
            .arg(QString::fromUtf8(value), QString::fromLatin1(column));
    };
    TfrmMain* main = login();
    ASSERT_NE(main, nullptr);

    dialogs.expect(BoxKind::Exception, notMoney("坏", "AMOUNT"));
    click(main, "btnQueryConsume");
    EXPECT_EQ(paintedRow(child<DBGrid>(main, QStringLiteral("DBGrid3")), 0), "甲,,2026-12-02,,,reason,聚餐");
    dialogs.verifyDone();

    showPage(main, 1);
    dialogs.expect(BoxKind::Exception, notMoney("壹佰", "DEP_BALANCE"));
    click(main, "btnQuery");
    EXPECT_EQ(paintedRow(child<DBGrid>(main, QStringLiteral("DBGrid2")), 0), "甲,100.00,2026-12-01,,缴费");
    dialogs.verifyDone();

    // The statement panel meets the deposit's damage again, which was shown already.
    showPage(main, 2);
    dialogs.expect(BoxKind::Exception, notMoney("2.5", "CON_BALANCE"));
    EXPECT_EQ(paintedRow(child<DBGrid>(main, QStringLiteral("DBGrid4")), 0),
              "2026-12-02,50.00,,,reason,甲,聚餐");
    EXPECT_EQ(paintedRow(child<DBGrid>(main, QStringLiteral("DBGrid5")), 0), "2026-12-01,100.00,,缴费");
    dialogs.verifyDone();

    showPage(main, 3);
    auto* DBGrid6 = child<DBGrid>(main, QStringLiteral("DBGrid6"));
    dialogs.expect(BoxKind::Exception, notMoney("2.5", "balance"));
    click(main, "btnQueryAll");
    EXPECT_EQ(paintedRow(DBGrid6, 0), "消费,1,甲,50.00,,2026-12-02,,reason,聚餐");
    dialogs.verifyDone();
    dialogs.expect(BoxKind::Exception, notMoney("壹佰", "balance"));
    child<QGroupBox>(main, QStringLiteral("rgClass"))->findChildren<QRadioButton*>().at(1)->click();
    click(main, "btnQueryAll");
    EXPECT_EQ(paintedRow(DBGrid6, 0), "缴费,1,甲,100.00,,2026-12-01,,,缴费");
}

} // namespace
