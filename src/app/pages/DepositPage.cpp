/*
 * Lays out the deposit entry and the deposit query, and books one amount for each ticked member.
 * Unlike an expense, the typed amount is not divided: it is what each member pays, and the total
 * is only worked out for the confirmation. The entry is read and checked, confirmed, stored
 * through book(), and then cleared and announced by committed(). The controls do not exist until
 * the page is first shown or given its members, and depositMemberIds must match the pick list item
 * by item.
 */
#include "app/pages/DepositPage.h"

#include "app/controls/CheckList.h"
#include "app/controls/DBGrid.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Guard.h"
#include "app/controls/KeyPress.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "members/Members.h"
#include "store/Query.h"
#include "transactions/AmountFilter.h"
#include "transactions/Deposit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Leaves the control pointers null; ensureBuilt() fills them when the page is first shown or
// receives its members.
TDepositPage::TDepositPage(QWidget* parent) : TBookingPage(parent)
{
    setObjectName(QStringLiteral("TabSheet1"));
}

// Needs DataModule1 to exist, as the query takes its connection. Handlers are connected last,
// after the controls they use have been made.
void TDepositPage::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* entry = new QGroupBox(QStringLiteral("缴费登记"), this);
    auto* entryLayout = new QHBoxLayout(entry);

    // Sets chkDeposit and checkListDeposit through its reference parameters; nothing may use them
    // before this call.
    entryLayout->addLayout(makeMemberPick(QStringLiteral("chkDeposit"), chkDeposit,
                                          QStringLiteral("checkListDeposit"), checkListDeposit, entry),
                           1);

    auto* inputs = new QGridLayout;
    edMount = new QLineEdit(entry);
    edMount->setObjectName(QStringLiteral("edMount"));
    depositDatePicker = MakeDatePicker(QStringLiteral("depositDatePicker"), entry);
    edMemo = new QPlainTextEdit(entry);
    edMemo->setObjectName(QStringLiteral("edMemo"));
    // Lets Tab leave the memo for the next control instead of inserting a tab.
    edMemo->setTabChangesFocus(true);
    btnSaveMoney = MakeButton(QStringLiteral("btnSaveMoney"), QStringLiteral("缴费(&S)"), entry);
    inputs->addWidget(MakeRequiredLabel(QStringLiteral("金额"), entry), 0, 0);
    inputs->addWidget(edMount, 0, 1);
    inputs->addWidget(MakeRequiredLabel(QStringLiteral("日期"), entry), 1, 0);
    inputs->addWidget(depositDatePicker, 1, 1);
    inputs->addWidget(MakeLabel(QStringLiteral("备注"), entry), 2, 0, Qt::AlignTop);
    inputs->addWidget(edMemo, 2, 1);
    inputs->addWidget(btnSaveMoney, 3, 1, Qt::AlignRight);
    // Row 2 holds the memo, so the memo takes the spare height and the other inputs keep theirs.
    inputs->setRowStretch(2, 1);
    entryLayout->addLayout(inputs);

    Memo_Deposit = MakeGuidance(QStringLiteral("Memo_Deposit"),
                                {QStringLiteral("操作步骤(带*号为必填项)："),
                                 QStringLiteral("1.选中缴费人员,缴费金额不同的人必须分批操作"),
                                 QStringLiteral("2.录入单人缴费金额,假设录入金额100元并选中了5个缴"),
                                 QStringLiteral("费人员,那么缴费总金额是100x5=500元"),
                                 QStringLiteral("3.选择缴费日期,默认当前日期"),
                                 QStringLiteral("4.如果金额为负(主要用于纠正缴费错误),必须录入备注"),
                                 QStringLiteral("5.点<缴费>按钮")},
                                entry);
    entryLayout->addWidget(Memo_Deposit);
    layout->addWidget(entry, 1);

    auto* queryTabs = new QTabWidget(this);
    auto* queryTab = new QWidget(queryTabs);
    auto* queryLayout = new QHBoxLayout(queryTab);
    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), queryTab);
    auto* filters = new QGridLayout(conditions);
    cbPName = MakeNameCombo(QStringLiteral("cbPName"), conditions);
    dtPicker = MakeDatePicker(QStringLiteral("dtPicker"), conditions);
    dtPicker2 = MakeDatePicker(QStringLiteral("dtPicker2"), conditions);
    btnQuery = MakeButton(QStringLiteral("btnQuery"), QStringLiteral("查询(&Q)"), conditions);
    filters->addWidget(MakeLabel(QStringLiteral("姓名"), conditions), 0, 0);
    filters->addWidget(cbPName, 0, 1);
    filters->addWidget(MakeLabel(QStringLiteral("日期"), conditions), 1, 0);
    filters->addWidget(dtPicker, 1, 1);
    filters->addWidget(MakeLabel(QStringLiteral("至"), conditions), 2, 0, Qt::AlignRight);
    filters->addWidget(dtPicker2, 2, 1);
    filters->addWidget(btnQuery, 3, 1, Qt::AlignRight);
    filters->setRowStretch(4, 1);
    queryLayout->addWidget(conditions);

    queryDeposit = new Query(DataModule1->connection, this);
    queryDeposit->setObjectName(QStringLiteral("queryDeposit"));
    DBGrid2 = new DBGrid(QStringLiteral("DBGrid2"), queryTab);
    DBGrid2->bind(queryDeposit,
                  {{QStringLiteral("PERSION_NAME"), QStringLiteral("姓名"), 100},
                   {QStringLiteral("AMOUNT"), QStringLiteral("金额"), 80, GridColumn::Money},
                   {QStringLiteral("DEP_DATE"), QStringLiteral("缴费日期"), 90, GridColumn::ReportDate},
                   {QStringLiteral("DEP_BALANCE"), QStringLiteral("缴费后余额"), 100, GridColumn::Money},
                   {QStringLiteral("DEP_MEMO"), QStringLiteral("备注"), 180}},
                  true);
    queryLayout->addWidget(DBGrid2, 1);
    queryTabs->addTab(queryTab, QStringLiteral("缴费查询"));
    layout->addWidget(queryTabs, 1);

    ConnectGuarded(chkDeposit, &QCheckBox::toggled, this, [this] { chkDepositClick(); });
    OnKeyPress(edMount, [this](QChar& key) { edMountKeyPress(key); });
    ConnectGuarded(btnSaveMoney, &QPushButton::clicked, this, [this] { btnSaveMoneyClick(); });
    ConnectGuarded(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
}

