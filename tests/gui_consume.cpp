/*
 * Drives the expense page as a user would and checks what it shows against what lands in the
 * database. open() logs in and keeps pointers to the page's widgets; the tests add their members
 * before it, then fill in the inputs, queue the dialogs they expect, click, and read the tables
 * with SQL. An entry passes the page's checks, then the detail window with the shares, and only
 * its confirmation writes the expense, the shares, the balances and, if ticked, the payer's
 * deposit. Stored amounts are ten-thousandths of a yuan, so 30.00 is 300000.
 */
#include "GuiFixture.h"

#include "admin/Reasons.h"
#include "app/controls/CheckList.h"
#include "app/controls/DBGrid.h"
#include "app/frame/frmDetail.h"
#include "app/frame/frmMain.h"
#include "app/pages/ConsumePage.h"
#include "common/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

class ConsumePageTest : public GuiTest {
protected:
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        page = child<TConsumePage>(main, QStringLiteral("TabSheet2"));
        list = child<CheckList>(page, QStringLiteral("checkListConsume"));
        chkConsume = child<QCheckBox>(page, QStringLiteral("chkConsume"));
        edMount1 = child<QLineEdit>(page, QStringLiteral("edMount1"));
        cbReason = child<QComboBox>(page, QStringLiteral("cbReason"));
        cbPayer = child<QComboBox>(page, QStringLiteral("cbPayer"));
        chkPayDepFlag = child<QCheckBox>(page, QStringLiteral("chkPayDepFlag"));
        edVoucher = child<QLineEdit>(page, QStringLiteral("edVoucher"));
        consumeMemo = child<QPlainTextEdit>(page, QStringLiteral("consumeMemo"));
        picker = child<QDateEdit>(page, QStringLiteral("consumeDatePicker"));
        btnFlush = child<QPushButton>(page, QStringLiteral("btnFlush"));
        grid = child<DBGrid>(page, QStringLiteral("DBGrid3"));
    }
    void enter(const QString& amount, const QString& reason, const QString& memo = {})
    {
        // Text set this way skips the key filter, which is how a test gets "abc" into the amount
        // box. The reason goes in as typed text, and a memo left out empties its box.
        edMount1->setText(amount);
        cbReason->setEditText(reason);
        consumeMemo->setPlainText(memo);
    }
    // Chooses the payer item (0 is the empty item) as the user does, and ticks pay-to-deposit if asked.
    void pay(int item, bool toDeposit)
    {
        cbPayer->setCurrentIndex(item);
        // Without toDeposit the tick is left as it is, not removed, so a test can see what the
        // page itself does with it.
        if (toDeposit)
            chkPayDepFlag->setChecked(true);
    }
    void click(const char* button)
    {
        QTest::mouseClick(child<QPushButton>(page, QString::fromLatin1(button)), Qt::LeftButton);
    }
    // One expense through the page, confirmed and stored.
    void book(const QString& amount, std::initializer_list<int> items)
    {
        // The payer is not touched: a test that wants one calls pay() first.
        tick(list, items);
        enter(amount, QStringLiteral("聚餐"));
        answerDetail(true);
        dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
        click("btnConsume");
        dialogs.verifyDone();
    }
    // Every stored row of what one expense writes; nothing when nothing was stored.
    std::string stored()
    {
        // Reads as expenses, shares, deposits: "1 3 1" is one expense shared by three with the
        // payer credited, "0 0 0" means that no part of an entry was left behind.
        return S(scalar(QStringLiteral("select (select count(*) from t_consume_total) || ' ' || "
                                       "(select count(*) from t_consume) || ' ' || "
                                       "(select count(*) from t_deposit)")));
    }
    // The number the next expense gets: "1" in a new ledger, "2" once the first expense was stored
    // with CONSUME_ID 1.
    std::string counter() { return S(scalar(QStringLiteral("select key_value from t_key"))); }
    // ticked has one digit for each row of the list, 1 for a ticked member: "01" is the second of
    // two. With empty texts and zeros it also checks that a stored entry cleared the inputs.
    void expectInputsKept(const char* amount, const char* reason, const char* memo, const std::string& ticked)
    {
        EXPECT_EQ(S(edMount1->text()), amount);
        EXPECT_EQ(S(cbReason->currentText()), reason);
        EXPECT_EQ(S(consumeMemo->toPlainText()), memo);
        EXPECT_EQ(ticks(list), ticked);
    }
    // The grid's rows as "text of column" joined by "|", and which row is current.
    std::string shown(int column)
    {
        // An empty cell keeps its place, so "|冲正" is an empty memo followed by a filled one. A
        // grid without rows gives "".
        QStringList cells;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            cells << grid->model()->index(row, column).data().toString();
        return S(cells.join(u'|'));
    }
    // An ordinary row has no colour of its own, and the result is then an invalid QVariant.
    QVariant colour(int row) { return grid->model()->index(row, 0).data(Qt::ForegroundRole); }

    // This and the widget pointers below are null until open() has run. The widgets belong to the
    // main window, so the pointers must not be used once it is gone.
    TfrmMain* main = nullptr;
    TConsumePage* page = nullptr;
    CheckList* list = nullptr;
    QCheckBox* chkConsume = nullptr;
    QLineEdit* edMount1 = nullptr;
    QComboBox* cbReason = nullptr;
    QComboBox* cbPayer = nullptr;
    QCheckBox* chkPayDepFlag = nullptr;
    QLineEdit* edVoucher = nullptr;
    QPlainTextEdit* consumeMemo = nullptr;
    QDateEdit* picker = nullptr;
    QPushButton* btnFlush = nullptr;
    DBGrid* grid = nullptr;
};

