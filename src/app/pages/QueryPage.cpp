/*
 * Builds the filter bar, result grid and total line of a ledger search, and runs that search.
 * LoadQueryFilters creates the controls on demand, refills the name and reason lists and resets
 * the dates. The query button then gathers the controls into one CombinedFilters, which fills
 * queryCD for the grid and is used again for the total. queryCD is the state the handlers share:
 * switching the class, reloading the lists and starting a query each close it, so rows of an
 * earlier search do not stay beneath a new class or new lists.
 */
#include "app/pages/QueryPage.h"

#include "admin/Reasons.h"
#include "app/controls/DBGrid.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/stats/StatisticsWindow.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "members/Members.h"
#include "query/CombinedQuery.h"
#include "store/Query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The grid columns that only consumption rows fill: the voucher number and the reason.
constexpr int kConsumptionColumns[] = {6, 7};

// Puts a control at its place in the filter group; a control without a size takes the size of its text.
template <typename W> W* Place(W* control, int x, int y, int width = -1, int height = -1)
{
    // The width alone decides: without one the height is ignored too, so a fixed size needs both
    // numbers.
    if (width < 0)
        control->adjustSize();
    else
        control->resize(width, height);
    // Handing the control back lets build() create, place and store it in one expression.
    control->move(x, y);
    return control;
}

QLineEdit* MakeEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// The control pointers stay null until build() runs, so code that may run earlier has to call
// ensureBuilt() first, as LoadQueryFilters does.
TQueryPage::TQueryPage(QWidget* parent) : TLazyPage(parent)
{
    setObjectName(QStringLiteral("TabSheet8"));
}

