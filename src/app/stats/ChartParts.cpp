/*
 * Draws monthly money figures as charts and tables. A chart function splits its input into one
 * vector per series, builds the bars or the line from them, and hands the same amounts to ScaleFor
 * or AlignedScales, whose result MoneyAxis turns into labels. The index of a month is the common
 * key: bar i, line point x = i, the label on MonthAxis and the hover text all refer to entry i, so
 * the vectors of one chart must be equally long and in the same order.
 */
#include "app/stats/ChartParts.h"

#include "app/controls/Fonts.h"
#include "common/Text.h"
#include "query/Statistics.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iterator>

FigureTable::FigureTable(const QString& name, QWidget* parent) : QTableWidget(parent)
{
    setObjectName(name);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
}

// Column 0 holds the row titles, so the figures of header h go to column h + 1. clear() drops the
// old items but keeps the old dimensions, which is why both counts are set again.
void FigureTable::reset(const QStringList& headers, const QStringList& rowTitles)
{
    clear();
    setColumnCount(static_cast<int>(headers.size()) + 1);
    setRowCount(static_cast<int>(rowTitles.size()));
    setHorizontalHeaderLabels(QStringList{QStringLiteral("月份")} + headers);
    for (int row = 0; row < rowTitles.size(); ++row)
        setItem(row, 0, new QTableWidgetItem(rowTitles[row]));
}

// The column counts the title column, so the first figure column is 1. The table owns the item and
// deletes the one it replaces; call this after reset() has sized the table.
void FigureTable::setMoney(int row, int column, Money amount)
{
    auto* item = new QTableWidgetItem(FormatGridMoney(amount));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, column, item);
}

// Measures the present contents, so it belongs after the last setMoney. With a default width of
// 100, a column needing 60 gets 100 and one needing 130 keeps 130.
void FigureTable::fitColumns()
{
    resizeColumnsToContents();
    // Narrow figures keep the width the empty table had, so short columns do not huddle together.
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, std::max(columnWidth(column), horizontalHeader()->defaultSectionSize()));
}

QString FigureTable::selectedText() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    // Selected indexes come in no promised order, so the bounds are found by scanning them all.
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // Filled with empty texts first so that gaps keep their place. Selecting only cells (2,1) and
    // (4,3) gives three lines of three fields, with texts in the first and last field alone.
    QVector<QStringList> cells(bottom - top + 1, QStringList(right - left + 1, QString()));
    for (const QModelIndex& index : selected)
        cells[index.row() - top][index.column() - left] = index.data().toString();
    QStringList lines;
    for (const QStringList& row : std::as_const(cells))
        lines << row.join(u'\t');
    return lines.join(u'\n');
}

void FigureTable::keyPressEvent(QKeyEvent* event)
{
    // The view's own copy takes the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// The months must run in ascending order without gaps, since a label's place is its index and not
// its date.
QCategoryAxis* MonthAxis(const QVector<QDate>& months)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Bar i stands at i: the axis reaches half a bar beyond the first and the last.
    axis->setRange(-0.5, static_cast<double>(months.size()) - 0.5);
    axis->setStartValue(-0.5);
    constexpr int kMostMonthLabels = 18;
    if (months.size() <= kMostMonthLabels) {
        for (int i = 0; i < months.size(); ++i)
            axis->append(MonthLabel(months[i]), i);
        return axis;
    }
    // More months than fit side by side: the years, at their Januaries (and at the period's first month when
    // it lies in the first half of its year), every so many years that at most a dozen labels stand.
    const int years = months.last().year() - months.first().year() + 1;
    // Division rounded up: 12 years give 1, 13 give 2, and 30 give 41 / 12 = 3, which leaves at
    // most ten labels.
    const int every = (years + 11) / 12;
    for (int i = 0; i < months.size(); ++i) {
        const QDate& month = months[i];
        // A period starting late in a year labels that year only at its next January, not crowded beside it.
        const bool first = i == 0 && month.month() <= 6;
        // Years are counted from the period's first year. A period starting in March 2015 has 2015
        // at bar 0 and 2016 at bar 10; one starting in November 2015 has its first label, 2016, at
        // bar 2.
        if ((first || month.month() == 1) && (month.year() - months.first().year()) % every == 0)
            axis->append(QString::number(month.year()), i);
    }
    return axis;
}