TEST_F(ConsumePageTest, PageShowsItsGuidanceButtonsAndPickLists)
{
    addMember(QStringLiteral("张三"));
    open();
    EXPECT_EQ(S(child<QPlainTextEdit>(page, QStringLiteral("Memo1"))->toPlainText()),
              "操作步骤(带*号为必填项)：\n"
              "1.选中参与消费的人员\n"
              "2.录入消费金额,假设录入金额100元并选中5个消费\n"
              "人员,那么每个人员的消费金额是100/5=20元\n"
              "3.消费日期,默认当前日期\n"
              "4.支付人,此次消费由谁支付\n"
              "5.支付转缴费,则支付人按支付额缴费,不需退钱\n"
              "6.如果有凭证则录入凭证号\n"
              "7.选择消费事由,也可手工录入\n"
              "8.录入备注,非必填项\n"
              "9.点<消费>按钮");
    EXPECT_EQ(S(child<QPushButton>(page, QStringLiteral("btnConsume"))->text()), "消费(&S)");
    EXPECT_EQ(S(child<QPushButton>(page, QStringLiteral("btnQueryConsume"))->text()), "查询(&Q)");
    EXPECT_EQ(S(btnFlush->text()), "冲正(&F)");
    EXPECT_EQ(btnFlush->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    // isHidden() asks for the button's own state; isVisible() would also be false when just a
    // parent is not shown.
    EXPECT_TRUE(btnFlush->isHidden()) << "no expense listed yet";
    EXPECT_FALSE(cbPayer->isEditable()) << "the payer is picked, never typed";
    // The empty first entry stands for no payer, so the members start at item 1 in pay(), while
    // the ticks in the list start at 0.
    EXPECT_EQ(S(cbPayer->itemText(0) + u'|' + cbPayer->itemText(1)), "|张三");
    EXPECT_TRUE(cbReason->isEditable());
    EXPECT_TRUE(child<QComboBox>(page, QStringLiteral("cbCName"))->isEditable());
    EXPECT_EQ(S(chkPayDepFlag->text()), "支付转缴费");
    EXPECT_FALSE(chkPayDepFlag->isEnabled());

    QStringList stars;
    // Finds the required fields by their stars: for each "*" it takes the first label in the same
    // parent, which must be the field's title. Sorting afterwards makes the result independent of
    // the order of the widgets.
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == u"*")
            stars << label->parentWidget()->findChild<QLabel*>()->text();
    stars.sort();
    EXPECT_EQ(S(stars.join(u',')), "事由,日期,选择人员,金额");

    const auto [titles, widths] = gridColumns(grid);
    EXPECT_EQ(titles, "消费人员,消费总金额,消费日期,凭证号,支付人,消费事由,备注");
    EXPECT_EQ(widths, QList<int>({250, 80, 90, 100, 70, 100, 150}));
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    expectInsidePage(page, {"checkListConsume", "chkConsume", "edMount1", "consumeDatePicker", "cbPayer",
                            "chkPayDepFlag", "edVoucher", "cbReason", "consumeMemo", "btnConsume", "Memo1",
                            "cbCName", "datePicker", "datePicker2", "btnQueryConsume", "DBGrid3"});
}

