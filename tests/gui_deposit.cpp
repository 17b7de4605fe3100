/*
 * Drives the deposit page and its detail dialog through their real widgets, then checks what the
 * user sees against what the ledger holds. The first two tests build the dialog on its own; the
 * rest share a fixture that logs in, opens the page and keeps pointers to its controls. A typical
 * test adds members, opens the page, ticks and fills in an entry, announces the dialogs to come
 * and then clicks save. That click runs the whole save, so the announcements have to come first.
 * Afterwards the deposit rows, the balances and the remaining inputs show whether the entry was
 * booked as a whole or not at all.
 */
#include "GuiFixture.h"

#include "app/controls/CheckList.h"
#include "app/controls/DBGrid.h"
#include "app/controls/Guard.h"
#include "app/frame/frmDetail.h"
#include "app/frame/frmMain.h"
#include "app/pages/DepositPage.h"
#include "common/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

TEST(DetailDialog, HasItsFixedLayoutAndIsFilledRowByRow)
{
    TfrmDetail frmDetail;
    QTableWidget* grid = frmDetail.StringGrid1;
    EXPECT_EQ(S(frmDetail.objectName()), "frmDetail");
    EXPECT_EQ(S(frmDetail.windowTitle()), "明细");
    EXPECT_EQ(frmDetail.size(), QSize(364, 232));
    EXPECT_EQ(frmDetail.minimumSize(), frmDetail.maximumSize());
    EXPECT_EQ(frmDetail.font().pixelSize(), 13);
    EXPECT_EQ(grid->height(), 177);
    EXPECT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(QList<int>({grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2)}),
              QList<int>({34, 180, 100}));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(S(grid->item(0, 0)->text() + grid->item(0, 1)->text() + grid->item(0, 2)->text()),
              "序号姓名金额");
    // A cell stays selectable unless its flag is taken away, so this is what keeps the titles in
    // row 0 out of the user's selection.
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsSelectable) << "the header row is fixed";
    EXPECT_TRUE(frmDetail.btnOk->isDefault());
    // These are the texts the dialog starts with, worded for an expense. FiftyForThreeMembers
    // finds other button texts and another title in the same dialog once the deposit page has set
    // it up.
    EXPECT_EQ(S(frmDetail.btnOk->text()), "确认消费(&O)");
    EXPECT_EQ(S(frmDetail.btnCancel->text()), "取消消费(&C)");

    // Two rows are given odd heights first, one too tall and one too low, the title row among
    // them. Without that, rows that already had the right height would pass even if
    // SetDetailRowHeights did nothing.
    grid->setRowCount(4);
    grid->setRowHeight(0, 40);
    grid->setRowHeight(3, 5);
    frmDetail.SetDetailRowHeights();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(grid->rowHeight(row), 18) << "row " << row;

    // Names go in from row 1, below the titles, with a running number in column 0 and the one
    // amount repeated in column 2. Three names therefore need the four rows set above.
    frmDetail.FillDetailGrid({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")},
                             QStringLiteral("￥50.00"));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(S(grid->item(row, 0)->text() + u'|' + grid->item(row, 2)->text()),
                  S(QString::number(row) + QStringLiteral("|￥50.00")));
    EXPECT_EQ(S(grid->item(1, 1)->text() + grid->item(2, 1)->text() + grid->item(3, 1)->text()),
              "张三李四王五");
    EXPECT_EQ(grid->rowCount(), 4);

    // Two rows leave room for a single name below the titles, so the second name is dropped.
    // Whoever fills the grid has to set its row count to the number of names plus one beforehand.
    grid->setRowCount(2);
    frmDetail.FillDetailGrid({QStringLiteral("甲"), QStringLiteral("乙")}, QStringLiteral("x"));
    EXPECT_EQ(grid->rowCount(), 2) << "filling never adds rows";
    EXPECT_EQ(S(grid->item(1, 1)->text()), "甲");
}

