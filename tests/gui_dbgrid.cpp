// The grids as drawn: rows coloured by their reversal flag, selected or not, and the row indicator.
#include "Fixture.h"
#include "app/DBGrid.h"
#include "store/Query.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <algorithm>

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
        grid->queryModel()->setRowColour([this](int row) {
            return ReversalFlagColour(query->textAt(row, query->fieldIndex(QStringLiteral("F_FLAG"))));
        });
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

} // namespace