TEST_F(ConsumePageTest, TheAmountBoxFiltersTypedKeys)
{
    open();
    // Key by key: the leading point is dropped, "-" and "0" stay, "a" is dropped, the next point
    // and "0" stay, the second "-" is dropped, "5" stays, the space and the second point are
    // dropped, and "9" ends it.
    QTest::keyClicks(edMount1, QStringLiteral(".-0a.0-5 .9"));
    EXPECT_EQ(S(edMount1->text()), "-0.059");
}

TEST_F(ConsumePageTest, ReasonsAreOfferedAtCreationAndOnEnteringThePage)
{
    AddReason(db(), QStringLiteral("聚餐"));
    AddReason(db(), QStringLiteral(" 打车 "));
    open();
    auto items = [&] {
        QStringList texts;
        for (int i = 0; i < cbReason->count(); ++i)
            texts << cbReason->itemText(i);
        return S(texts.join(u'|'));
    };
    EXPECT_EQ(items(), "聚餐| 打车 ");
    EXPECT_EQ(S(cbReason->currentText()), "") << "no reason is chosen for the user";

    // Goes straight into the database while the page is open, so the list must not change yet.
    // Leaving for page 4 and coming back to page 0 reads the reasons again and also drops the
    // handwritten text.
    AddReason(db(), QStringLiteral("水果"));
    cbReason->setEditText(QStringLiteral("手写"));
    EXPECT_EQ(items(), "聚餐| 打车 ");
    showPage(main, 4);
    showPage(main, 0);
    EXPECT_EQ(items(), "聚餐| 打车 |水果");
    EXPECT_EQ(S(cbReason->currentText()), "");
}

TEST_F(ConsumePageTest, PayToDepositFollowsThePayer)
{
    addMember(QStringLiteral("张三"));
    addMember(QStringLiteral("李四"));
    open();
    pay(2, true);
    // setChecked() works on a disabled box too, so the tick alone would not show that the payer
    // enabled it.
    EXPECT_TRUE(chkPayDepFlag->isEnabled());
    EXPECT_TRUE(chkPayDepFlag->isChecked());
    pay(1, false);
    EXPECT_TRUE(chkPayDepFlag->isChecked()) << "another payer keeps the tick";
    // With no payer there is nobody to credit, so the box is cleared as well as disabled, and the
    // payer chosen next starts without the old tick.
    pay(0, false);
    EXPECT_FALSE(chkPayDepFlag->isEnabled());
    EXPECT_FALSE(chkPayDepFlag->isChecked());
    pay(1, false);
    EXPECT_TRUE(chkPayDepFlag->isEnabled());
    EXPECT_FALSE(chkPayDepFlag->isChecked());
}

