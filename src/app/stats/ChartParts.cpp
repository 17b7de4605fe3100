#include "app/stats/ChartParts.h"

#include "common/Text.h"
#include "query/Statistics.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

FigureTable::FigureTable(const QString& name, QWidget* parent) : QTableWidget(parent)
{
    setObjectName(name);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
}

void FigureTable::reset(const QStringList& headers, const QStringList& rowTitles)
{
    clear();
    setColumnCount(static_cast<int>(headers.size()) + 1);
    setRowCount(static_cast<int>(rowTitles.size()));
    setHorizontalHeaderLabels(QStringList{QStringLiteral("月份")} + headers);
    for (int row = 0; row < rowTitles.size(); ++row)
        setItem(row, 0, new QTableWidgetItem(rowTitles[row]));
}

void FigureTable::setMoney(int row, int column, Money amount)
{
    auto* item = new QTableWidgetItem(FormatGridMoney(amount));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, column, item);
}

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
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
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
    const int every = (years + 11) / 12;
    for (int i = 0; i < months.size(); ++i) {
        const QDate& month = months[i];
        // A period starting late in a year labels that year only at its next January, not crowded beside it.
        const bool first = i == 0 && month.month() <= 6;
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
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / magnitude;
    return std::max(0.01,
                    (fraction <= 1 + 1e-9 ? 1 : fraction <= 2 + 1e-9 ? 2 : fraction <= 5 + 1e-9 ? 5 : 10) *
                        magnitude);
}

} // namespace

MoneyScale ScaleFor(const QVector<Money>& amounts)
{
    const Extent extent = ExtentOf(amounts);
    // About five steps.
    MoneyScale scale;
    scale.step = RoundStep((extent.span() > 0 ? extent.span() : 1.0) / 5);
    scale.below = static_cast<int>(std::ceil(-extent.low / scale.step - 1e-9));
    scale.above =
        std::max(static_cast<int>(std::ceil(extent.high / scale.step - 1e-9)), scale.below > 0 ? 0 : 1);
    return scale;
}

std::pair<MoneyScale, MoneyScale> AlignedScales(const QVector<Money>& left, const QVector<Money>& right)
{
    const Extent extents[] = {ExtentOf(left), ExtentOf(right)};
    std::pair<MoneyScale, MoneyScale> best{ScaleFor(left), ScaleFor(right)};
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
                if ((e.low < 0 && below == 0) || (e.high > 0 && above == 0)) {
                    fits = false;
                    break;
                }
                double need = 0;
                if (e.low < 0)
                    need = std::max(need, -e.low / below);
                if (e.high > 0)
                    need = std::max(need, e.high / above);
                scales[side] = {RoundStep(need > 0 ? need : 1.0 / steps), below, above};
                if (e.span() > 0)
                    fill = std::min(fill, e.span() / (steps * scales[side].step));
            }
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
    for (int i = -scale.below; i <= scale.above; ++i)
        axis->append(FormatGridMoney(Money::fromDouble(i * scale.step)), i * scale.step);
    return axis;
}

void ReplaceChart(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}