// May be called before the page was ever shown, so the controls are made first; without that, the
// list, the name box and the select-all box would be null. On later calls ensureBuilt() returns at
// once and only the contents are replaced.
void TDepositPage::setDepositMembers(const QVector<MemberItem>& members)
{
    ensureBuilt();
    FillPickList(members, depositMemberIds, checkListDeposit, {cbPName}, chkDeposit);
}

// Reached only once the pickers exist: ensureBuilt() calls it after build(), and setDefaultDates()
// calls it only on a built page. For 31 January the query range becomes 1 January to 31 January.
void TDepositPage::applyDefaultDates(const QDate& today)
{
    SetPickerDates({{depositDatePicker, today}, {dtPicker, today.addDays(-30)}, {dtPicker2, today}});
}

// Also runs when btnSaveMoneyClick() unticks the box, because toggled reports changes made by code
// too.
void TDepositPage::chkDepositClick()
{
    ApplySelectAll(chkDeposit, checkListDeposit);
}

// Passes the key by reference so the filter can alter it; the finished text is parsed again on
// saving.
void TDepositPage::edMountKeyPress(QChar& key)
{
    FilterAmountKey(edMount, key);
}

// Works through the checks one at a time, leaving the input as typed whenever one fails. Only a
// confirmed and stored entry clears the form.
void TDepositPage::btnSaveMoneyClick()
{
    const QString amountText = edMount->text();
    if (TrimText(amountText).isEmpty()) {
        Dialogs::warning(QStringLiteral("缴费金额不能为空"));
        return;
    }
    const Money amount = AmountFromText(amountText);
    // Only zero is refused here. A negative amount is a valid correction and goes on to the memo
    // check.
    if (amount.isZero()) {
        Dialogs::warning(QStringLiteral("缴费金额不允许为0"));
        return;
    }
    // Read once, so the text that is checked is the same text that is booked.
    const QString memo = MemoText(edMemo);
    // With -50 a memo of nothing but spaces is refused, and any real text lets it pass; with 50
    // the memo may stay empty.
    if (amount < Money() && TrimText(memo).isEmpty()) {
        Dialogs::warning(QStringLiteral("当缴费金额为负数时,必须填写备注"));
        return;
    }
    const QVector<DepositMember> chosen = TickedMembers<DepositMember>(checkListDeposit, depositMemberIds);
    const QStringList names = MemberNames(chosen);
    if (chosen.isEmpty()) {
        Dialogs::warning(QStringLiteral("必须选择缴费人员"));
        return;
    }
    // The amount is per member: 100 for 5 members gives a total of 500. The total appears only in
    // the dialog's caption, while the entry carries the single amount of 100.
    const Money total = DepositTotal(amount, chosen.size());

    if (!confirmDetail({QStringLiteral("缴费明细(总金额：") + FormatMoney(total) + u')', names,
                        FormatMoney(amount), QStringLiteral("确认缴费"), QStringLiteral("取消缴费")}))
        return;

    // A failed entry stored nothing, so every member stays ticked for the next try.
    const DepositEntry entry{amount, BookingDateTime(depositDatePicker->date(), Clock::now()), memo};
    // Capturing by reference works because book() finishes the booking before it returns. It has
    // already reported a failure when it gives false.
    if (!book([&](Connection& connection) { BookDeposit(connection, entry, chosen); }))
        return;
    edMount->clear();
    edMemo->clear();
    // The list is cleared on its own because unticking a box that is already off sends no signal,
    // and members ticked by hand would stay ticked. The date is kept for the next deposit.
    checkListDeposit->setAllChecked(false);
    chkDeposit->setChecked(false);
    // Sent before the message box, so directly connected listeners have run by the time the box
    // waits for the user.
    Q_EMIT committed();
    Dialogs::information(QStringLiteral("保存成功"));
}

// Needs no follow-up step as on the expense page, because no button here depends on the current
// row. btnSaveMoneyClick() does not call it.
void TDepositPage::btnQueryClick()
{
    OpenDepositQuery(*queryDeposit, cbPName->currentText(), dtPicker->date(), dtPicker2->date());
}
