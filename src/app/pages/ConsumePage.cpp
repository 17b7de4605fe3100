/*
 * Lays out the expense entry and the expense query, and turns the entry's fields into one booking.
 * The amount is read as text, checked, turned into Money and split into a share per participant;
 * once the user has confirmed the detail, the expense goes to the store through book(). The query
 * fills queryConsume, whose current row decides whether the reverse button is visible and whose id
 * a reversal uses. consumeMemberIds links pick list and payer box to member ids, so it has to be
 * filled together with them. After a stored change, committed() goes out before the user sees the
 * success message.
 */
#include "app/pages/ConsumePage.h"

#include "admin/Reasons.h"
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
#include "store/Connection.h"
#include "store/Query.h"
#include "transactions/AmountFilter.h"
#include "transactions/Consume.h"
#include "transactions/Reversal.h"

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
#include <QTextDocument>
#include <QVBoxLayout>

// Calling ensureBuilt() here reaches this class's own build(), because a virtual call inside a
// constructor stops at the class being constructed; an override in a derived class would not run.
// DataModule1 must already exist, since build() reads its connection. The default dates normally
// arrive later through setDefaultDates(), which then applies them at once because the page is
// built.
TConsumePage::TConsumePage(QWidget* parent) : TBookingPage(parent)
{
    setObjectName(QStringLiteral("TabSheet2"));
    // The page the program opens on: its controls are made with the window, while the login waits.
    ensureBuilt();
}