// OK is clicked before Cancel on purpose: a fresh dialog already reports Rejected as its result,
// so Cancel proves something only when it has to replace the Accepted left by the first round. The
// dialog is opened with show(), which returns at once and lets the test do the clicking.
TEST(DetailDialog, ButtonsCloseWithTheirResult)
{
    TfrmDetail frmDetail;
    frmDetail.show();
    QTest::mouseClick(frmDetail.btnOk, Qt::LeftButton);
    EXPECT_EQ(frmDetail.result(), QDialog::Accepted);
    EXPECT_FALSE(frmDetail.isVisible());
    frmDetail.show();
    QTest::mouseClick(frmDetail.btnCancel, Qt::LeftButton);
    EXPECT_EQ(frmDetail.result(), QDialog::Rejected);
}

// Fixture for the page's tests. Members and older deposits are stored before open() is called, so
// that the page finds them when it comes up; the controls can be used only after that call.
class DepositPageTest : public GuiTest {
protected:
    // Returns nothing and leaves its results in the fields because the ASSERT macros compile only
    // in functions returning void. The page is looked up within the main window and the controls
    // within the page.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 1);
        page = child<TDepositPage>(main, QStringLiteral("TabSheet1"));
        list = child<CheckList>(page, QStringLiteral("checkListDeposit"));
        chkDeposit = child<QCheckBox>(page, QStringLiteral("chkDeposit"));
        edMount = child<QLineEdit>(page, QStringLiteral("edMount"));
        edMemo = child<QPlainTextEdit>(page, QStringLiteral("edMemo"));
        picker = child<QDateEdit>(page, QStringLiteral("depositDatePicker"));
    }
    // Takes positions in the list, counted from 0, and only adds ticks. Ticks from an earlier
    // round stay, so loops that reuse the page clear them or rely on a successful save having done
    // so.
    void tick(std::initializer_list<int> items)
    {
        for (int i : items)
            list->setChecked(i, true);
    }
    // The items' ticks as "101".
    std::string ticks()
    {
        std::string marks;
        for (int i = 0; i < list->count(); ++i)
            marks += list->isChecked(i) ? '1' : '0';
        return marks;
    }
    // Sets the texts directly, past the key filter of the amount box, which is how entries such as
    // "abc" get in. Leaving out the memo empties it; the date and the ticks are not touched.
    void enter(const QString& amount, const QString& memo = {})
    {
        edMount->setText(amount);
        edMemo->setPlainText(memo);
    }
    // Answers for the detail dialog and the expected message boxes must be set up before this
    // call, since they open while the click is being handled.
    void save()
    {
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("btnSaveMoney")), Qt::LeftButton);
    }
    // Also serves for the opposite case: with empty texts and "000" it checks that a successful
    // save has cleared the entry. The memo is compared as the editor holds it, with plain LF
    // between lines.
    void expectInputsKept(const char* amount, const char* memo, const std::string& ticked)
    {
        EXPECT_EQ(S(edMount->text()), amount);
        EXPECT_EQ(S(edMemo->toPlainText()), memo);
        EXPECT_EQ(ticks(), ticked);
    }

    TfrmMain* main = nullptr;
    TDepositPage* page = nullptr;
    CheckList* list = nullptr;
    QCheckBox* chkDeposit = nullptr;
    QLineEdit* edMount = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QDateEdit* picker = nullptr;
};