TEST_F(ConsumePageTest, ChecksInOrderStoreNothingAndKeepTheInputs)
{
    addMember(QStringLiteral("张三"), Yuan("10"));
    addMember(QStringLiteral("李四"), Yuan("20"));
    open();
    // Several rows break more than one rule, which pins the order of the checks: amount present, a
    // number, above zero, then the reason, then the participants. "abc" without a reason and with
    // nobody ticked reports only the number; "-0" is a number and fails at zero.
    const struct {
        const char* amount;
        const char* reason;
        bool ticked;
        BoxKind kind;
        const char* message;
    } cases[] = {
        {"", "", false, BoxKind::Warning, "消费金额不能为空"},
        {" \t", "聚餐", true, BoxKind::Warning, "消费金额不能为空"},
        {"0", "", false, BoxKind::Warning, "消费金额必须大于0"},
        {"-0", "聚餐", true, BoxKind::Warning, "消费金额必须大于0"},
        {"-5", "聚餐", true, BoxKind::Warning, "消费金额必须大于0"},
        {"5", "", false, BoxKind::Warning, "消费事由不能为空"},
        {"5", " \t ", true, BoxKind::Warning, "消费事由不能为空"},
        {"5", "聚餐", false, BoxKind::Warning, "必须选择参与消费人员"},
        // Only pasting gets these into the box, or a lone minus sign typed on its own.
        {"abc", "", false, BoxKind::Exception, "'abc' is not a valid floating point value"},
        {"-", "聚餐", true, BoxKind::Exception, "'-' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        // A refused entry keeps its ticks, so they would carry over into the next case.
        list->setAllChecked(false);
        if (c.ticked)
            tick(list, {1});
        enter(QString::fromUtf8(c.amount), QString::fromUtf8(c.reason), QStringLiteral("备注"));
        dialogs.expect(c.kind, QString::fromUtf8(c.message));
        click("btnConsume");
        dialogs.verifyDone();
        EXPECT_EQ(stored(), "0 0 0") << c.amount;
        expectInputsKept(c.amount, c.reason, "备注", c.ticked ? "01" : "00");
    }
    EXPECT_EQ(counter(), "1");
}

TEST_F(ConsumePageTest, CancelShowsTheSharesAndStoresNothing)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    addMember(QStringLiteral("李四"));
    // The date in the last argument keeps this member out of the list, so three rows remain and 王五
    // is item 2.
    addMember(QStringLiteral("停用"), Yuan("1"), {}, QStringLiteral("2026-01-01 00:00:00"));
    addMember(QStringLiteral("王五"));
    open();
    ASSERT_EQ(list->count(), 3);
    tick(list, {0, 1, 2});
    enter(QStringLiteral("100"), QStringLiteral("聚餐"), QStringLiteral("备注"));
    pay(1, true);
    answerDetail(false, [](TfrmDetail& d) {
        EXPECT_EQ(S(d.windowTitle()), "消费明细(总金额：￥100.00)");
        EXPECT_EQ(S(d.btnOk->text() + u'|' + d.btnCancel->text()), "确认消费|取消消费");
        // 100 / 3 is rounded to 33.33. The three shares make 99.99, and the missing cent is put on
        // nobody, while the title keeps the full 100.00.
        EXPECT_EQ(detailRows(d), "序号 姓名 金额|1 张三 ￥33.33|2 李四 ￥33.33|3 王五 ￥33.33");
    });
    click("btnConsume");
    dialogs.verifyDone();
    EXPECT_EQ(stored(), "0 0 0");
    EXPECT_EQ(counter(), "1");
    EXPECT_EQ(balanceOf(a), Yuan("10"));
    expectInputsKept("100", "聚餐", "备注", "111");
    EXPECT_TRUE(chkPayDepFlag->isChecked());
}