namespace {

struct Extent {
    double low = 0;
    double high = 0;
    double span() const { return high - low; }
};

// Both ends start at zero, so low is never above it and high never below it; an empty list gives a
// span of 0.
Extent ExtentOf(const QVector<Money>& amounts)
{
    Extent extent;
    for (Money amount : amounts) {
        extent.low = std::min(extent.low, amount.toDouble());
        extent.high = std::max(extent.high, amount.toDouble());
    }
    return extent;
}

// The smallest step of 1, 2 or 5 times a power of ten that is at least `rough`, never below a cent, so
// every label is a different money text.
double RoundStep(double rough)
{
    // `rough` must be above zero for the logarithm, which is why the callers substitute a positive
    // value when there is nothing to measure. For 340 the magnitude is 100 and the fraction 3.4,
    // so the step is 500. The 1e-9 keeps rounding noise just over 2 from jumping to 5.
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / magnitude;
    return std::max(0.01, (fraction <= 1 + 1e-9   ? 1
                           : fraction <= 2 + 1e-9 ? 2
                           : fraction <= 5 + 1e-9 ? 5
                                                  : 10) *
                              magnitude);
}

} // namespace

// For amounts from -30 to 1200 the span 1230 / 5 = 246 becomes a step of 500, with one step below
// zero and three above: -500 to 1500.
MoneyScale ScaleFor(const QVector<Money>& amounts)
{
    const Extent extent = ExtentOf(amounts);
    // About five steps.
    MoneyScale scale;
    // When the amounts are all zero or missing, a span of 1 stands in and gives steps of 0.2.
    scale.step = RoundStep((extent.span() > 0 ? extent.span() : 1.0) / 5);
    // The 1e-9 keeps an amount lying exactly on a step, such as 1500 with steps of 500, from
    // adding an empty step through rounding noise.
    scale.below = static_cast<int>(std::ceil(-extent.low / scale.step - 1e-9));
    // With nothing below zero at least one step goes above it, or the axis would have no length.
    // With negative amounts only, zero may be the top edge.
    scale.above =
        std::max(static_cast<int>(std::ceil(extent.high / scale.step - 1e-9)), scale.below > 0 ? 0 : 1);
    return scale;
}

// Tries every split of four to six steps around zero, gives each side the smallest round step that
// covers its amounts, and keeps the split whose emptier axis is fullest. For 0 to 1000 beside -20
// to 80, one step below and five above win with steps of 200 and 20: both axes are filled to 1000
// / 1200 and 100 / 120.
std::pair<MoneyScale, MoneyScale> AlignedScales(const QVector<Money>& left, const QVector<Money>& right)
{
    const Extent extents[] = {ExtentOf(left), ExtentOf(right)};
    std::pair<MoneyScale, MoneyScale> best{ScaleFor(left), ScaleFor(right)};
    // Below any possible fill, so the first split that fits replaces the starting pair.
    double bestFill = -1;
    for (int steps = 4; steps <= 6; ++steps) {
        for (int below = 0; below <= steps; ++below) {
            const int above = steps - below;
            MoneyScale scales[2];
            bool fits = true;
            // How much of its axis the fuller-spread set leaves empty decides: the worse of the two.
            double fill = 1;
            for (int side = 0; side < 2; ++side) {
                const Extent& e = extents[side];
                // Amounts on a side of zero that has no steps could not be shown at whatever step,
                // so the split is dropped for both axes.
                if ((e.low < 0 && below == 0) || (e.high > 0 && above == 0)) {
                    fits = false;
                    break;
                }
                // The step has to cover the side of zero that needs more; the other side then has
                // room to spare.
                double need = 0;
                if (e.low < 0)
                    need = std::max(need, -e.low / below);
                if (e.high > 0)
                    need = std::max(need, e.high / above);
                scales[side] = {RoundStep(need > 0 ? need : 1.0 / steps), below, above};
                // A set of zeros has no span and leaves the choice to the other set.
                if (e.span() > 0)
                    fill = std::min(fill, e.span() / (steps * scales[side].step));
            }
            // Only a real improvement counts, so among equal splits the one tried first stays,
            // which has the fewer steps.
            if (fits && fill > bestFill + 1e-9) {
                bestFill = fill;
                best = {scales[0], scales[1]};
            }
        }
    }
    return best;
}