// The filter judges a key by the text it would lead to, not by the character alone. A second
// leading zero is refused, yet "05" is let through.
TEST_F(DepositPageTest, TypedKeysAreFiltered)
{
    open();
    QTest::keyClicks(edMount, QStringLiteral("00"));
    EXPECT_EQ(S(edMount->text()), "0");
    QTest::keyClicks(edMount, QStringLiteral("5"));
    EXPECT_EQ(S(edMount->text()), "05");

    edMount->clear();
    // Key by key: the point is refused in an empty box, "-" and "0" are taken, "a" is refused,
    // ".0" gives "-0.0", the second minus is refused, "5" is taken, the blank and the second point
    // are refused, and "9" ends it at "-0.059".
    QTest::keyClicks(edMount, QStringLiteral(".-0a.0-5 .9"));
    EXPECT_EQ(S(edMount->text()), "-0.059");

    // The selected text counts as gone when the key is judged. The minus is accepted because it
    // would stand first once "12.5" is replaced.
    edMount->setText(QStringLiteral("12.5"));
    edMount->selectAll();
    QTest::keyClicks(edMount, QStringLiteral("-"));
    EXPECT_EQ(S(edMount->text()), "-");
    QTest::keyClick(edMount, Qt::Key_Backspace);
    EXPECT_EQ(S(edMount->text()), "");

    edMount->setText(QStringLiteral("1.5"));
    edMount->setSelection(1, 1);
    QTest::keyClicks(edMount, QStringLiteral("."));
    EXPECT_EQ(S(edMount->text()), "1.5") << "a point may replace the selected point";
    // Delete removes the "1" and leaves ".5", a start that could not be typed. The filter looks at
    // typed characters, so text that editing keys leave behind stays and can be continued.
    edMount->setCursorPosition(0);
    QTest::keyClick(edMount, Qt::Key_Delete);
    QTest::keyClick(edMount, Qt::Key_End);
    QTest::keyClicks(edMount, QStringLiteral("0"));
    EXPECT_EQ(S(edMount->text()), ".50") << "editing keys keep working";
}

TEST_F(DepositPageTest, ControlCharactersAreDiscardedOnlyTheContextMenuPastes)
{
    open();
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // The follow-up keys make silent effects visible. Had Ctrl+A selected the text, the 5 would
    // have replaced it and left "5" instead of "125"; had Ctrl+Z worked, the 3 would be gone from
    // "123".
    const struct {
        const char* name;
        std::vector<Key> keys;
        const char* text; // from "12" with the caret at the end
    } cases[] = {
        {"Ctrl+V", {{Qt::Key_V, Qt::ControlModifier}}, "12"},
        {"Ctrl+Shift+V", {{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}}, "12"},
        {"Shift+Insert", {{Qt::Key_Insert, Qt::ShiftModifier}}, "12"},
        {"Ctrl+A selects nothing", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_5}}, "125"},
        {"Ctrl+Z undoes nothing", {{Qt::Key_3}, {Qt::Key_Z, Qt::ControlModifier}}, "123"},
        {"Ctrl+Backspace", {{Qt::Key_Backspace, Qt::ControlModifier}}, "12"},
        {"Alt+letter", {{Qt::Key_A, Qt::AltModifier}}, "12"},
        {"Alt+digit", {{Qt::Key_7, Qt::AltModifier}}, "127"},
        {"Backspace", {{Qt::Key_Backspace}}, "1"},
        {"Left", {{Qt::Key_Left}, {Qt::Key_5}}, "152"},
        {"Home", {{Qt::Key_Home}, {Qt::Key_Minus}}, "-12"},
        {"Home, Delete", {{Qt::Key_Home}, {Qt::Key_Delete}}, "2"},
        {"Escape", {{Qt::Key_Escape}, {Qt::Key_4}}, "124"},
    };
    for (const auto& c : cases) {
        edMount->setText(QStringLiteral("12"));
        for (const Key& k : c.keys)
            QTest::keyClick(edMount, k.key, k.modifiers);
        EXPECT_EQ(S(edMount->text()), c.text) << c.name;
    }
    // The paste shortcuts above prove something only if there was text to paste, so the clipboard
    // must still hold it after the loop.
    EXPECT_EQ(S(QApplication::clipboard()->text()), "abc");

    // The caller owns the menu this returns, hence the delete at the end. The entry is found by
    // the start of its text because the shortcut may follow the word.
    QMenu* menu = edMount->createStandardContextMenu();
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    ASSERT_NE(paste, nullptr);
    edMount->clear();
    paste->trigger();
    EXPECT_EQ(S(edMount->text()), "abc") << "the context menu's paste is not filtered";
    delete menu;
}

