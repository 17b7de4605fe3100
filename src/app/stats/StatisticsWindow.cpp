/*
 * Shows the ledger's figures for a chosen period on three tabs and turns the same period into a
 * printed or PDF report. Moving an end of the period marks all tabs in m_stale, choosing a member
 * marks one, and refreshCurrentTab then computes the visible tab if it is marked; switching tabs
 * goes the same way. The fill methods query through m_connection, which must outlive the window,
 * and renew chart and table together. The report does not reuse the tabs' figures: computeReport
 * works them out afresh from the two pickers.
 */
#include "app/stats/StatisticsWindow.h"

#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/PrintDocument.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/stats/ChartParts.h"
#include "app/stats/ReportPrint.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "export/ExportFile.h"
#include "query/Statistics.h"
#include "report/PotReport.h"
#include "store/Settings.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Becomes null by itself when the window is destroyed on closing, so the next showFor builds a new
// one.
QPointer<StatisticsWindow> s_open;

const QString kTotal = QStringLiteral("合计");

QDateEdit* MakeMonthPicker(const QString& name, const QDate& month, QWidget* parent)
{
    auto* picker = new QDateEdit(month, parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM"));
    picker->setCalendarPopup(true);
    // The up and down keys then step the month first, not the year. The picker still holds a full
    // date, day included.
    picker->setCurrentSection(QDateTimeEdit::MonthSection);
    return picker;
}

QChartView* MakeChartView(const QString& name, QWidget* parent)
{
    // The view takes ownership of its chart. This empty one stands in until the first fill
    // replaces it.
    auto* view = new QChartView(new QChart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(280);
    return view;
}

QWidget* ChartOverTable(QChartView* chart, FigureTable* table, QWidget* parent)
{
    auto* splitter = new QSplitter(Qt::Vertical, parent);
    chart->setParent(splitter);
    table->setParent(splitter);
    splitter->addWidget(chart);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    return splitter;
}

QStringList MonthTitles(const QVector<QDate>& months)
{
    QStringList titles;
    for (const QDate& month : months)
        titles << MonthLabel(month);
    return titles;
}

// The figures of a run of months in the table below their chart, with the period's sums.
void ShowFlows(QChartView* view, FigureTable* table, const QString& title, const QVector<MonthFlow>& flows)
{
    ReplaceChart(view, FlowsChart(title, flows));
    QVector<QDate> months;
    Money depositSum, shareSum;
    for (const MonthFlow& flow : flows) {
        months << flow.month;
        depositSum += flow.deposits;
        shareSum += flow.shares;
    }
    // One row per month and one more for the sums, whose index equals the number of months: 12
    // months take rows 0 to 11 and the sums row 12.
    table->reset({kDepositsTitle, kSharesTitle, kBalanceTitle}, MonthTitles(months) << kTotal);
    for (int row = 0; row < flows.size(); ++row) {
        table->setMoney(row, 1, flows[row].deposits);
        table->setMoney(row, 2, flows[row].shares);
        table->setMoney(row, 3, flows[row].balance);
    }
    // Column 3 stays unset in this row: month-end balances are levels, and their sum would mean
    // nothing.
    table->setMoney(static_cast<int>(flows.size()), 1, depositSum);
    table->setMoney(static_cast<int>(flows.size()), 2, shareSum);
    table->fitColumns();
}

} // namespace

StatisticsWindow* StatisticsWindow::showFor(QWidget* parent)
{
    // The window is shown before its first figures are computed, so it is already there if they
    // take long or fail. The refresh is called here because the constructor computes nothing.
    if (!s_open) {
        s_open = new StatisticsWindow(DataModule1->connection, parent);
        s_open->show();
        RunGuarded([] { s_open->refreshCurrentTab(); });
    }
    // A minimised window comes back as it was before, in front.
    s_open->setWindowState(s_open->windowState() & ~Qt::WindowMinimized);
    s_open->show();
    s_open->raise();
    s_open->activateWindow();
    return s_open;
}

StatisticsWindow::StatisticsWindow(Connection& connection, QWidget* parent)
    : QWidget(parent, Qt::Window), m_connection(connection)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(QStringLiteral("统计"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(SongFont(14));
    resize(980, 700);

    const StatsPeriod period = StatsPeriod::lastYearTo(Clock::today());
    auto* layout = new QVBoxLayout(this);
    auto* periodRow = new QHBoxLayout;
    dtpStatsFrom = MakeMonthPicker(QStringLiteral("dtpStatsFrom"), period.first, this);
    dtpStatsTo = MakeMonthPicker(QStringLiteral("dtpStatsTo"), period.last, this);
    periodRow->addWidget(MakeLabel(QStringLiteral("统计期间"), this));
    periodRow->addWidget(dtpStatsFrom);
    periodRow->addWidget(MakeLabel(QStringLiteral("至"), this));
    periodRow->addWidget(dtpStatsTo);
    periodRow->addStretch();
    auto* btnPrintReport = MakeButton(QStringLiteral("btnPrintReport"), QStringLiteral("打印报告"), this);
    auto* btnPdfReport = MakeButton(QStringLiteral("btnPdfReport"), QStringLiteral("PDF"), this);
    periodRow->addWidget(btnPrintReport);
    periodRow->addWidget(btnPdfReport);
    layout->addLayout(periodRow);

    tabStats = new QTabWidget(this);
    tabStats->setObjectName(QStringLiteral("tabStats"));
    // The tabs must be added in the order of the Tab enum, since the current index serves as a Tab
    // value and as the index into m_stale.
    chartPot = MakeChartView(QStringLiteral("chartPot"), this);
    gridPot = new FigureTable(QStringLiteral("gridPot"), this);
    tabStats->addTab(ChartOverTable(chartPot, gridPot, tabStats), QStringLiteral("资金走势"));
    chartReason = MakeChartView(QStringLiteral("chartReason"), this);
    gridReason = new FigureTable(QStringLiteral("gridReason"), this);
    tabStats->addTab(ChartOverTable(chartReason, gridReason, tabStats), QStringLiteral("按事由消费"));

    auto* memberPage = new QWidget(tabStats);
    auto* memberLayout = new QVBoxLayout(memberPage);
    auto* memberRow = new QHBoxLayout;
    cbStatsMember = new QComboBox(memberPage);
    cbStatsMember->setObjectName(QStringLiteral("cbStatsMember"));
    cbStatsMember->setMinimumWidth(160);
    memberRow->addWidget(MakeLabel(QStringLiteral("人员"), memberPage));
    memberRow->addWidget(cbStatsMember);
    memberRow->addStretch();
    memberLayout->addLayout(memberRow);
    chartMember = MakeChartView(QStringLiteral("chartMember"), memberPage);
    gridMember = new FigureTable(QStringLiteral("gridMember"), memberPage);
    memberLayout->addWidget(ChartOverTable(chartMember, gridMember, memberPage), 1);
    tabStats->addTab(memberPage, QStringLiteral("个人收支"));
    layout->addWidget(tabStats, 1);

    // Connected last, once every control exists. Adding the first tab makes it current and emits
    // currentChanged, which would otherwise start a refresh in the middle of construction.
    ConnectGuarded(dtpStatsFrom, &QDateEdit::dateChanged, this, [this] { periodChanged(dtpStatsFrom); });
    ConnectGuarded(dtpStatsTo, &QDateEdit::dateChanged, this, [this] { periodChanged(dtpStatsTo); });
    ConnectGuarded(tabStats, &QTabWidget::currentChanged, this, [this] { refreshCurrentTab(); });
    ConnectGuarded(btnPrintReport, &QPushButton::clicked, this, [this] { btnPrintReportClick(); });
    ConnectGuarded(btnPdfReport, &QPushButton::clicked, this, [this] { btnPdfReportClick(); });
    ConnectGuarded(cbStatsMember, &QComboBox::currentIndexChanged, this, [this] { invalidate(MemberTab); });
}

void StatisticsWindow::periodChanged(QDateEdit* moved)
{
    // The other end follows a moved end past it, so the period always holds at least its month.
    QDateEdit* other = moved == dtpStatsFrom ? dtpStatsTo : dtpStatsFrom;
    // The full dates are compared, so the day counts too. With 2024-01 to 2024-06 shown, moving
    // the start to 2024-09 sets the end to 2024-09 as well.
    const bool crossed =
        moved == dtpStatsFrom ? moved->date() > other->date() : moved->date() < other->date();
    if (crossed) {
        // Without this, setDate would call periodChanged again for the other picker and the tab
        // would be computed twice.
        const QSignalBlocker blocker(other);
        other->setDate(moved->date());
    }
    // The period applies to every tab, but only the visible one is computed now; the others wait
    // until they are shown.
    for (Tab tab : {PotTab, ReasonTab, MemberTab})
        m_stale[tab] = true;
    refreshCurrentTab();
}

void StatisticsWindow::invalidate(Tab tab)
{
    m_stale[tab] = true;
    refreshCurrentTab();
}

void StatisticsWindow::refreshCurrentTab()
{
    const int tab = tabStats->currentIndex();
    // The index is -1 when there is no current tab, so the range is checked before m_stale is
    // read.
    if (tab < 0 || tab >= TabCount || !m_stale[tab])
        return;
    // On a ledger of years a chart's figures take a second or so: the pointer says the program is busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Takes the wait cursor back on every way out, exceptions included. Override cursors stack, so
    // each one set needs its own restore.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        switch (tab) {
        case PotTab:
            fillPot();
            break;
        case ReasonTab:
            fillReasons();
            break;
        case MemberTab:
            fillMember();
            break;
        }
    } catch (const MoneyRangeError&) {
        // A figure past the money limit (a file written by another program): no figures rather than
        // those of the period shown before.
        const std::pair<QChartView*, FigureTable*> figures[] = {
            {chartPot, gridPot}, {chartReason, gridReason}, {chartMember, gridMember}};
        // Indexed by tab, so the pairs above stand in the order of the enum. The error still goes
        // on to the caller once the tab is cleared.
        ReplaceChart(figures[tab].first, NewChart(QStringLiteral("超出范围")));
        figures[tab].second->reset({}, {});
        throw;
    }
    // Reached only when the fill succeeded. After an exception the tab stays stale, so the next
    // refresh tries again.
    m_stale[tab] = false;
}

