#include "GuiFixture.h"

#include "app/stats/ChartParts.h"
#include "app/stats/StatisticsWindow.h"
#include "common/Text.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace {

// A ledger inside the window's default period (December 2025 to December 2026, "today" being 16 December
// 2026) with a deposit before it, two reasons and a suspended member.
class StatsWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        a = addMember(QStringLiteral("甲"));
        b = addMember(QStringLiteral("乙"));
        addMember(QStringLiteral("丙"), Money(), {}, QStringLiteral("2026-05-01 00:00:00"));
        addDeposit(a, QStringLiteral("甲"), Yuan("100"), QStringLiteral("2025-11-20 10:00:00"));
        addDeposit(a, QStringLiteral("甲"), Yuan("50"), QStringLiteral("2025-12-05 10:00:00"));
        addDeposit(b, QStringLiteral("乙"), Yuan("80"), QStringLiteral("2026-02-01 00:00:00"));
        addExpense(1, {a, b}, QStringLiteral("甲,乙"), Yuan("30"), QStringLiteral("2026-01-10 19:00:00"));
        addExpense(2, {b}, QStringLiteral("乙"), Yuan("12.5"), QStringLiteral("2026-02-03 12:00:00"));
        exec(QStringLiteral("update t_consume set CON_REASON='水果' where CONSUME_ID=2"));
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The window lives on the parent and reads through the data module, so it goes first.
        parent.reset();
        GuiTest::TearDown();
    }

    StatisticsWindow* open()
    {
        StatisticsWindow* window = StatisticsWindow::showFor(parent.get());
        if (!window)
            ADD_FAILURE() << "no window";
        return window;
    }
    FigureTable* table(StatisticsWindow* w, const char* name)
    {
        return child<FigureTable>(w, QString::fromLatin1(name));
    }
    static QString cell(QTableWidget* t, int row, int column)
    {
        const QTableWidgetItem* item = t->item(row, column);
        return item ? item->text() : QString();
    }
    static int columnOf(QTableWidget* t, const QString& title)
    {
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title)
                return c;
        ADD_FAILURE() << "no column " << S(title);
        return -1;
    }
    // Every value of every series of the chart against the table cell of its month and its column (titled
    // like the series); the month axis against the table's month column. Returns how many values matched.
    static int compareChartWithTable(QChartView* view, QTableWidget* t)
    {
        int compared = 0;
        const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Horizontal);
        EXPECT_EQ(axes.size(), 1);
        const QStringList months = qobject_cast<QCategoryAxis*>(axes.value(0))->categoriesLabels();
        EXPECT_EQ(months.size(), t->rowCount() - 1); // the last row holds the period's sums
        for (int row = 0; row < months.size(); ++row)
            EXPECT_EQ(S(months[row]), S(cell(t, row, 0)));
        auto expectCell = [&](int row, const QString& title, double value) {
            EXPECT_EQ(S(FormatGridMoney(Money::fromDouble(value))), S(cell(t, row, columnOf(t, title))))
                << S(title) << " in " << S(months.value(row));
            ++compared;
        };
        for (QAbstractSeries* series : view->chart()->series()) {
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
                for (QBarSet* set : bars->barSets()) {
                    EXPECT_EQ(set->count(), months.size());
                    for (int i = 0; i < set->count(); ++i)
                        expectCell(i, set->label(), set->at(i));
                }
            } else if (auto* line = qobject_cast<QLineSeries*>(series)) {
                EXPECT_EQ(line->count(), months.size());
                for (int i = 0; i < line->count(); ++i) {
                    EXPECT_EQ(line->at(i).x(), i);
                    expectCell(i, line->name(), line->at(i).y());
                }
            } else {
                ADD_FAILURE() << "unexpected series " << S(series->name());
            }
        }
        return compared;
    }
    // One table row as text, cells joined by "|".
    static std::string rowText(QTableWidget* t, int row)
    {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << cell(t, row, c);
        return S(cells.join(u'|'));
    }

    std::unique_ptr<QWidget> parent;
    qint64 a = 0;
    qint64 b = 0;
};