// Runs once, from ensureBuilt(). The handlers are connected at the end, when the widgets they
// touch exist. The widget pointers do not own anything: each control has a Qt parent that deletes
// it.
void TConsumePage::build()
{
    auto* layout = new QVBoxLayout(this);
    // Tight margins: the entry with its eleven guidance lines and the query share the fixed window.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* entry = new QGroupBox(QStringLiteral("消费登记"), this);
    auto* entryLayout = new QHBoxLayout(entry);
    entryLayout->setContentsMargins(4, 2, 4, 4);

    // chkConsume and checkListConsume are passed by reference and set by this call, so they are
    // null before it. The pick list is the one part of the row with a stretch factor and so takes
    // the spare width.
    entryLayout->addLayout(makeMemberPick(QStringLiteral("chkConsume"), chkConsume,
                                          QStringLiteral("checkListConsume"), checkListConsume, entry),
                           1);

    // Two inputs a row: the page must hold the entry, its guidance and the query in the fixed window.
    auto* inputs = new QGridLayout;
    inputs->setVerticalSpacing(3);
    edMount1 = new QLineEdit(entry);
    edMount1->setObjectName(QStringLiteral("edMount1"));
    consumeDatePicker = MakeDatePicker(QStringLiteral("consumeDatePicker"), entry);
    cbPayer = new QComboBox(entry);
    cbPayer->setObjectName(QStringLiteral("cbPayer"));
    chkPayDepFlag = new QCheckBox(QStringLiteral("支付转缴费"), entry);
    chkPayDepFlag->setObjectName(QStringLiteral("chkPayDepFlag"));
    // Starts disabled because no payer is chosen yet; cbPayerChange() enables it.
    chkPayDepFlag->setEnabled(false);
    edVoucher = new QLineEdit(entry);
    edVoucher->setObjectName(QStringLiteral("edVoucher"));
    cbReason = MakeNameCombo(QStringLiteral("cbReason"), entry);
    consumeMemo = new QPlainTextEdit(entry);
    consumeMemo->setObjectName(QStringLiteral("consumeMemo"));
    // Tab moves on to the next control instead of putting a tab character into the memo.
    consumeMemo->setTabChangesFocus(true);
    // Room for two lines is enough here; the box scrolls for more.
    consumeMemo->setMinimumHeight(2 * consumeMemo->fontMetrics().lineSpacing() +
                                  2 * static_cast<int>(consumeMemo->document()->documentMargin()) +
                                  2 * consumeMemo->frameWidth());
    btnConsume = MakeButton(QStringLiteral("btnConsume"), QStringLiteral("消费(&S)"), entry);
    inputs->addWidget(MakeRequiredLabel(QStringLiteral("金额"), entry), 0, 0);
    inputs->addWidget(edMount1, 0, 1);
    inputs->addWidget(MakeRequiredLabel(QStringLiteral("日期"), entry), 0, 2);
    inputs->addWidget(consumeDatePicker, 0, 3);
    inputs->addWidget(MakeLabel(QStringLiteral("支付人"), entry), 1, 0);
    inputs->addWidget(cbPayer, 1, 1);
    inputs->addWidget(chkPayDepFlag, 1, 2, 1, 2);
    inputs->addWidget(MakeLabel(QStringLiteral("凭证号"), entry), 2, 0);
    inputs->addWidget(edVoucher, 2, 1);
    inputs->addWidget(MakeRequiredLabel(QStringLiteral("事由"), entry), 2, 2);
    inputs->addWidget(cbReason, 2, 3);
    inputs->addWidget(MakeLabel(QStringLiteral("备注"), entry), 3, 0, Qt::AlignTop);
    inputs->addWidget(consumeMemo, 3, 1, 1, 3);
    inputs->addWidget(btnConsume, 4, 3, Qt::AlignRight);
    inputs->setRowStretch(3, 1);
    entryLayout->addLayout(inputs);

    Memo1 = MakeGuidance(
        QStringLiteral("Memo1"),
        {QStringLiteral("操作步骤(带*号为必填项)："), QStringLiteral("1.选中参与消费的人员"),
         QStringLiteral("2.录入消费金额,假设录入金额100元并选中5个消费"),
         QStringLiteral("人员,那么每个人员的消费金额是100/5=20元"), QStringLiteral("3.消费日期,默认当前日期"),
         QStringLiteral("4.支付人,此次消费由谁支付"),
         QStringLiteral("5.支付转缴费,则支付人按支付额缴费,不需退钱"),
         QStringLiteral("6.如果有凭证则录入凭证号"), QStringLiteral("7.选择消费事由,也可手工录入"),
         QStringLiteral("8.录入备注,非必填项"), QStringLiteral("9.点<消费>按钮")},
        entry);
    entryLayout->addWidget(Memo1);
    layout->addWidget(entry, 1);

    auto* queryTabs = new QTabWidget(this);
    auto* queryTab = new QWidget(queryTabs);
    auto* queryLayout = new QHBoxLayout(queryTab);
    queryLayout->setContentsMargins(2, 2, 2, 2);
    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), queryTab);
    auto* filters = new QGridLayout(conditions);
    filters->setContentsMargins(4, 2, 4, 4);
    filters->setVerticalSpacing(3);
    cbCName = MakeNameCombo(QStringLiteral("cbCName"), conditions);
    datePicker = MakeDatePicker(QStringLiteral("datePicker"), conditions);
    datePicker2 = MakeDatePicker(QStringLiteral("datePicker2"), conditions);
    btnQueryConsume = MakeButton(QStringLiteral("btnQueryConsume"), QStringLiteral("查询(&Q)"), conditions);
    btnFlush = MakeButton(QStringLiteral("btnFlush"), QStringLiteral("冲正(&F)"), conditions);
    btnFlush->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    // Only an ordinary expense can be reversed, and before the first query there is none.
    btnFlush->hide();
    filters->addWidget(MakeLabel(QStringLiteral("姓名"), conditions), 0, 0);
    filters->addWidget(cbCName, 0, 1);
    filters->addWidget(btnQueryConsume, 0, 2);
    filters->addWidget(MakeLabel(QStringLiteral("日期"), conditions), 1, 0);
    filters->addWidget(datePicker, 1, 1);
    filters->addWidget(btnFlush, 1, 2);
    filters->addWidget(MakeLabel(QStringLiteral("至"), conditions), 2, 0, Qt::AlignRight);
    filters->addWidget(datePicker2, 2, 1);
    filters->setRowStretch(3, 1);
    queryLayout->addWidget(conditions);

    // Created as a child of the page, on the shared connection, before the grid is bound to it.
    queryConsume = new Query(DataModule1->connection, this);
    queryConsume->setObjectName(QStringLiteral("queryConsume"));
    DBGrid3 = new DBGrid(QStringLiteral("DBGrid3"), queryTab);
    DBGrid3->bind(queryConsume,
                  {{QStringLiteral("PERSON_LIST_NAME"), QStringLiteral("消费人员"), 250},
                   {QStringLiteral("AMOUNT"), QStringLiteral("消费总金额"), 80, GridColumn::Money},
                   {QStringLiteral("CON_DATE"), QStringLiteral("消费日期"), 90, GridColumn::ReportDate},
                   {QStringLiteral("VOUCHER_NO"), QStringLiteral("凭证号"), 100},
                   {QStringLiteral("PAYER_NAME"), QStringLiteral("支付人"), 70},
                   {QStringLiteral("CON_REASON"), QStringLiteral("消费事由"), 100},
                   {QStringLiteral("CON_MEMO"), QStringLiteral("备注"), 150}},
                  true);
    DBGrid3->queryModel()->setRowColour([this](int row) { return DBGrid3DrawColumnCell(row); });
    queryLayout->addWidget(DBGrid3, 1);
    queryTabs->addTab(queryTab, QStringLiteral("消费查询"));
    layout->addWidget(queryTabs, 1);

    ConnectGuarded(chkConsume, &QCheckBox::toggled, this, [this] { chkConsumeClick(); });
    OnKeyPress(edMount1, [this](QChar& key) { edMount1KeyPress(key); });
    ConnectGuarded(cbPayer, &QComboBox::currentIndexChanged, this, [this] { cbPayerChange(); });
    ConnectGuarded(btnConsume, &QPushButton::clicked, this, [this] { btnConsumeClick(); });
    ConnectGuarded(btnQueryConsume, &QPushButton::clicked, this, [this] { btnQueryConsumeClick(); });
    ConnectGuarded(btnFlush, &QPushButton::clicked, this, [this] { btnFlushClick(); });
    // Within a running handler the guard of that handler applies; a row picked by the user has its own.
    connect(queryConsume, &Query::afterScroll, this,
            [this] { RunGuarded([this] { queryConsumeAfterScroll(); }); });
}