void TQueryPage::build()
{
    // The window's font, set here already: the labels below take the size of their text in it.
    setFont(SongFont(14));
    // Three bands from top to bottom: the filter group and the total line have fixed heights, and
    // the grid alone has a stretch factor, so it takes the height that is left.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    GroupBox13 = new QGroupBox(QStringLiteral("查询"), this);
    GroupBox13->setObjectName(QStringLiteral("GroupBox13"));
    GroupBox13->setFixedHeight(105);
    QGroupBox* g = GroupBox13;

    Place(MakeLabel(QStringLiteral("类别"), g), 16, 22);
    rgClass = Place(new QGroupBox(g), 55, 8, 246, 33);
    rgClass->setObjectName(QStringLiteral("rgClass"));
    auto* classLayout = new QHBoxLayout(rgClass);
    classLayout->setContentsMargins(8, 0, 8, 0);
    m_classItems = new QButtonGroup(rgClass);
    for (const QString& item : {QStringLiteral("消费"), QStringLiteral("缴费")}) {
        auto* button = new QRadioButton(item, rgClass);
        // The id is the number of buttons already in the group, so 消费 gets 0 and 缴费 gets 1.
        // classIndex() returns these ids and btnQueryAllClick casts them to
        // CombinedFilters::Class, so the order of the texts must match the enumerators.
        m_classItems->addButton(button, static_cast<int>(m_classItems->buttons().size()));
        classLayout->addWidget(button, 1);
    }
    // Checked before idToggled is connected below, so rgClassClick does not run while the grid and
    // the query are still null.
    m_classItems->button(0)->setChecked(true);

    Place(MakeLabel(QStringLiteral("姓名"), g), 337, 20);
    cbQName = Place(MakeNameCombo(QStringLiteral("cbQName"), g), 376, 16, 145, 22);
    Label60 = Place(MakeLabel(QStringLiteral("事由"), g, QStringLiteral("Label60")), 537, 18);
    cbQReason = Place(MakeNameCombo(QStringLiteral("cbQReason"), g), 576, 14, 145, 22);
    cbFlush = Place(new QCheckBox(QStringLiteral("冲正记录"), g), 735, 16, 81, 17);
    cbFlush->setObjectName(QStringLiteral("cbFlush"));

    Place(MakeLabel(QStringLiteral("日期"), g), 16, 51);
    qDTP1 = Place(MakeDatePicker(QStringLiteral("qDTP1"), g), 55, 47, 110, 22);
    Place(MakeLabel(QStringLiteral("-"), g), 175, 51);
    qDTP2 = Place(MakeDatePicker(QStringLiteral("qDTP2"), g), 192, 47, 110, 22);
    Place(MakeLabel(QStringLiteral("备注"), g), 337, 48);
    edQMemo = Place(MakeEdit(QStringLiteral("edQMemo"), g), 375, 43, 145, 22);
    Label63 = Place(MakeLabel(QStringLiteral("凭证"), g, QStringLiteral("Label63")), 537, 48);
    edQVoucher = Place(MakeEdit(QStringLiteral("edQVoucher"), g), 576, 43, 145, 22);

    // The amount boxes take any text; a bound that is no number is reported when the query runs.
    Place(MakeLabel(QStringLiteral("金额"), g), 16, 80);
    edAmount1 = Place(MakeEdit(QStringLiteral("edAmount1"), g), 55, 75, 110, 22);
    Place(MakeLabel(QStringLiteral("-"), g), 176, 80);
    edAmount2 = Place(MakeEdit(QStringLiteral("edAmount2"), g), 192, 75, 110, 22);
    btnQueryAll =
        Place(MakeButton(QStringLiteral("btnQueryAll"), QStringLiteral("查询(&Q)"), g), 407, 73, 75, 25);
    btnQueryAll->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnStats = Place(MakeButton(QStringLiteral("btnStats"), QStringLiteral("统计图表"), g), 490, 73, 75, 25);
    layout->addWidget(GroupBox13);

    queryCD = new Query(DataModule1->connection, this);
    queryCD->setObjectName(QStringLiteral("queryCD"));
    // The order of the columns below fixes their indexes: clsType is 0 and the undisplayed pid
    // still counts as 1, which puts voucherNo at 6 and reason at 7. Inserting or moving a column
    // before them means changing kConsumptionColumns as well.
    DBGrid6 = new DBGrid(QStringLiteral("DBGrid6"), this);
    // The id is fetched with every row but not shown.
    DBGrid6->bind(queryCD,
                  {{QStringLiteral("clsType"), QStringLiteral("类别"), 50},
                   {QStringLiteral("pid"), QStringLiteral("人员ID")},
                   {QStringLiteral("pname"), QStringLiteral("姓名"), 70},
                   {QStringLiteral("amount"), QStringLiteral("金额"), 70, GridColumn::Money},
                   {QStringLiteral("balance"), QStringLiteral("余额"), 80, GridColumn::Money},
                   {QStringLiteral("sdate"), QStringLiteral("日期"), 120, GridColumn::ReportDate},
                   {QStringLiteral("voucherNo"), QStringLiteral("凭证号"), 80},
                   {QStringLiteral("reason"), QStringLiteral("事由"), 80},
                   {QStringLiteral("smemo"), QStringLiteral("备注"), 150}},
                  true);
    DBGrid6->queryModel()->setRowColour([this](int row) { return DBGrid6DrawColumnCell(row); });
    layout->addWidget(DBGrid6, 1);

    Panel8 = new QWidget(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFixedHeight(22);
    Place(MakeLabel(QStringLiteral("合计："), Panel8), 4, 4);
    labelTotalAmount =
        Place(MakeLabel(QString(), Panel8, QStringLiteral("labelTotalAmount")), 41, 4, 400, 18);
    layout->addWidget(Panel8);

    // A switch emits idToggled twice, for the button going off and for the one going on; the test
    // makes rgClassClick run once per switch.
    connect(m_classItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RunGuarded([this] { rgClassClick(); });
    });
    ConnectGuarded(btnQueryAll, &QPushButton::clicked, this, [this] { btnQueryAllClick(); });
    ConnectGuarded(btnStats, &QPushButton::clicked, this, [this] { btnStatsClick(); });
}