TEST_F(ConsumePageTest, PayerAmongTheParticipantsIsCreditedAfterTheShares)
{
    const qint64 a = addMember(QStringLiteral("张三"));
    // A member without a balance counts as having 0, so the share of 30 leaves him at -30.
    const qint64 b = addMember(QStringLiteral("李四"), std::nullopt);
    const qint64 c = addMember(QStringLiteral("王五"), Yuan("-10"));
    const qint64 d = addMember(QStringLiteral("赵六"), Yuan("5"));
    open();
    // Ticks all four at once; 赵六 is then taken out again, and his balance of 5 must not move.
    chkConsume->setChecked(true);
    list->setChecked(3, false);
    enter(QStringLiteral("90"), QStringLiteral(" 聚餐 "), QStringLiteral("第一行\n第二行"));
    edVoucher->setText(QStringLiteral("V-7"));
    // Only the day is picked. The time stored behind it, 14:05:09, comes from the clock.
    picker->setDate(QDate(2026, 12, 1));
    pay(1, true);
    answerDetail(true);
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
    click("btnConsume");
    dialogs.verifyDone();

    const QString ids = QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c);
    // The flag is 0 when pay-to-deposit is ticked and 1 when it is not. The reason keeps its
    // blanks, and the line break in the memo is stored as \r\n.
    EXPECT_EQ(
        S(scalar(QStringLiteral(
            "select CONSUME_ID || '|' || PERSON_LIST_ID || '|' || PERSON_LIST_NAME || '|' || AMOUNT || "
            "'|' || CON_DATE || '|' || CON_REASON || '|' || CON_MEMO || '|' || VOUCHER_NO || '|' || "
            "PAYER || '|' || PAYER_NAME || '|' || PAY_DEP_FLAG || '|' || ifnull(F_FLAG, 'null') "
            "from t_consume_total"))),
        S(QStringLiteral("1|%1|张三,李四,王五|900000|2026-12-01 14:05:09| 聚餐 |第一行\r\n第二行|V-7|%2|"
                         "张三|0|null")
              .arg(ids)
              .arg(a)));
    // CON_BALANCE is the balance right after the share: 90 / 3 = 30 each takes 0, none and -10 to
    // -30, -30 and -40. For the payer this is still without his credit.
    EXPECT_EQ(
        S(scalar(QStringLiteral("select group_concat(PERSON_ID || ' ' || AMOUNT || ' ' || CON_BALANCE, "
                                "'|') from (select * from t_consume order by ID)"))),
        S(QStringLiteral("%1 300000 -300000|%2 300000 -300000|%3 300000 -400000").arg(a).arg(b).arg(c)));
    // The payer is credited the whole 90, not just the others' 60, because his own share was
    // already taken off: -30 + 90 = 60, stored as 600000.
    EXPECT_EQ(S(scalar(QStringLiteral("select PERSION_ID || ' ' || PERSION_NAME || ' ' || AMOUNT || ' ' || "
                                      "DEP_DATE || ' ' || DEP_MEMO || ' ' || DEP_BALANCE from t_deposit"))),
              S(QStringLiteral("%1 张三 900000 2026-12-01 14:05:09 支付转缴费 600000").arg(a)));
    EXPECT_EQ(balanceOf(a), Yuan("60"));
    EXPECT_EQ(balanceOf(b), Yuan("-30"));
    EXPECT_EQ(balanceOf(c), Yuan("-40"));
    EXPECT_EQ(balanceOf(d), Yuan("5"));
    EXPECT_EQ(counter(), "2");

    // The amount, reason, memo and ticks are cleared; the voucher, payer, its tick and the day stay.
    expectInputsKept("", "", "", "0000");
    EXPECT_FALSE(chkConsume->isChecked());
    EXPECT_EQ(S(chkConsume->text()), "全选");
    EXPECT_EQ(S(edVoucher->text()), "V-7");
    EXPECT_EQ(cbPayer->currentIndex(), 1);
    EXPECT_TRUE(chkPayDepFlag->isChecked());
    EXPECT_EQ(picker->date(), QDate(2026, 12, 1));
    // The balances add up to 60 - 30 - 40 + 5 = -5. A negative sum shows as 0.00 here and as 5.00
    // in Label_Advanced, while Label_QianFei adds up the debts, 30 + 40 = 70.
    EXPECT_EQ(S(child<QLabel>(main, QStringLiteral("Label_Balance"))->text()), "￥0.00");
    EXPECT_EQ(S(child<QLabel>(main, QStringLiteral("Label_Advanced"))->text()), "￥5.00");
    EXPECT_EQ(S(child<QLabel>(main, QStringLiteral("Label_QianFei"))->text()), "￥70.00");
}