// Needs no ensureBuilt(), as the constructor has already made the controls. The ids, the pick list
// and both combo boxes are filled in one call, which keeps positions and ids in step; filling only
// one of them elsewhere would book for the wrong members.
void TConsumePage::setConsumeMembers(const QVector<MemberItem>& members)
{
    FillPickList(members, consumeMemberIds, checkListConsume, {cbCName, cbPayer}, chkConsume);
}

// The entry date becomes today and the query runs from 30 days back up to today: for 31 March that
// is 1 March to 31 March.
void TConsumePage::applyDefaultDates(const QDate& today)
{
    SetPickerDates({{consumeDatePicker, today}, {datePicker, today.addDays(-30)}, {datePicker2, today}});
}

// Unticking matters as much as disabling: btnConsumeClick() reads isChecked() without asking
// whether the box is enabled, so a tick left in a disabled box would still be booked.
void TConsumePage::resetPayDepFlag()
{
    chkPayDepFlag->setChecked(false);
    chkPayDepFlag->setEnabled(false);
}

// Clearing first keeps a repeated call from listing the reasons twice. It also drops whatever
// reason was chosen or typed before.
void TConsumePage::LoadReasonCombo()
{
    cbReason->clear();
    cbReason->addItems(LoadReasons(DataModule1->connection));
    // Filling an empty box would pick its first reason; the reason is the user's choice.
    cbReason->setCurrentIndex(-1);
}

// Runs on each change of the box, including the one btnConsumeClick() makes when it unticks it
// after a booking.
void TConsumePage::chkConsumeClick()
{
    ApplySelectAll(chkConsume, checkListConsume);
}

// The key is handed on by reference, so the filter can change it. The whole text is still parsed
// and checked in btnConsumeClick().
void TConsumePage::edMount1KeyPress(QChar& key)
{
    FilterAmountKey(edMount1, key);
}

// Index -1 means nothing is selected and 0 is the entry ahead of the members; neither is a payer.
// Changing from one member to another leaves the tick as it is.
void TConsumePage::cbPayerChange()
{
    if (cbPayer->currentIndex() < 1) {
        resetPayDepFlag();
        return;
    }
    chkPayDepFlag->setEnabled(true);
}

