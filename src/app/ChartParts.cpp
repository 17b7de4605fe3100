/*
 * Supplies the parts of a money chart and its table: a read-only figure grid that copies its
 * selection as text, a month axis, and money axes with round steps. A money axis takes two stages:
 * ScaleFor picks a step and counts the steps below and above zero, and MoneyAxis turns them into a
 * range and labels. In between, AlignZero can give two scales the same counts, so that both axes
 * have zero at the same height.
 */
#include "ChartParts.h"

#include "common/Text.h"
#include "query/Statistics.h"

#include <QBarCategoryAxis>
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
    // Column 0 holds the month titles, so the first figure column is 1, and callers of setMoney
    // must count from there.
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
    // The text covers the rectangle around the selection, with unselected cells left empty, so
    // scattered cells keep their relative places. Cells (0,1) and (2,3) give three lines of three
    // fields, the middle line holding only its two tabs.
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

QBarCategoryAxis* MonthAxis(const QVector<QDate>& months)
{
    auto* axis = new QBarCategoryAxis;
    QStringList labels;
    for (const QDate& month : months)
        labels << MonthLabel(month);
    axis->append(labels);
    // More than a year and a half of months no longer fits side by side.
    if (months.size() > 18)
        axis->setLabelsAngle(-90);
    return axis;
}

MoneyScale ScaleFor(const QVector<Money>& amounts)
{
    // Both limits start at 0, so zero is on the axis even when the amounts all have the same sign.
    double low = 0;
    double high = 0;
    for (Money amount : amounts) {
        low = std::min(low, amount.toDouble());
        high = std::max(high, amount.toDouble());
    }
    // About five steps of 1, 2 or 5 times a power of ten, never below a cent, so every label is a
    // different money text.
    const double span = high > low ? high - low : 1.0;
    // For amounts from 0 to 1234, rough is 246.8, magnitude 100 and fraction 2.468, so the step
    // becomes 500 and above becomes 3.
    const double rough = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / magnitude;
    MoneyScale scale;
    scale.step = std::max(0.01, (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude);
    // The 1e-9 keeps floating-point noise from adding a step when an amount lies exactly on one.
    scale.below = static_cast<int>(std::ceil(-low / scale.step - 1e-9));
    // With no amounts, or only zeros, one step above zero is still kept, so the axis range is not
    // empty.
    scale.above = std::max(static_cast<int>(std::ceil(high / scale.step - 1e-9)), scale.below > 0 ? 0 : 1);
    return scale;
}

void AlignZero(MoneyScale& left, MoneyScale& right)
{
    // Only the counts are shared; each scale keeps its own step. Counts of 1 below and 3 above,
    // joined with 0 and 4, become 1 and 4 on both sides.
    left.below = right.below = std::max(left.below, right.below);
    left.above = right.above = std::max(left.above, right.above);
}

QCategoryAxis* MoneyAxis(const MoneyScale& scale)
{
    auto* axis = new QCategoryAxis;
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
    // setChart leaves the former chart to the caller, so it must be deleted here, after the view
    // has let go of it.
    view->setChart(chart);
    delete old;
}