// Return, Enter and Tab carry control characters as their text, the kind the box otherwise
// discards. They must still reach their usual handling: two returnPressed signals, then the focus
// moving on, with nothing typed.
TEST_F(DepositPageTest, KeysThatTypeNothingKeepTheirMeaning)
{
    open();
    // A widget has the keyboard focus only while its window is the active one, so the window is
    // activated before the focus is set.
    QApplication::setActiveWindow(main);
    edMount->setFocus();
    ASSERT_TRUE(edMount->hasFocus());
    QSignalSpy returned(edMount, &QLineEdit::returnPressed);
    QTest::keyClick(edMount, Qt::Key_Return);
    QTest::keyClick(edMount, Qt::Key_Enter);
    EXPECT_EQ(returned.count(), 2);
    QTest::keyClick(edMount, Qt::Key_Tab);
    EXPECT_FALSE(edMount->hasFocus()) << "Tab moves the focus on";
    EXPECT_EQ(S(edMount->text()), "");
}

// Follows one entry from the ticks to the stored rows. The second member has no balance at all,
// which counts as 0, and the fourth argument given for the third one added keeps that member off
// the list, so three are offered out of four.
TEST_F(DepositPageTest, FiftyForThreeMembers)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    const qint64 b = addMember(QStringLiteral("李四"), std::nullopt);
    addMember(QStringLiteral("停用"), Yuan("1"), {}, QStringLiteral("2026-01-01 00:00:00"));
    const qint64 c = addMember(QStringLiteral("王五"), Yuan("-20"));
    open();
    ASSERT_EQ(list->count(), 3);
    chkDeposit->setChecked(true);
    // The box names what the next click would do, so its text changes to "select none" while it is
    // ticked and back after the save has cleared the ticks.
    EXPECT_EQ(S(chkDeposit->text()), "全不选");
    enter(QStringLiteral("50"), QStringLiteral("十二月\n会费"));
    answerDetail(true, [](TfrmDetail& d) {
        EXPECT_EQ(S(d.windowTitle()), "缴费明细(总金额：￥150.00)");
        EXPECT_EQ(S(d.btnOk->text() + u'|' + d.btnCancel->text()), "确认缴费|取消缴费");
        EXPECT_EQ(detailRows(d), "序号 姓名 金额|1 张三 ￥50.00|2 李四 ￥50.00|3 王五 ￥50.00");
    });
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
    save();
    dialogs.verifyDone();

    // Amounts are stored in ten-thousandths, so 50 is 500000 and the first member's 10 + 50 is
    // 600000. The inner select fixes the order of the joined rows. Joining a null with || gives
    // null, which group_concat leaves out, so an empty column would make a whole row vanish from
    // the text. The memo's LF has become CR LF.
    EXPECT_EQ(S(scalar(QStringLiteral(
                  "select group_concat(PERSION_ID || ' ' || PERSION_NAME || ' ' || AMOUNT || ' ' || "
                  "DEP_DATE || ' ' || DEP_MEMO || ' ' || DEP_BALANCE, '|') "
                  "from (select * from t_deposit order by ID)"))),
              S(QStringLiteral("%1 张三 500000 2026-12-16 14:05:09 十二月\r\n会费 600000|"
                               "%2 李四 500000 2026-12-16 14:05:09 十二月\r\n会费 500000|"
                               "%3 王五 500000 2026-12-16 14:05:09 十二月\r\n会费 300000")
                    .arg(a)
                    .arg(b)
                    .arg(c)));
    EXPECT_EQ(balanceOf(a), Yuan("60"));
    EXPECT_EQ(balanceOf(b), Yuan("50"));
    EXPECT_EQ(balanceOf(c), Yuan("30"));
    expectInputsKept("", "", "000");
    EXPECT_FALSE(chkDeposit->isChecked());
    EXPECT_EQ(S(chkDeposit->text()), "全选");
    EXPECT_EQ(S(picker->date().toString(Qt::ISODate)), "2026-12-16");
    // The member who is not on the list still counts in the total: 60 + 50 + 30 + 1 = 141.
    EXPECT_EQ(S(child<QLabel>(main, QStringLiteral("Label_Balance"))->text()), "￥141.00");
}

