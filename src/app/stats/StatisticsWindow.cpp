#include "app/stats/StatisticsWindow.h"

#include "app/stats/ChartParts.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "query/Statistics.h"
#include "app/frame/DataModule.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <utility>

namespace {

QPointer<StatisticsWindow> s_open;

const QColor kDepositColour(46, 139, 87);
const QColor kShareColour(230, 126, 34);
const QColor kBalanceColour(31, 97, 191);
// Ten reasons side by side in one stack must be told apart at a glance; the rest is grey.
const QColor kReasonColours[] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                                 {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
                                 {23, 190, 207},  {255, 187, 120}};
const QColor kOtherColour(160, 160, 160);

const QString kDeposits = QStringLiteral("缴费");
const QString kShares = QStringLiteral("消费");
const QString kBalance = QStringLiteral("月末余额");
const QString kTotal = QStringLiteral("合计");

QDateEdit* MakeMonthPicker(const QString& name, const QDate& month, QWidget* parent)
{
    auto* picker = new QDateEdit(month, parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM"));
    picker->setCalendarPopup(true);
    picker->setCurrentSection(QDateTimeEdit::MonthSection);
    return picker;
}

QChartView* MakeChartView(const QString& name, QWidget* parent)
{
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

QChart* NewChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(SongFont(16, true));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

QStringList MonthTitles(const QVector<QDate>& months)
{
    QStringList titles;
    for (const QDate& month : months)
        titles << MonthLabel(month);
    return titles;
}

// Pointing at a bar or a point tells its month, what it is and its amount in the money text.
void ShowAmountTip(const QVector<QDate>& months, const QString& what, const QVector<Money>& amounts,
                   int index)
{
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
    line->setName(kBalance);
    for (int i = 0; i < balances.size(); ++i)
        line->append(i, balances[i].toDouble());
    line->setPen(QPen(kBalanceColour, 2.5));
    line->setPointsVisible(true);
    QObject::connect(line, &QLineSeries::hovered, line, [=](const QPointF& point, bool entered) {
        if (entered)
            ShowAmountTip(months, kBalance, balances, static_cast<int>(std::lround(point.x())));
        else
            QToolTip::hideText();
    });
    return line;
}

// Deposits and shares as bars on the left axis, the balance at each month's end as a line on the right
// axis, which carries the line's colour; the table below gives the same figures and the period's sums.
void ShowFlows(QChartView* view, FigureTable* table, const QString& title, const QVector<MonthFlow>& flows)
{
    QVector<QDate> months;
    QVector<Money> deposits, shares, balances;
    Money depositSum, shareSum;
    for (const MonthFlow& flow : flows) {
        months << flow.month;
        deposits << flow.deposits;
        shares << flow.shares;
        balances << flow.balance;
        depositSum += flow.deposits;
        shareSum += flow.shares;
    }

    QChart* chart = NewChart(title);
    auto* bars = new QBarSeries;
    bars->append(MoneyBars(kDeposits, deposits, kDepositColour, months));
    bars->append(MoneyBars(kShares, shares, kShareColour, months));
    QLineSeries* line = BalanceLine(balances, months);
    chart->addSeries(bars);
    chart->addSeries(line);
    QCategoryAxis* monthAxis = MonthAxis(months);
    chart->addAxis(monthAxis, Qt::AlignBottom);
    bars->attachAxis(monthAxis);
    line->attachAxis(monthAxis);
    const auto [flowScale, balanceScale] = AlignedScales(deposits + shares, balances);
    QCategoryAxis* flowAxis = MoneyAxis(flowScale);
    flowAxis->setTitleText(kDeposits + u'/' + kShares);
    chart->addAxis(flowAxis, Qt::AlignLeft);
    bars->attachAxis(flowAxis);
    QCategoryAxis* balanceAxis = MoneyAxis(balanceScale);
    balanceAxis->setTitleText(kBalance);
    balanceAxis->setTitleBrush(kBalanceColour);
    balanceAxis->setLabelsColor(kBalanceColour);
    balanceAxis->setGridLineVisible(false);
    chart->addAxis(balanceAxis, Qt::AlignRight);
    line->attachAxis(balanceAxis);
    ReplaceChart(view, chart);

    table->reset({kDeposits, kShares, kBalance}, MonthTitles(months) << kTotal);
    for (int row = 0; row < flows.size(); ++row) {
        table->setMoney(row, 1, deposits[row]);
        table->setMoney(row, 2, shares[row]);
        table->setMoney(row, 3, balances[row]);
    }
    table->setMoney(static_cast<int>(flows.size()), 1, depositSum);
    table->setMoney(static_cast<int>(flows.size()), 2, shareSum);
    table->fitColumns();
}

} // namespace

StatisticsWindow* StatisticsWindow::showFor(QWidget* parent)
{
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
    layout->addLayout(periodRow);

    tabStats = new QTabWidget(this);
    tabStats->setObjectName(QStringLiteral("tabStats"));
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

    ConnectGuarded(dtpStatsFrom, &QDateEdit::dateChanged, this, [this] { periodChanged(dtpStatsFrom); });
    ConnectGuarded(dtpStatsTo, &QDateEdit::dateChanged, this, [this] { periodChanged(dtpStatsTo); });
    ConnectGuarded(tabStats, &QTabWidget::currentChanged, this, [this] { refreshCurrentTab(); });
    ConnectGuarded(cbStatsMember, &QComboBox::currentIndexChanged, this, [this] { invalidate(MemberTab); });
}

void StatisticsWindow::periodChanged(QDateEdit* moved)
{
    // The other end follows a moved end past it, so the period always holds at least its month.
    QDateEdit* other = moved == dtpStatsFrom ? dtpStatsTo : dtpStatsFrom;
    const bool crossed =
        moved == dtpStatsFrom ? moved->date() > other->date() : moved->date() < other->date();
    if (crossed) {
        const QSignalBlocker blocker(other);
        other->setDate(moved->date());
    }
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
    if (tab < 0 || tab >= TabCount || !m_stale[tab])
        return;
    // On a ledger of years a chart's figures take a second or so: the pointer says the program is busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
        ReplaceChart(figures[tab].first, NewChart(QStringLiteral("超出范围")));
        figures[tab].second->reset({}, {});
        throw;
    }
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

    QChart* chart = NewChart(QStringLiteral("每月各事由消费"));
    auto* stacks = new QStackedBarSeries;
    QStringList headers;
    // Stacks grow up from zero and down from zero apart, so the axis spans both.
    QVector<Money> above(months.size()), below(months.size());
    for (qsizetype r = 0; r < spending.reasons.size(); ++r) {
        const ReasonSpending& reason = spending.reasons[r];
        const QColor colour =
            reason.reason == kOtherReasons ? kOtherColour : kReasonColours[r % std::size(kReasonColours)];
        stacks->append(MoneyBars(reason.reason, reason.perMonth, colour, months));
        headers << reason.reason;
        for (qsizetype m = 0; m < months.size(); ++m)
            (reason.perMonth[m] < Money() ? below[m] : above[m]) += reason.perMonth[m];
    }
    chart->addSeries(stacks);
    QCategoryAxis* monthAxis = MonthAxis(months);
    chart->addAxis(monthAxis, Qt::AlignBottom);
    stacks->attachAxis(monthAxis);
    QCategoryAxis* amountAxis = MoneyAxis(ScaleFor(above + below));
    amountAxis->setTitleText(kShares);
    chart->addAxis(amountAxis, Qt::AlignLeft);
    stacks->attachAxis(amountAxis);
    ReplaceChart(chartReason, chart);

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
    if (cbStatsMember->count() == 0) {
        // Filled once, when the tab is first shown; suspended members are offered too.
        const QSignalBlocker blocker(cbStatsMember);
        for (const StatsMember& member : AllMembersForStats(m_connection))
            cbStatsMember->addItem(member.suspended ? member.name + QStringLiteral("(停用)") : member.name,
                                   member.id);
    }
    if (cbStatsMember->currentIndex() < 0) {
        ReplaceChart(chartMember, NewChart(QStringLiteral("没有人员")));
        gridMember->reset({kDeposits, kShares, kBalance}, {});
        return;
    }
    const qint64 id = cbStatsMember->currentData().toLongLong();
    ShowFlows(chartMember, gridMember,
              cbStatsMember->currentText() + QStringLiteral(" 每月缴费、消费与月末余额"),
              MemberByMonth(m_connection, id, {dtpStatsFrom->date(), dtpStatsTo->date()}));
}
