/*
 * Turns a finished PotReport into a printable document: a heading and a period line, then three
 * sections appended in reading order. The first two put a chart over a table of the same figures,
 * the third is a table of members. ReportDocument drives the Add helpers, which append to the
 * document passed to them by reference. Table cells become text at once, while a chart is kept as
 * an object and laid out when the document calls back to paint it.
 */
#include "app/stats/ReportPrint.h"

#include "app/stats/ChartParts.h"
#include "common/Text.h"
#include "report/PotReport.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QPainter>

#include <memory>

namespace {

const QString kTotal = QStringLiteral("合计");

// The chart's texts in the printed face, sized in the chart's own units so that they scale with it.
QFont ChartFace(int pixelSize, bool bold = false)
{
    // A QFont keeps one size, so the pixel size set next replaces the 10 given here; face and
    // weight remain.
    QFont font = PrintFont(10, bold);
    font.setPixelSize(pixelSize);
    return font;
}

// A chart laid out at the target's shape in a scene of its own, which the painter draws as paths and
// text; the shadow, which would be drawn as a picture, is off.
void PaintChart(QChart& chart, QPainter& painter, const QRectF& target)
{
    chart.setDropShadowEnabled(false);
    chart.setTitleFont(ChartFace(16, true));
    chart.legend()->setFont(ChartFace(12));
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(ChartFace(11));
        axis->setTitleFont(ChartFace(12));
    }
    QGraphicsScene scene;
    scene.addItem(&chart);
    // The chart is always 1000 units wide and takes its height from the target's shape: a target
    // of 500 by 310 gives 1000 by 620, drawn at half size. The font sizes above so keep their
    // proportion to the chart at any print resolution. The target's width must not be zero.
    const qreal width = 1000;
    chart.resize(width, width * target.height() / target.width());
    // The scene is never shown, so the new size is laid out here at once; rendering could
    // otherwise use the old geometry.
    chart.layout()->activate();
    scene.render(&painter, target, QRectF(QPointF(), chart.size()));
    // A scene deletes the items it still holds. Taking the chart out hands it back to its owner,
    // so it can be painted again.
    scene.removeItem(&chart);
}

// Takes ownership of the chart. The painting function shares it, so the chart lives as long as
// some copy of that function does.
void AddChart(PrintDocument& document, QChart* chart, qreal heightShare)
{
    std::shared_ptr<QChart> held(chart);
    document.addChart([held](QPainter& painter, const QRectF& target) { PaintChart(*held, painter, target); },
                      heightShare);
}

PrintColumn MoneyColumn(const QString& title)
{
    return {title, 1, Qt::AlignRight, false};
}

QString StatusText(MemberPeriod::Status status)
{
    switch (status) {
    case MemberPeriod::Suspended:
        return QStringLiteral("停用");
    case MemberPeriod::Deleted:
        return QStringLiteral("已删除");
    case MemberPeriod::Active:
        break;
    }
    return {};
}

void AddPotTable(PrintDocument& document, const QVector<MonthFlow>& flows)
{
    QVector<PrintRow> rows;
    Money deposits, shares;
    for (const MonthFlow& flow : flows) {
        rows.append({{MonthLabel(flow.month), FormatGridMoney(flow.deposits), FormatGridMoney(flow.shares),
                      FormatGridMoney(flow.balance)}});
        deposits += flow.deposits;
        shares += flow.shares;
    }
    // Deposits and shares are summed, but a balance is a level, so this row repeats the last
    // month's. Without months that cell stays blank, since last() needs a list that is not empty.
    rows.append({{kTotal, FormatGridMoney(deposits), FormatGridMoney(shares),
                  flows.isEmpty() ? QString() : FormatGridMoney(flows.last().balance)},
                 Qt::black,
                 true});
    document.addTable({{QStringLiteral("月份"), 1, Qt::AlignLeft, false},
                       MoneyColumn(kDepositsTitle),
                       MoneyColumn(kSharesTitle),
                       MoneyColumn(kBalanceTitle)},
                      std::move(rows));
}

// Each reason's perMonth must have an entry for every month, as m indexes both. Rows add their
// cells in the order of the columns: month, reasons, total.
void AddReasonTable(PrintDocument& document, const SpendingByReason& spending)
{
    QVector<PrintColumn> columns{{QStringLiteral("月份"), 1, Qt::AlignLeft, false}};
    for (const ReasonSpending& reason : spending.reasons)
        columns.append(MoneyColumn(reason.reason));
    columns.append(MoneyColumn(kTotal));
    QVector<PrintRow> rows;
    Money grandTotal;
    for (qsizetype m = 0; m < spending.months.size(); ++m) {
        PrintRow row{{MonthLabel(spending.months[m])}};
        Money monthTotal;
        for (const ReasonSpending& reason : spending.reasons) {
            row.cells << FormatGridMoney(reason.perMonth[m]);
            monthTotal += reason.perMonth[m];
        }
        row.cells << FormatGridMoney(monthTotal);
        grandTotal += monthTotal;
        rows.append(row);
    }
    PrintRow totals{{kTotal}, Qt::black, true};
    for (const ReasonSpending& reason : spending.reasons)
        totals.cells << FormatGridMoney(reason.total);
    totals.cells << FormatGridMoney(grandTotal);
    rows.append(totals);
    document.addTable(std::move(columns), std::move(rows));
}

void AddMemberTable(PrintDocument& document, const PotReport& report)
{
    QVector<PrintRow> rows;
    // Serves the members and the total row alike, so both fill the last four columns in the same
    // order.
    auto figures = [](const MemberPeriod& m) {
        return QStringList{FormatGridMoney(m.opening), FormatGridMoney(m.deposits), FormatGridMoney(m.shares),
                           FormatGridMoney(m.closing)};
    };
    for (const MemberPeriod& member : report.members)
        rows.append({QStringList{member.name, StatusText(member.status)} + figures(member),
                     member.status == MemberPeriod::Active ? QColor(Qt::black) : QColor(110, 110, 110)});
    rows.append({QStringList{kTotal, {}} + figures(report.total), Qt::black, true});
    document.addTable({{QStringLiteral("姓名"), 2},
                       {QStringLiteral("状态"), 0.5, Qt::AlignLeft, false},
                       MoneyColumn(QStringLiteral("期初余额")),
                       MoneyColumn(kDepositsTitle),
                       MoneyColumn(kSharesTitle),
                       MoneyColumn(QStringLiteral("期末余额"))},
                      std::move(rows));
}

} // namespace

PrintDocument ReportDocument(const PotReport& report, const QDate& today)
{
    // May be empty; the period line then leaves both ends blank, as first() and last() need an
    // entry.
    const QVector<QDate> months = report.period.months();
    PrintDocument document(QPageLayout::Landscape);
    document.addHeading(PotReportBaseName(report.period));
    document.addLine(QStringLiteral("统计期间：") +
                     (months.isEmpty() ? QString() : MonthLabel(months.first())) + QStringLiteral(" 至 ") +
                     (months.isEmpty() ? QString() : MonthLabel(months.last())) +
                     QStringLiteral("    打印日期：") + ShortDateText(today));

    document.addLine(QStringLiteral("一、资金走势"), true);
    AddChart(document, FlowsChart(QStringLiteral("每月缴费、消费与月末总余额"), report.pot), 0.62);
    AddPotTable(document, report.pot);

    document.addLine(QStringLiteral("二、按事由消费"), true);
    AddChart(document, ReasonsChart(report.reasons), 0.62);
    AddReasonTable(document, report.reasons);

    document.addLine(QStringLiteral("三、人员收支"), true);
    AddMemberTable(document, report);
    return document;
}