TEST_F(DepositPageTest, ChecksInOrderStoreNothingAndKeepTheInputs)
{
    addMember(QStringLiteral("张三"), Yuan("10"));
    addMember(QStringLiteral("李四"), Yuan("20"));
    open();
    // Rows that break several rules at once show which check comes first. "0" without a memo or a
    // tick is reported as zero, and "-5" with a blank memo and no tick is reported for the memo. A
    // memo of white space counts as empty, and "-00" counts as zero.
    const struct {
        const char* amount;
        const char* memo;
        bool ticked;
        BoxKind kind;
        const char* message;
    } cases[] = {
        {"", "备注", true, BoxKind::Warning, "缴费金额不能为空"},
        {" \t", "备注", true, BoxKind::Warning, "缴费金额不能为空"},
        {"0", "", false, BoxKind::Warning, "缴费金额不允许为0"},
        {"-0", "备注", true, BoxKind::Warning, "缴费金额不允许为0"},
        {"-00", "备注", true, BoxKind::Warning, "缴费金额不允许为0"},
        {"-5", " \n\t ", false, BoxKind::Warning, "当缴费金额为负数时,必须填写备注"},
        {"-5", "", true, BoxKind::Warning, "当缴费金额为负数时,必须填写备注"},
        {"5", "", false, BoxKind::Warning, "必须选择缴费人员"},
        {"-5", "更正", false, BoxKind::Warning, "必须选择缴费人员"},
        // Only pasting gets these into the box, or a lone minus sign typed on its own.
        {"abc", "", true, BoxKind::Exception, "'abc' is not a valid floating point value"},
        {"-", "备注", true, BoxKind::Exception, "'-' is not a valid floating point value"},
        {" 1 2", "", true, BoxKind::Exception, "' 1 2' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        // A refused save keeps the ticks, so those of the previous case have to be cleared here.
        list->setAllChecked(false);
        if (c.ticked)
            tick({1});
        enter(QString::fromUtf8(c.amount), QString::fromUtf8(c.memo));
        dialogs.expect(c.kind, QString::fromUtf8(c.message));
        save();
        dialogs.verifyDone();
        EXPECT_EQ(rowCount("t_deposit"), 0) << c.amount;
        expectInputsKept(c.amount, c.memo, c.ticked ? "01" : "00");
    }
}

TEST_F(DepositPageTest, NegativeCorrectionOnAPastDayUsesTheBalanceOfNow)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("100"));
    // This adds a history row dated after the day picked below and leaves the member's balance
    // alone, as the 69.5 at the end shows.
    addDeposit(a, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-06-01 10:00:00"), {},
               Yuan("100"));
    open();
    tick({0});
    enter(QStringLiteral("-30.5"), QStringLiteral("多记"));
    picker->setDate(QDate(2026, 1, 5));
    answerDetail(true);
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
    save();
    // The newest row comes first by ID, although its date is the earlier one. Its day is from the
    // picker and its time from the clock. The balance is 100 - 30.5 = 69.5, taken from the
    // member's current balance and not from deposits up to that January day.
    EXPECT_EQ(
        S(scalar(QStringLiteral("select AMOUNT || ' ' || DEP_DATE || ' ' || DEP_MEMO || ' ' || DEP_BALANCE "
                                "from t_deposit order by ID desc"))),
        "-305000 2026-01-05 14:05:09 多记 695000");
    EXPECT_EQ(balanceOf(a), Yuan("69.5"));
    EXPECT_EQ(S(picker->date().toString(Qt::ISODate)), "2026-01-05") << "the picker keeps its day";
}

TEST_F(DepositPageTest, CancelStoresNothingAndKeepsTheInputs)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    addMember(QStringLiteral("李四"), Yuan("20"));
    open();
    tick({0});
    enter(QStringLiteral("8"), QStringLiteral("备注"));
    answerDetail(false);
    save();
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("10"));
    expectInputsKept("8", "备注", "10");
}