void StatisticsWindow::fillPot()
{
    ShowFlows(chartPot, gridPot, QStringLiteral("每月缴费、消费与月末总余额"),
              PotByMonth(m_connection, {dtpStatsFrom->date(), dtpStatsTo->date()}));
}

void StatisticsWindow::fillReasons()
{
    const SpendingByReason spending =
        SpendingPerReason(m_connection, {dtpStatsFrom->date(), dtpStatsTo->date()});
    const QVector<QDate>& months = spending.months;

    ReplaceChart(chartReason, ReasonsChart(spending));
    QStringList headers;
    for (const ReasonSpending& reason : spending.reasons)
        headers << reason.reason;

    // The total is appended to headers itself, so headers.size() below already counts it. Money
    // columns start at 1: with 3 reasons they take columns 1 to 3, and the total goes into column
    // 4, the new size.
    gridReason->reset(headers << kTotal, MonthTitles(months) << kTotal);
    const int totalColumn = static_cast<int>(headers.size());
    const int totalRow = static_cast<int>(months.size());
    Money grandTotal;
    for (int m = 0; m < months.size(); ++m) {
        Money monthTotal;
        for (int r = 0; r < spending.reasons.size(); ++r) {
            gridReason->setMoney(m, r + 1, spending.reasons[r].perMonth[m]);
            monthTotal += spending.reasons[r].perMonth[m];
        }
        gridReason->setMoney(m, totalColumn, monthTotal);
        grandTotal += monthTotal;
    }
    for (int r = 0; r < spending.reasons.size(); ++r)
        gridReason->setMoney(totalRow, r + 1, spending.reasons[r].total);
    gridReason->setMoney(totalRow, totalColumn, grandTotal);
    gridReason->fitColumns();
}