TEST_F(ConsumePageTest, WithoutAPayerNobodyIsCredited)
{
    const qint64 a = addMember(QStringLiteral("张三"));
    addMember(QStringLiteral("李四"));
    open();
    // A payer chosen and then taken back must leave no trace in the row: payer -1, an empty name
    // and the flag at 1.
    pay(2, true);
    pay(0, false);
    // 0.25 / 2 = 0.125 lies midway between 0.12 and 0.13 and becomes 0.12. The shares make 0.24,
    // yet the expense itself keeps 0.25, stored as 2500.
    book(QStringLiteral("0.25"), {0, 1});
    EXPECT_EQ(S(scalar(QStringLiteral("select PAYER || '|' || PAYER_NAME || '|' || PAY_DEP_FLAG || '|' || "
                                      "AMOUNT from t_consume_total"))),
              "-1||1|2500");
    EXPECT_EQ(stored(), "1 2 0");
    EXPECT_EQ(balanceOf(a), Yuan("-0.12")) << "half a cent goes to the even cent";
}

TEST_F(ConsumePageTest, AFailedEntryRollsBackEverythingAndKeepsTheInputs)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    const qint64 b = addMember(QStringLiteral("李四"), Yuan("20"));
    // Five names of 60 characters make 300 even without the commas, so ticking everybody breaks
    // the limit of 255 on the joined names.
    for (int i = 0; i < 5; ++i)
        addMember(QString(60, u'长'), Yuan("30"));
    open();
    // The cases fail at different points: on taking the number, on writing the expense, and on the
    // deposit at the end. arm and disarm are SQL run before and after the click, null where the
    // input alone causes the failure.
    const struct {
        const char* label;
        const char* arm;
        const char* disarm;
        std::initializer_list<int> items;
        const char* ticked;
        const char* error;
    } cases[] = {
        {"no counter",
         "update t_key set key_name='OTHER'",
         "update t_key set key_name='CONSUME_ID'",
         {0, 1},
         "1100000",
         "The counter CONSUME_ID is missing from t_key."},
        {"participant names past 255 characters",
         nullptr,
         nullptr,
         {0, 1, 2, 3, 4, 5, 6},
         "1111111",
         "CHECK constraint failed: PERSON_LIST_NAME is at most 255 characters"},
        // The credit comes last, after every share and balance was written.
        {"the payer's credit refused",
         "create trigger refuse before insert on t_deposit begin select raise(abort, 'deposits are closed'); "
         "end",
         "drop trigger refuse",
         {0, 1},
         "1100000",
         "deposits are closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.arm)
            exec(QString::fromLatin1(c.arm));
        list->setAllChecked(false);
        tick(list, c.items);
        enter(QStringLiteral("30"), QStringLiteral("聚餐"), QStringLiteral("备注"));
        pay(2, true);
        answerDetail(true);
        dialogs.expect(BoxKind::Error, QStringLiteral("保存失败,错误信息:") + QString::fromUtf8(c.error));
        click("btnConsume");
        dialogs.verifyDone();
        // Undone at once, so that the next case meets no fault but its own.
        if (c.disarm)
            exec(QString::fromLatin1(c.disarm));
        EXPECT_EQ(stored(), "0 0 0");
        // The counter belongs to the same transaction, so a failed entry uses up no number.
        EXPECT_EQ(counter(), "1");
        EXPECT_EQ(balanceOf(a), Yuan("10"));
        EXPECT_EQ(balanceOf(b), Yuan("20"));
        // Nothing was stored, so nobody is shown as done: a second try books all or none.
        expectInputsKept("30", "聚餐", "备注", c.ticked);
        EXPECT_TRUE(chkPayDepFlag->isChecked());
    }
}