TEST_F(DepositPageTest, AnOverlongMemoRollsBackTheWholeEntry)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    const qint64 b = addMember(QStringLiteral("李四"), Yuan("20"));
    open();
    tick({0, 1});
    // Each of these characters takes three bytes in UTF-8. That 255 of them are accepted further
    // down shows that the limit counts characters, not bytes.
    const QString memo(256, u'备');
    enter(QStringLiteral("10"), memo);
    answerDetail(true);
    dialogs.expect(
        BoxKind::Error,
        QStringLiteral("保存失败,错误信息:CHECK constraint failed: DEP_MEMO is at most 255 characters"));
    save();
    dialogs.verifyDone();
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("10"));
    EXPECT_EQ(balanceOf(b), Yuan("20"));
    EXPECT_EQ(S(edMount->text()), "10");
    EXPECT_EQ(edMemo->toPlainText(), memo);
    EXPECT_EQ(ticks(), "11");

    // The same entry goes through once the memo fits.
    edMemo->setPlainText(memo.left(255));
    // Amount and ticks are still in place from the failed try, so the memo alone was changed. The
    // second member ends at 20 + 10 = 30, which also shows that the failed try left nothing
    // behind.
    answerDetail(true);
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
    save();
    EXPECT_EQ(rowCount("t_deposit"), 2);
    EXPECT_EQ(balanceOf(b), Yuan("30"));
}

TEST_F(DepositPageTest, MemoLinesAreJoinedWithCrLfAndCountSo)
{
    addMember(QStringLiteral("张三"), Yuan("10"));
    open();
    // The line break counts as two characters: 126 + 2 + 127 = 255 is stored, 127 + 2 + 127 = 256
    // is refused.
    const struct {
        QString first;
        QString second;
        bool stored;
    } cases[] = {
        {QStringLiteral("第一行"), QStringLiteral("第二行"), true},
        {QString(126, u'a'), QString(127, u'b'), true},
        // 255 characters with LF, one too many with CR LF.
        {QString(127, u'a'), QString(127, u'b'), false},
    };
    for (const auto& c : cases) {
        // A successful save clears the ticks and the texts, so each round enters everything again.
        // The refused case stands last and leaves its entry behind.
        tick({0});
        edMount->setText(QStringLiteral("5"));
        edMemo->clear();
        // The lines come in as an input method commits text; the line break is the Return key.
        edMemo->insertPlainText(c.first);
        QTest::keyClick(edMemo, Qt::Key_Return);
        edMemo->insertPlainText(c.second);
        answerDetail(true);
        if (c.stored)
            dialogs.expect(BoxKind::Information, QStringLiteral("保存成功"));
        else
            dialogs.expect(BoxKind::Error,
                           QStringLiteral("保存失败,错误信息:CHECK constraint failed: DEP_MEMO is "
                                          "at most 255 characters"));
        save();
        dialogs.verifyDone();
        // After a refusal the newest row is still the one from the case before, so the memo is
        // compared only when something was stored.
        if (c.stored) {
            EXPECT_EQ(S(scalar(QStringLiteral("select DEP_MEMO from t_deposit order by ID desc limit 1"))),
                      S(c.first + QStringLiteral("\r\n") + c.second));
        }
    }
    EXPECT_EQ(rowCount("t_deposit"), 2);
}

TEST_F(DepositPageTest, AFailureOnALaterMemberKeepsEveryMemberTicked)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    // A name longer than the deposit table takes, as a file written by another tool may hold.
    exec(QStringLiteral("pragma ignore_check_constraints = on"));
    // The failing member is the second of three, so one booking has already been made when the
    // error comes and has to be undone. The checks are off for this one insert.
    const qint64 b = addMember(QString(61, u'长'), Yuan("20"));
    exec(QStringLiteral("pragma ignore_check_constraints = off"));
    const qint64 c = addMember(QStringLiteral("王五"), Yuan("30"));
    open();
    tick({0, 1, 2});
    enter(QStringLiteral("10"), QStringLiteral("会费"));
    answerDetail(true);
    dialogs.expect(
        BoxKind::Error,
        QStringLiteral("保存失败,错误信息:CHECK constraint failed: PERSION_NAME is at most 60 characters"));
    save();
    dialogs.verifyDone();
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("10")) << "the first member's booking is rolled back with the rest";
    EXPECT_EQ(balanceOf(b), Yuan("20"));
    EXPECT_EQ(balanceOf(c), Yuan("30"));
    // Nothing was stored, so nobody is shown as done: a second try books all three or none.
    expectInputsKept("10", "会费", "111");
}