// checkedId() gives -1 when nothing is checked, but build() checks button 0 and an exclusive group
// keeps one button checked, so the result is 0 or 1.
int TQueryPage::classIndex() const
{
    return m_classItems->checkedId();
}

void TQueryPage::LoadQueryFilters()
{
    ensureBuilt();
    // Read before the box is cleared, so an exception here leaves the old entries in place.
    const QStringList reasons = LoadReasons(DataModule1->connection);
    cbQReason->clear();
    // The blank entry comes first, which gives the user a way to pass an empty reason to the
    // query.
    cbQReason->addItem(QString());
    cbQReason->addItems(reasons);

    // Every member, suspended ones too: their old rows are searched as well.
    Query members(DataModule1->connection);
    OpenMembers(members, QString(), QString());
    cbQName->clear();
    cbQName->addItem(QString());
    const int name = members.fieldIndex(QStringLiteral("P_NAME"));
    for (int row = 0; row < members.recordCount(); ++row)
        cbQName->addItem(members.textAt(row, name));

    // One reading of the date serves both pickers, so they cannot disagree around midnight. On 31
    // March the range runs from 1 March to 31 March.
    const QDate today = Clock::today();
    SetPickerDates({{qDTP1, today.addDays(-30)}, {qDTP2, today}});
    queryCD->close();
}

// Adapts the page to the chosen class. The controls and grid columns for reason and voucher apply
// to consumption only and are hidden for deposits.
void TQueryPage::rgClassClick()
{
    const bool consumption = classIndex() == CombinedFilters::Consumption;
    for (QWidget* control : std::initializer_list<QWidget*>{Label60, Label63, cbQReason, edQVoucher, cbFlush})
        control->setVisible(consumption);
    // The tick is dropped on each switch to consumption, so reversals have to be asked for anew;
    // the reason and voucher texts survive the switch.
    if (consumption)
        cbFlush->setChecked(false);
    for (int column : kConsumptionColumns)
        DBGrid6->setColumnHidden(column, !consumption);
    // The rows on show belong to the class just left and would not match the columns now visible.
    queryCD->close();
}

void TQueryPage::btnQueryAllClick()
{
    queryCD->close();
    CombinedFilters filters;
    // The cast does no checking; it relies on the button ids given in build().
    filters.cls = static_cast<CombinedFilters::Class>(classIndex());
    filters.from = qDTP1->date();
    filters.to = qDTP2->date();
    filters.name = cbQName->currentText();
    filters.reason = cbQReason->currentText();
    filters.voucher = edQVoucher->text();
    filters.memo = edQMemo->text();
    filters.lowestAmount = edAmount1->text();
    filters.highestAmount = edAmount2->text();
    filters.includeReversals = cbFlush->isChecked();
    // A bound that is no number, or a failing statement, leaves the grid empty and the old total.
    try {
        // The amount bounds were handed over as typed, so a bad number surfaces here as an
        // exception. Returning from the handler keeps the total from being computed for a search
        // that did not run.
        OpenCombinedQuery(*queryCD, filters);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
        return;
    }
    // The total is a separate query over the same filters object, not a sum of the grid's rows.
    // The lambda refers to the local filters, so it must not be kept beyond this method.
    ShowTotals({labelTotalAmount}, [&] {
        labelTotalAmount->setText(FormatMoney(CombinedTotal(DataModule1->connection, filters)));
    });
}

void TQueryPage::btnStatsClick()
{
    StatisticsWindow::showFor(this);
}

// The flag is read from queryCD by row number and is not among the grid's columns, so the query
// has to keep delivering fflag although no column shows it.
std::optional<QColor> TQueryPage::DBGrid6DrawColumnCell(int row) const
{
    return ReversalRowColour(*queryCD, row, QStringLiteral("fflag"));
}