TEST_F(ConsumePageTest, AnEntryOnBalancesPastTheLimitIsRefusedWithTheLimitNamed)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    open();
    // Another program wrote balances whose sum is past the limit.
    breakTheSummary();
    // The 5 itself is well within the limit: what is refused is the sum of the balances after the
    // entry. 张三 must still have his 10 afterwards.
    tick(list, {0});
    enter(QStringLiteral("5"), QStringLiteral("聚餐"));
    answerDetail(true);
    dialogs.expect(BoxKind::Error,
                   QStringLiteral("保存失败,错误信息:记账后成员余额的合计将超出金额范围, 本次记账没有保存 "
                                  "(金额与合计的绝对值都须小于￥900,000,000,000,000.00)"));
    click("btnConsume");
    dialogs.verifyDone();
    EXPECT_EQ(stored(), "0 0 0");
    EXPECT_EQ(balanceOf(a), Yuan("10"));
    expectInputsKept("5", "聚餐", "", "1");
}

TEST_F(ConsumePageTest, QueryListsByNameAndDayAndShowsTheButtonOnOrdinaryRows)
{
    const qint64 a = addMember(QStringLiteral("张三"));
    const qint64 b = addMember(QStringLiteral("李四"));
    // The dates lie on the edges of the days queried, 1 to 10 December: the first second of the
    // 1st and the last of the 10th are listed, midnight of the 11th is not.
    addExpense(1, {a, b}, QStringLiteral("张三,李四"), Yuan("617.25"), QStringLiteral("2026-12-01 00:00:00"),
               {}, QStringLiteral("first"));
    // The flag "2" marks an expense that was reversed, and "1" in the next one marks the mirror
    // booked against it.
    addExpense(2, {b}, QStringLiteral("李四"), Yuan("3"), QStringLiteral("2026-12-10 23:59:59"),
               QStringLiteral("2"), QStringLiteral("reversed"));
    addExpense(3, {b}, QStringLiteral("李四"), Yuan("-3"), QStringLiteral("2026-12-10 23:59:59"),
               QStringLiteral("1"), QStringLiteral("mirror"));
    addExpense(4, {a}, QStringLiteral("张三"), Yuan("1"), QStringLiteral("2026-12-11 00:00:00"), {},
               QStringLiteral("after"));
    open();
    auto* name = child<QComboBox>(page, QStringLiteral("cbCName"));
    child<QDateEdit>(page, QStringLiteral("datePicker"))->setDate(QDate(2026, 12, 1));
    child<QDateEdit>(page, QStringLiteral("datePicker2"))->setDate(QDate(2026, 12, 10));
    // The filter matches any part of the joined names, so 三 finds "张三,李四", and blanks count as no
    // filter. "after" also has 三 in it but falls outside the days. When nothing is listed the
    // button must go.
    const struct {
        const char* filter;
        const char* memos;
        bool button; // for the first row
    } cases[] = {
        {"", "first|reversed|mirror", true},
        {"  ", "first|reversed|mirror", true},
        {"三", "first", true},
        {"李", "first|reversed|mirror", true},
        {"王", "", false},
    };
    for (const auto& c : cases) {
        name->setEditText(QString::fromUtf8(c.filter));
        click("btnQueryConsume");
        EXPECT_EQ(shown(6), c.memos) << c.filter;
        EXPECT_EQ(!btnFlush->isHidden(), c.button) << c.filter;
    }

    name->setEditText(QString());
    click("btnQueryConsume");
    QStringList first;
    for (int column = 0; column < 7; ++column)
        first << grid->model()->index(0, column).data().toString();
    // Two shares of 617.25 make the total 1,234.50. The commas within the names and within the
    // amount belong to the cells, not to the join.
    EXPECT_EQ(S(first.join(u',')), "张三,李四,1,234.50,2026-12-01,,,reason,first");
    // Row 0 is current after the query, so it comes last: visiting the other two first shows the
    // button disappear and come back.
    const struct {
        int row;
        bool button;
        QVariant colour;
    } rows[] = {
        {1, false, QColor(240, 224, 0)},
        {2, false, QColor(255, 0, 0)},
        {0, true, QVariant()},
    };
    for (const auto& r : rows) {
        grid->setCurrentIndex(grid->model()->index(r.row, 0));
        EXPECT_EQ(!btnFlush->isHidden(), r.button) << r.row;
        EXPECT_EQ(colour(r.row), r.colour) << r.row;
    }
}