TEST_F(DepositPageTest, AnAmountOrATotalPastTheLimitIsRefusedWithTheLimitNamed)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    addMember(QStringLiteral("李四"), Yuan("20"));
    open();
    const QString limit = QStringLiteral("(金额与合计的绝对值都须小于￥900,000,000,000,000.00)");
    // The limit itself is already refused: amounts must stay below it. The second case uses the
    // largest whole amount allowed, but for two members it comes to 1,799,999,999,999,998. The
    // third amount is harmless and fails on the sum of all balances. It has to stay last, because
    // the balances it breaks stay broken for the check after the loop.
    const struct {
        const char* label;
        bool breakSummary; // another program wrote balances whose sum is past the limit
        const char* amount;
        std::initializer_list<int> ticked;
        const char* ticks;
        bool confirmed; // the refusal comes after the confirmation
        BoxKind kind;
        QString text;
    } cases[] = {
        {"an amount typed past the limit",
         false,
         "900000000000000",
         {0},
         "10",
         false,
         BoxKind::Exception,
         QStringLiteral("金额 900000000000000 超出范围 ") + limit},
        {"the same amount for two members",
         false,
         "899999999999999",
         {0, 1},
         "11",
         false,
         BoxKind::Exception,
         QStringLiteral("缴费总金额超出范围 ") + limit},
        {"balances already past the limit",
         true,
         "5",
         {0},
         "10",
         true,
         BoxKind::Error,
         QStringLiteral("保存失败,错误信息:记账后成员余额的合计将超出金额范围, 本次记账没有保存 ") + limit},
    };
    for (const auto& c : cases) {
        if (c.breakSummary)
            breakTheSummary();
        tick(c.ticked);
        enter(QString::fromLatin1(c.amount));
        // The first two cases are refused before the detail dialog opens, so an answer is prepared
        // only for the one that gets as far as booking.
        if (c.confirmed)
            answerDetail(true);
        dialogs.expect(c.kind, c.text);
        save();
        dialogs.verifyDone();
        EXPECT_EQ(rowCount("t_deposit"), 0) << c.label;
        EXPECT_EQ(balanceOf(a), Yuan("10")) << c.label;
        expectInputsKept(c.amount, "", c.ticks);
        list->setAllChecked(false);
    }
    // The summary bar says so rather than keep its amounts.
    dialogs.expect(BoxKind::Exception, QStringLiteral("合计超出了金额范围, 无法算出 ") + limit);
    // The refresh is called straight from the test and not through a control, so RunGuarded stands
    // around it, and its error is expected as an exception box.
    RunGuarded([this] { main->RefreshSummary(); });
    dialogs.verifyDone();
    for (const char* label : {"Label_Balance", "Label_Advanced", "Label_QianFei"})
        EXPECT_EQ(S(child<QLabel>(main, QString::fromLatin1(label))->text()), "超出范围") << label;
}