TEST_F(StatsWindowTest, OpensOnceAndRaisesTheOpenWindow)
{
    parent->show();
    StatisticsWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(S(window->objectName()), "frmStats");
    EXPECT_EQ(S(window->windowTitle()), "统计");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(S(child<QDateEdit>(window, QStringLiteral("dtpStatsFrom"))->text()), "2025-12");
    EXPECT_EQ(S(child<QDateEdit>(window, QStringLiteral("dtpStatsTo"))->text()), "2026-12");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer is given back after the figures";

    window->showMinimized();
    EXPECT_EQ(StatisticsWindow::showFor(parent.get()), window);
    EXPECT_EQ(parent->findChildren<StatisticsWindow*>().size(), 1);
    EXPECT_FALSE(window->isMinimized());

    // Closed, it is gone; the next call opens a new one.
    QPointer<StatisticsWindow> closed(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    StatisticsWindow* reopened = open();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_EQ(parent->findChildren<StatisticsWindow*>().size(), 1);
}

TEST_F(StatsWindowTest, ChartsHoldTheFiguresOfTheirTables)
{
    StatisticsWindow* window = open();
    ASSERT_NE(window, nullptr);
    auto* tabs = child<QTabWidget>(window, QStringLiteral("tabStats"));

    // The pot: opening 100 before the period; March to December have no rows.
    FigureTable* pot = table(window, "gridPot");
    EXPECT_GT(compareChartWithTable(child<QChartView>(window, QStringLiteral("chartPot")), pot), 0);
    EXPECT_EQ(rowText(pot, 0), "2025-12|50.00|0.00|150.00");
    EXPECT_EQ(rowText(pot, 1), "2026-01|0.00|60.00|90.00");
    EXPECT_EQ(rowText(pot, 2), "2026-02|80.00|12.50|157.50");
    EXPECT_EQ(rowText(pot, 12), "2026-12|0.00|0.00|157.50");
    EXPECT_EQ(rowText(pot, 13), "合计|130.00|72.50|");
    QStringList balances;
    for (int row = 0; row < 13; ++row)
        balances << cell(pot, row, 3);
    EXPECT_EQ(S(balances.join(u'|')), "150.00|90.00|157.50|157.50|157.50|157.50|157.50|157.50|157.50|157.50|"
                                      "157.50|157.50|157.50");

    tabs->setCurrentIndex(1);
    FigureTable* reasons = table(window, "gridReason");
    EXPECT_GT(compareChartWithTable(child<QChartView>(window, QStringLiteral("chartReason")), reasons), 0);
    EXPECT_EQ(rowText(reasons, 1), "2026-01|60.00|0.00|60.00");
    EXPECT_EQ(rowText(reasons, 13), "合计|60.00|12.50|72.50");
    EXPECT_EQ(S(reasons->horizontalHeaderItem(1)->text() + u',' + reasons->horizontalHeaderItem(2)->text()),
              "reason,水果");

    tabs->setCurrentIndex(2);
    auto* members = child<QComboBox>(window, QStringLiteral("cbStatsMember"));
    ASSERT_EQ(members->count(), 3);
    EXPECT_EQ(S(members->itemText(2)), "丙(停用)");
    FigureTable* member = table(window, "gridMember");
    auto* memberChart = child<QChartView>(window, QStringLiteral("chartMember"));
    EXPECT_GT(compareChartWithTable(memberChart, member), 0);
    EXPECT_EQ(rowText(member, 1), "2026-01|0.00|30.00|120.00");
    EXPECT_EQ(S(memberChart->chart()->title()), "甲 每月缴费、消费与月末余额");
    members->setCurrentIndex(1);
    EXPECT_GT(compareChartWithTable(memberChart, member), 0);
    EXPECT_EQ(rowText(member, 2), "2026-02|80.00|12.50|37.50");
    EXPECT_EQ(S(memberChart->chart()->title()), "乙 每月缴费、消费与月末余额");
}

TEST_F(StatsWindowTest, AFigurePastTheMoneyRangeSaysSoInsteadOfThePreviousOnes)
{
    StatisticsWindow* window = open();
    ASSERT_NE(window, nullptr);
    auto* chart = child<QChartView>(window, QStringLiteral("chartPot"));
    ASSERT_GT(table(window, "gridPot")->rowCount(), 0);
    // Another program wrote two deposits whose sum no 64-bit count of ten-thousandths holds.
    addDeposit(a, QStringLiteral("甲"), Yuan("800000000000000"), QStringLiteral("2026-03-01 10:00:00"));
    addDeposit(b, QStringLiteral("乙"), Yuan("800000000000000"), QStringLiteral("2026-03-02 10:00:00"));
    dialogs.expect(BoxKind::Exception,
                   QStringLiteral("合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于"
                                  "￥900,000,000,000,000.00)"));
    auto* from = child<QDateEdit>(window, QStringLiteral("dtpStatsFrom"));
    from->setDate(from->date().addMonths(1));
    dialogs.verifyDone();
    EXPECT_EQ(S(chart->chart()->title()), "超出范围");
    EXPECT_EQ(table(window, "gridPot")->rowCount(), 0);
}

TEST_F(StatsWindowTest, PeriodEndsFollowEachOther)
{
    StatisticsWindow* window = open();
    ASSERT_NE(window, nullptr);
    auto* from = child<QDateEdit>(window, QStringLiteral("dtpStatsFrom"));
    auto* to = child<QDateEdit>(window, QStringLiteral("dtpStatsTo"));
    FigureTable* pot = table(window, "gridPot");

    to->setDate(QDate(2026, 2, 1));
    EXPECT_EQ(pot->rowCount(), 4);
    EXPECT_EQ(rowText(pot, 2), "2026-02|80.00|12.50|157.50");

    // Moving one end past the other takes the other along.
    from->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(S(to->text()), "2026-03");
    EXPECT_EQ(rowText(pot, 0), "2026-03|0.00|0.00|157.50");
    EXPECT_EQ(pot->rowCount(), 2);
    to->setDate(QDate(2026, 1, 1));
    EXPECT_EQ(S(from->text()), "2026-01");
    EXPECT_EQ(rowText(pot, 0), "2026-01|0.00|60.00|90.00");

    // A tab shown after a change of period shows the new period.
    child<QTabWidget>(window, QStringLiteral("tabStats"))->setCurrentIndex(1);
    EXPECT_EQ(rowText(table(window, "gridReason"), 0), "2026-01|60.00|60.00");
    // A period without shares has no reason to show, only the empty month and its sum.
    to->setDate(QDate(2026, 3, 1));
    from->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(rowText(table(window, "gridReason"), 0), "2026-03|0.00");
    EXPECT_EQ(rowText(table(window, "gridReason"), 1), "合计|0.00");
}

// Money axes step by 1, 2 or 5 times a power of ten and always hold zero; two axes side by side get the
// same number of steps on either side of zero, so their zero lines meet.
TEST(MoneyAxisTest, RoundStepsAroundZero)
{
    auto labels = [](const MoneyScale& scale) {
        std::unique_ptr<QCategoryAxis> axis(MoneyAxis(scale));
        return S(axis->categoriesLabels().join(u'|'));
    };
    auto scale = [](std::initializer_list<const char*> amounts) {
        QVector<Money> values;
        for (const char* amount : amounts)
            values << Yuan(amount);
        return ScaleFor(values);
    };
    struct Case {
        MoneyScale scale;
        const char* expected;
    };
    const Case cases[] = {
        {scale({}), "0.00|0.20"},
        {scale({"0", "0"}), "0.00|0.20"},
        {scale({"150", "-30"}), "-50.00|0.00|50.00|100.00|150.00"},
        {scale({"-1000", "200"}), "-1,000.00|-500.00|0.00|500.00"},
        {scale({"-0.01"}), "-0.01|0.00"},
        {scale({"10000"}), "0.00|2,000.00|4,000.00|6,000.00|8,000.00|10,000.00"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(labels(t.scale), t.expected);

    auto amounts = [](std::initializer_list<const char*> texts) {
        QVector<Money> values;
        for (const char* text : texts)
            values << Yuan(text);
        return values;
    };
    // Side by side, both axes share the steps on either side of zero. Amounts far apart (a pot deep in
    // arrears beside a month's flows) still get few steps, so every label can be drawn in full.
    const struct {
        QVector<Money> flows, balances;
        const char *flowLabels, *balanceLabels;
    } aligned[] = {
        {amounts({"150", "-30"}), amounts({"-1000", "200"}), "-100.00|-50.00|0.00|50.00|100.00|150.00",
         "-1,000.00|-500.00|0.00|500.00|1,000.00|1,500.00"},
        {amounts({"1769298.43", "686691.81"}), amounts({"-111210198.55", "-100625130.20"}),
         "-3,000,000.00|-2,000,000.00|-1,000,000.00|0.00|1,000,000.00|2,000,000.00",
         "-150,000,000.00|-100,000,000.00|-50,000,000.00|0.00|50,000,000.00|100,000,000.00"},
    };
    for (const auto& t : aligned) {
        const auto [flows, balances] = AlignedScales(t.flows, t.balances);
        EXPECT_EQ(labels(flows), t.flowLabels);
        EXPECT_EQ(labels(balances), t.balanceLabels);
    }
}

// Months stand side by side while they fit; longer periods are labelled by their years, at most a
// dozen labels, each at its January.
TEST(MonthAxisTest, LongPeriodsAreLabelledByYear)
{
    auto labels = [](const QDate& first, int count) {
        QVector<QDate> months;
        for (int i = 0; i < count; ++i)
            months << first.addMonths(i);
        std::unique_ptr<QCategoryAxis> axis(MonthAxis(months));
        QStringList placed;
        for (const QString& label : axis->categoriesLabels())
            placed << label + u'@' + QString::number(axis->endValue(label));
        return S(placed.join(u'|'));
    };
    EXPECT_EQ(labels(QDate(2025, 12, 1), 3), "2025-12@0|2026-01@1|2026-02@2");
    EXPECT_EQ(labels(QDate(2019, 12, 1), 85), "2020@1|2021@13|2022@25|2023@37|2024@49|2025@61|2026@73");
    EXPECT_EQ(labels(QDate(2000, 3, 1), 12 * 30),
              "2000@0|2003@34|2006@70|2009@106|2012@142|2015@178|2018@214|"
              "2021@250|2024@286|2027@322|2030@358");
}

TEST_F(StatsWindowTest, CtrlCCopiesTheSelectedCellsAsTabSeparatedText)
{
    StatisticsWindow* window = open();
    ASSERT_NE(window, nullptr);
    FigureTable* pot = table(window, "gridPot");
    struct Case {
        QList<QPair<int, int>> cells;
        const char* expected;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "2025-12\t50.00\n2026-01\t0.00"},
        // Cells left out of a ragged selection stay empty, so the rest keeps its place.
        {{{0, 0}, {2, 3}}, "2025-12\t\t\t\n\t\t\t\n\t\t\t157.50"},
        {{{13, 2}}, "72.50"},
    };
    for (const Case& t : cases) {
        QGuiApplication::clipboard()->clear();
        pot->clearSelection();
        for (const auto& [row, column] : t.cells)
            pot->selectionModel()->select(pot->model()->index(row, column), QItemSelectionModel::Select);
        QTest::keyClick(pot, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(S(QGuiApplication::clipboard()->text()), t.expected);
    }
}

} // namespace