QCategoryAxis* MoneyAxis(const MoneyScale& scale)
{
    auto* axis = new QCategoryAxis;
    // The chart would cut long amounts ("-1,000,000.00") to an ellipsis where it thinks room is short;
    // an amount is shown whole or not at all.
    axis->setTruncateLabels(false);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double start = -scale.below * scale.step;
    axis->setRange(start, scale.above * scale.step);
    axis->setStartValue(start);
    // Each position is multiplied out from zero instead of added up, so errors do not build up and
    // the zero label sits exactly at 0. The axis ignores a label text it already has, so the texts
    // must differ.
    for (int i = -scale.below; i <= scale.above; ++i)
        axis->append(FormatGridMoney(Money::fromDouble(i * scale.step)), i * scale.step);
    return axis;
}

// The view takes over the new chart and gives up the old one, so the old pointer is fetched before
// setChart and deleted after it. The new chart must not be the one already shown, as it would be
// deleted.
void ReplaceChart(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

namespace {

const QColor kDepositColour(46, 139, 87);
const QColor kShareColour(230, 126, 34);
const QColor kBalanceColour(31, 97, 191);
// Ten reasons side by side in one stack must be told apart at a glance; the rest is grey.
const QColor kReasonColours[] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                 {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
                                 {23, 190, 207},  {255, 187, 120}};
const QColor kOtherColour(160, 160, 160);

// Pointing at a bar or a point tells its month, what it is and its amount in the money text.
void ShowAmountTip(const QVector<QDate>& months, const QString& what, const QVector<Money>& amounts,
                   int index)
{
    // The index comes from a pointer position, so it is checked before the lists are read.
    if (index < 0 || index >= amounts.size())
        return;
    QToolTip::showText(QCursor::pos(),
                       MonthLabel(months[index]) + u' ' + what + u'：' + FormatMoney(amounts[index]));
}

QBarSet* MoneyBars(const QString& name, const QVector<Money>& amounts, const QColor& colour,
                   const QVector<QDate>& months)
{
    auto* set = new QBarSet(name);
    for (Money amount : amounts)
        set->append(amount.toDouble());
    set->setColor(colour);
    set->setBorderColor(colour);
    // The lambda copies the name, months and amounts because the caller's vectors are gone when
    // the user points at a bar. With the set as context, the connection ends when the set is
    // deleted.
    QObject::connect(set, &QBarSet::hovered, set, [=](bool entered, int index) {
        if (entered)
            ShowAmountTip(months, name, amounts, index);
        else
            QToolTip::hideText();
    });
    return set;
}

QLineSeries* BalanceLine(const QVector<Money>& balances, const QVector<QDate>& months)
{
    auto* line = new QLineSeries;
    line->setName(kBalanceTitle);
    for (int i = 0; i < balances.size(); ++i)
        line->append(i, balances[i].toDouble());
    line->setPen(QPen(kBalanceColour, 2.5));
    // A single month yields no line segment, so its point has to be visible by itself.
    line->setPointsVisible(true);
    QObject::connect(line, &QLineSeries::hovered, line, [=](const QPointF& point, bool entered) {
        // The reported x may lie between two months; rounding picks the nearer one, so 3.4 tells
        // month 3.
        if (entered)
            ShowAmountTip(months, kBalanceTitle, balances, static_cast<int>(std::lround(point.x())));
        else
            QToolTip::hideText();
    });
    return line;
}

} // namespace

QChart* NewChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(SongFont(16, true));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

QChart* FlowsChart(const QString& title, const QVector<MonthFlow>& flows)
{
    QVector<QDate> months;
    QVector<Money> deposits, shares, balances;
    for (const MonthFlow& flow : flows) {
        months << flow.month;
        deposits << flow.deposits;
        shares << flow.shares;
        balances << flow.balance;
    }

    QChart* chart = NewChart(title);
    auto* bars = new QBarSeries;
    bars->append(MoneyBars(kDepositsTitle, deposits, kDepositColour, months));
    bars->append(MoneyBars(kSharesTitle, shares, kShareColour, months));
    QLineSeries* line = BalanceLine(balances, months);
    // Series and axes must belong to the chart before attachAxis can join them, hence add first
    // and attach after, for each axis.
    chart->addSeries(bars);
    chart->addSeries(line);
    QCategoryAxis* monthAxis = MonthAxis(months);
    chart->addAxis(monthAxis, Qt::AlignBottom);
    bars->attachAxis(monthAxis);
    line->attachAxis(monthAxis);
    // The + joins the two lists and adds no amounts: the bars stand side by side, so the left axis
    // has to reach only the largest single one.
    const auto [flowScale, balanceScale] = AlignedScales(deposits + shares, balances);
    QCategoryAxis* flowAxis = MoneyAxis(flowScale);
    flowAxis->setTitleText(kDepositsTitle + u'/' + kSharesTitle);
    chart->addAxis(flowAxis, Qt::AlignLeft);
    bars->attachAxis(flowAxis);
    QCategoryAxis* balanceAxis = MoneyAxis(balanceScale);
    balanceAxis->setTitleText(kBalanceTitle);
    balanceAxis->setTitleBrush(kBalanceColour);
    balanceAxis->setLabelsColor(kBalanceColour);
    // The two scales share their step counts, so the left axis's grid lines serve the balance too
    // and a second set would lie on top of them.
    balanceAxis->setGridLineVisible(false);
    chart->addAxis(balanceAxis, Qt::AlignRight);
    line->attachAxis(balanceAxis);
    return chart;
}

QChart* ReasonsChart(const SpendingByReason& spending)
{
    const QVector<QDate>& months = spending.months;
    QChart* chart = NewChart(QStringLiteral("每月各事由消费"));
    auto* stacks = new QStackedBarSeries;
    // Stacks grow up from zero and down from zero apart, so the axis spans both.
    QVector<Money> above(months.size()), below(months.size());
    for (qsizetype r = 0; r < spending.reasons.size(); ++r) {
        const ReasonSpending& reason = spending.reasons[r];
        // The palette repeats after ten entries, so an eleventh named reason would take the first
        // colour again.
        const QColor colour =
            reason.reason == kOtherReasons ? kOtherColour : kReasonColours[r % std::size(kReasonColours)];
        stacks->append(MoneyBars(reason.reason, reason.perMonth, colour, months));
        // Adds up what each month piles on either side of zero: 300, 200 and -50 give 500 above
        // and -50 below, where the net 450 would make the axis too short. Each perMonth needs an
        // entry for every month.
        for (qsizetype m = 0; m < months.size(); ++m)
            (reason.perMonth[m] < Money() ? below[m] : above[m]) += reason.perMonth[m];
    }
    chart->addSeries(stacks);
    QCategoryAxis* monthAxis = MonthAxis(months);
    chart->addAxis(monthAxis, Qt::AlignBottom);
    stacks->attachAxis(monthAxis);
    // Again a joined list, not a sum, so the scale sees the top and the bottom of each stack.
    QCategoryAxis* amountAxis = MoneyAxis(ScaleFor(above + below));
    amountAxis->setTitleText(kSharesTitle);
    chart->addAxis(amountAxis, Qt::AlignLeft);
    stacks->attachAxis(amountAxis);
    return chart;
}