TEST_F(ConsumePageTest, ReversalThroughTheButton)
{
    const qint64 a = addMember(QStringLiteral("张三"));
    const qint64 b = addMember(QStringLiteral("李四"));
    const qint64 c = addMember(QStringLiteral("王五"));
    open();
    pay(1, true);
    book(QStringLiteral("90"), {0, 1, 2});
    // His share of 30 and the credit of 90: -30 + 90 = 60.
    ASSERT_EQ(balanceOf(a), Yuan("60"));
    click("btnQueryConsume");
    ASSERT_FALSE(btnFlush->isHidden());

    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要冲正此记录吗?"), false);
    click("btnFlush");
    dialogs.verifyDone();
    EXPECT_EQ(stored(), "1 3 1") << "No on the question stores nothing";

    // A reversal books a mirror expense that needs a number of its own, so a missing counter stops
    // it. After that failure no share may be marked and no balance changed.
    exec(QStringLiteral("update t_key set key_name='OTHER'"));
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要冲正此记录吗?"), true);
    dialogs.expect(BoxKind::Error,
                   QStringLiteral("冲正记录失败,错误信息:The counter CONSUME_ID is missing from t_key."));
    click("btnFlush");
    dialogs.verifyDone();
    EXPECT_EQ(stored(), "1 3 1");
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_consume where F_FLAG is not null"))), "0");
    EXPECT_EQ(balanceOf(a), Yuan("60"));
    exec(QStringLiteral("update t_key set key_name='CONSUME_ID'"));

    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要冲正此记录吗?"), true);
    dialogs.expect(BoxKind::Information, QStringLiteral("冲正记录成功"));
    click("btnFlush");
    dialogs.verifyDone();
    // The shares come back and the credit is taken away: 60 + 30 - 90 = 0 for the payer, -30 + 30
    // = 0 for the others.
    EXPECT_EQ(balanceOf(a), Yuan("0"));
    EXPECT_EQ(balanceOf(b), Yuan("0"));
    EXPECT_EQ(balanceOf(c), Yuan("0"));
    // Sorted newest first, so the value compared is the cancelling deposit, the negative of the 90
    // credited before.
    EXPECT_EQ(S(scalar(QStringLiteral("select AMOUNT || ' ' || DEP_MEMO from t_deposit order by ID desc"))),
              "-900000 取消支付转缴费");
    EXPECT_EQ(S(child<QLabel>(main, QStringLiteral("Label_Balance"))->text()), "￥0.00");

    // The query ran again: the expense, then its mirror, neither of which can be reversed.
    EXPECT_EQ(shown(1), "90.00|-90.00");
    EXPECT_EQ(shown(6), "|冲正");
    EXPECT_EQ(colour(0), QVariant(QColor(240, 224, 0)));
    EXPECT_EQ(colour(1), QVariant(QColor(255, 0, 0)));
    // The first row is current again after the new query, but it is now a reversed expense, so the
    // button stays hidden.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(btnFlush->isHidden());
}

} // namespace
