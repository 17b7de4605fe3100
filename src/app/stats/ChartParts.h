#pragma once

#include "common/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVector>

#include <utility>

class QCategoryAxis;
class QChart;
class QChartView;
struct MonthFlow;
struct SpendingByReason;

// The titles of the month figures, in the charts' legends and over the tables' columns.
inline const QString kDepositsTitle = QStringLiteral("缴费");
inline const QString kSharesTitle = QStringLiteral("消费");
inline const QString kBalanceTitle = QStringLiteral("月末余额");

// A read-only table of figures whose selected cells Ctrl+C copies as tab-separated text, one line per
// row, so that they paste into a spreadsheet as they stand.
class FigureTable : public QTableWidget {
    Q_OBJECT
public:
    explicit FigureTable(const QString& name, QWidget* parent = nullptr);

    // A first column of row titles, then one column per header; every cell empty.
    void reset(const QStringList& headers, const QStringList& rowTitles);
    // The grid form of money, right-aligned.
    void setMoney(int row, int column, Money amount);
    // Every column as wide as its widest figure, so no amount is cut short.
    void fitColumns();
    // The selected cells: rows and columns of the smallest rectangle around them, unselected cells empty.
    QString selectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The horizontal axis of a period's months, bar i standing at i: each month labelled "yyyy-MM" when they
// fit side by side, otherwise the years at their Januaries.
QCategoryAxis* MonthAxis(const QVector<QDate>& months);
// The round steps of a vertical money axis: zero is always on it, with `below` steps under it and `above`
// steps over it, enough for the lowest and the highest of the amounts.
struct MoneyScale {
    double step = 1;
    int below = 0;
    int above = 1;
};
MoneyScale ScaleFor(const QVector<Money>& amounts);
// Scales for two axes beside one another: as many steps under zero and over it on both, so their zero
// lines and grid lines meet and a line on one axis is read against bars on the other. Four to six steps
// in all, split around zero where the two sets of amounts fill their axes best, so the labels stay
// readable however far apart the two sets lie.
std::pair<MoneyScale, MoneyScale> AlignedScales(const QVector<Money>& left, const QVector<Money>& right);
// The axis of a scale, labelled in the grid form of money.
QCategoryAxis* MoneyAxis(const MoneyScale& scale);

// Shows a new chart in the view; the one it showed before is deleted.
void ReplaceChart(QChartView* view, QChart* chart);

// A titled chart with its legend below.
QChart* NewChart(const QString& title);
// Deposits and shares of a run of months as bars on the left axis, the balance at each month's end as a
// line on the right axis, which carries the line's colour.
QChart* FlowsChart(const QString& title, const QVector<MonthFlow>& flows);
// Each month's shares stacked by reason, the rest in grey.
QChart* ReasonsChart(const SpendingByReason& spending);