// Each check warns and returns with the form untouched, so the user corrects one thing and clicks
// again. Nothing is stored before the detail dialog is confirmed, and the form is cleared only
// after book() has succeeded.
void TConsumePage::btnConsumeClick()
{
    const QString amountText = edMount1->text();
    if (TrimText(amountText).isEmpty()) {
        Dialogs::warning(QStringLiteral("消费金额不能为空"));
        return;
    }
    const Money total = AmountFromText(amountText);
    // Zero and negative amounts are both refused: 0 and -5 stop here, 5 goes on. Unlike a deposit,
    // an expense cannot be corrected with a negative amount; that is done by a reversal.
    if (!(Money() < total)) {
        Dialogs::warning(QStringLiteral("消费金额必须大于0"));
        return;
    }
    if (TrimText(cbReason->currentText()).isEmpty()) {
        Dialogs::warning(QStringLiteral("消费事由不能为空"));
        return;
    }
    // Matches ticked items to ids by position, so it depends on consumeMemberIds being parallel to
    // the list.
    const QVector<ExpenseMember> participants =
        TickedMembers<ExpenseMember>(checkListConsume, consumeMemberIds);
    const QStringList names = MemberNames(participants);
    if (participants.isEmpty()) {
        Dialogs::warning(QStringLiteral("必须选择参与消费人员"));
        return;
    }
    // The empty check above guarantees a count of at least 1. With 100 typed and 5 members ticked
    // the share is 20, as the guidance text explains.
    const Money share = ConsumeShare(amountText, participants.size());

    if (!confirmDetail({QStringLiteral("消费明细(总金额：") + FormatMoney(total) + u')', names,
                        FormatMoney(share), QStringLiteral("确认消费"), QStringLiteral("取消消费")}))
        return;

    std::optional<ExpenseMember> payer;
    // The payer box has one entry before the members, hence the minus 1: index 3 takes
    // consumeMemberIds.at(2). With index 0 or -1 the payer stays empty.
    if (cbPayer->currentIndex() >= 1)
        payer = ExpenseMember{consumeMemberIds.at(cbPayer->currentIndex() - 1).toLongLong(),
                              cbPayer->currentText()};
    // A failed entry stored nobody's share, so every participant stays ticked for the next try.
    const ExpenseEntry entry{total,
                             share,
                             BookingDateTime(consumeDatePicker->date(), Clock::now()),
                             cbReason->currentText(),
                             edVoucher->text(),
                             MemoText(consumeMemo),
                             payer,
                             chkPayDepFlag->isChecked()};
    // The lambda may capture by reference because book() has run it by the time it returns its
    // result. On failure book() has already shown the error, so the handler just leaves.
    if (!book([&](Connection& connection) { BookExpense(connection, entry, participants); }))
        return;
    // The voucher, the payer with its pay-to-deposit tick and the date stay for the next expense.
    edMount1->clear();
    cbReason->clearEditText();
    // Both resets are needed. toggled fires only when the box changes, so if members were ticked
    // by hand while the box was off, unticking the box alone would leave them ticked.
    checkListConsume->setAllChecked(false);
    chkConsume->setChecked(false);
    consumeMemo->clear();
    Q_EMIT committed();
    Dialogs::information(QStringLiteral("保存成功"));
}

// Reads the name as text, not as a member id, together with both ends of the date range.
void TConsumePage::btnQueryConsumeClick()
{
    OpenConsumeQuery(*queryConsume, cbCName->currentText(), datePicker->date(), datePicker2->date());
    // An empty result moves to no row, so the button is set here as well as on every move.
    queryConsumeAfterScroll();
}

// Ties the button to the current row, so it has to run again whenever that row may have changed.
void TConsumePage::queryConsumeAfterScroll()
{
    btnFlush->setVisible(CanReverse(*queryConsume));
}

void TConsumePage::btnFlushClick()
{
    if (!Dialogs::confirm(QStringLiteral("确定要冲正此记录吗?")))
        return;
    // An empty id means there is no current row to reverse. The test comes before the id is read
    // as a number.
    if (queryConsume->fieldText(QStringLiteral("CONSUME_ID")).isEmpty())
        return;
    // Taken by value before the booking, so the reversal does not depend on where the query stands
    // later.
    const qint64 consumeId = queryConsume->fieldInt(QStringLiteral("CONSUME_ID"));
    if (!book([consumeId](Connection& connection) { ReverseExpense(connection, consumeId); },
              QStringLiteral("冲正记录失败,错误信息:")))
        return;
    Q_EMIT committed();
    Dialogs::information(QStringLiteral("冲正记录成功"));
    // Loads the rows again so that the grid, its colours and the reverse button reflect the
    // reversal. It uses the conditions as they stand now.
    btnQueryConsumeClick();
}

// Judges the row passed in, not the query's current row, since the grid asks about any row it
// draws.
std::optional<QColor> TConsumePage::DBGrid3DrawColumnCell(int row) const
{
    return ReversalRowColour(*queryConsume, row, QStringLiteral("F_FLAG"));
}