TEST_F(DepositPageTest, QueryByNameAndWholeDaysIntoTheGrid)
{
    // The rows lie on the first and last second of the first and last day, and one second outside
    // on either side. They are stored out of date order, so the results also show that the grid
    // sorts by date.
    const struct {
        const char* name;
        const char* when;
        const char* memo;
    } stored[] = {
        {"张三", "2026-12-10 23:59:59", "to-end"},       {"李四", "2026-11-30 23:59:59", "before"},
        {"张三丰", "2026-12-01 00:00:00", "from-start"}, {"王张", "2026-12-11 00:00:00", "after"},
        {"李四", "2026-12-01 23:59:59", "from-end"},     {"赵六", "2026-12-10 00:00:00", "to-start"},
    };
    // All rows carry the same member number and no member is added, so the name filter must be
    // working on the name stored with the deposit.
    for (const auto& row : stored)
        addDeposit(1, QString::fromUtf8(row.name), Yuan("1234.5"), QString::fromUtf8(row.when),
                   QString::fromUtf8(row.memo), Yuan("-7"));
    open();
    auto* grid = child<DBGrid>(page, QStringLiteral("DBGrid2"));
    auto* name = child<QComboBox>(page, QStringLiteral("cbPName"));
    child<QDateEdit>(page, QStringLiteral("dtPicker"))->setDate(QDate(2026, 12, 1));
    child<QDateEdit>(page, QStringLiteral("dtPicker2"))->setDate(QDate(2026, 12, 10));
    // Runs one query and returns the memos, column 4, from top to bottom. A blank filter means
    // everyone. Otherwise the text may stand anywhere in the name; the match dated 2026-12-11 is
    // left out by its day alone.
    auto shown = [&](const char* filter) {
        name->setEditText(QString::fromUtf8(filter));
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("btnQuery")), Qt::LeftButton);
        QStringList memos;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            memos << grid->model()->index(row, 4).data().toString();
        return S(memos.join(u' '));
    };
    EXPECT_EQ(shown(""), "from-start from-end to-start to-end");
    EXPECT_EQ(shown("   "), "from-start from-end to-start to-end");
    EXPECT_EQ(shown("张"), "from-start to-end");
    EXPECT_EQ(shown("三丰"), "from-start");

    // The last query left a single row, so row 0 is the deposit found by it. It shows the display
    // formats: thousands separators with two decimals, a date without its time, and a minus sign
    // for a negative balance.
    QStringList titles;
    QList<int> widths;
    QStringList cells;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        titles << grid->model()->headerData(column, Qt::Horizontal).toString();
        widths << grid->columnWidth(column);
        cells << grid->model()->index(0, column).data().toString();
    }
    EXPECT_EQ(S(titles.join(u',')), "姓名,金额,缴费日期,缴费后余额,备注");
    EXPECT_EQ(widths, QList<int>({100, 80, 90, 100, 180}));
    EXPECT_EQ(S(cells.join(u',')), "张三丰,1,234.50,2026-12-01,-7.00,from-start");
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(DepositPageTest, PageShowsItsGuidanceAndEveryControlInsideTheWindow)
{
    open();
    EXPECT_EQ(S(child<QPlainTextEdit>(page, QStringLiteral("Memo_Deposit"))->toPlainText()),
              "操作步骤(带*号为必填项)：\n"
              "1.选中缴费人员,缴费金额不同的人必须分批操作\n"
              "2.录入单人缴费金额,假设录入金额100元并选中了5个缴\n"
              "费人员,那么缴费总金额是100x5=500元\n"
              "3.选择缴费日期,默认当前日期\n"
              "4.如果金额为负(主要用于纠正缴费错误),必须录入备注\n"
              "5.点<缴费>按钮");
    EXPECT_TRUE(child<QPlainTextEdit>(page, QStringLiteral("Memo_Deposit"))->isReadOnly());
    EXPECT_EQ(S(child<QPushButton>(page, QStringLiteral("btnSaveMoney"))->text()), "缴费(&S)");
    EXPECT_EQ(S(child<QPushButton>(page, QStringLiteral("btnQuery"))->text()), "查询(&Q)");
    // Every control of the page lies inside the fixed window, none cut off at its edge.
    for (const char* name :
         {"checkListDeposit", "chkDeposit", "edMount", "depositDatePicker", "edMemo", "btnSaveMoney",
          "Memo_Deposit", "cbPName", "dtPicker", "dtPicker2", "btnQuery", "DBGrid2"}) {
        QWidget* w = child<QWidget>(page, QString::fromLatin1(name));
        // A control may sit inside a group or panel of the page, so its corner is converted to
        // page coordinates before the comparison.
        const QRect onPage(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(page->rect().contains(onPage)) << name;
        // Lying inside the page is not enough: a control narrower than its minimum hint would cut
        // off its own contents.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
    }
}

} // namespace