void StatisticsWindow::fillMember()
{
    // Signals are blocked during filling because the first item added moves the current index from
    // -1 to 0, which would start a nested refresh with the list half filled. With no members the
    // count stays 0, so the next refresh queries them again.
    if (cbStatsMember->count() == 0) {
        // Filled once, when the tab is first shown; suspended members are offered too.
        const QSignalBlocker blocker(cbStatsMember);
        for (const StatsMember& member : AllMembersForStats(m_connection))
            cbStatsMember->addItem(member.suspended ? member.name + QStringLiteral("(停用)") : member.name,
                                   member.id);
    }
    // The case of an empty list: there is no id to query. Returning normally clears the stale
    // flag, so this placeholder stays until the period changes.
    if (cbStatsMember->currentIndex() < 0) {
        ReplaceChart(chartMember, NewChart(QStringLiteral("没有人员")));
        gridMember->reset({kDepositsTitle, kSharesTitle, kBalanceTitle}, {});
        return;
    }
    // The id is kept as the item's data, since the shown text may carry the suspended mark.
    const qint64 id = cbStatsMember->currentData().toLongLong();
    ShowFlows(chartMember, gridMember,
              cbStatsMember->currentText() + QStringLiteral(" 每月缴费、消费与月末余额"),
              MemberByMonth(m_connection, id, {dtpStatsFrom->date(), dtpStatsTo->date()}));
}

std::optional<PotReport> StatisticsWindow::computeReport()
{
    const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在计算报告..."), 0);
    // The callback shows the progress and returns false to stop once the user has cancelled. The
    // total is known only from its calls, so the maximum is set each time.
    PotReportRun run =
        ComputePotReport(m_connection, {dtpStatsFrom->date(), dtpStatsTo->date()}, [&](int done, int total) {
            progress->setMaximum(total);
            progress->setValue(done);
            return !progress->wasCanceled();
        });
    // A run that was stopped yields no report, so callers never print partial figures.
    if (!run.complete)
        return std::nullopt;
    return std::move(run.report);
}

void StatisticsWindow::btnPrintReportClick()
{
    const std::optional<PotReport> report = computeReport();
    if (!report)
        return;
    PreviewDocument(ReportDocument(*report, Clock::today()), QStringLiteral("正在生成报告..."), this);
}

void StatisticsWindow::btnPdfReportClick()
{
    // Asked before the figures are computed, so cancelling here costs no waiting.
    const std::optional<QString> folder =
        Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), ExportStartFolder(QDir::rootPath()));
    if (!folder)
        return;
    const std::optional<PotReport> report = computeReport();
    if (!report)
        return;
    // Taken from the report's own period, as the heading in ReportDocument is, so the file name
    // and the heading agree.
    const QString baseName = PotReportBaseName(report->period);
    const QString path = ExportFilePath(*folder, baseName + QStringLiteral(".pdf"));
    SavePdf(ReportDocument(*report, Clock::today()), path, baseName);
}
