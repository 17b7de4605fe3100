/*
 * Works the member page through its buttons, dialogs, filters and date pickers, and checks the
 * results in the grids, the labels and the database. A test stores its rows, calls open() to log
 * in and enter the page, and then clicks. Dialogs and message boxes are answered from
 * expectations, which have to be queued before the click that brings them up and in the order in
 * which they appear. After a change the page reads its grid again, so the current row, the suspend
 * button and the statement panel follow from that reload.
 */
#include "GuiFixture.h"

#include "app/controls/DBGrid.h"
#include "app/frame/frmAddPerson.h"
#include "app/frame/frmMain.h"
#include "app/pages/MemberPage.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MemberPageTest : public GuiTest {
protected:
    // Hands its results over in fields because ASSERT_NE can be used only in a function that
    // returns void. Rows stored before this call are in the grid when it returns.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 2);
        page = child<TMemberPage>(main, QStringLiteral("TabSheet3"));
        grid = child<DBGrid>(page, QStringLiteral("DBGrid1"));
    }
    void click(const char* button) { child<QPushButton>(page, QString::fromLatin1(button))->click(); }
    // Answers the member dialog: checks its caption and boxes, types into them, closes it.
    void answerDialog(const char* caption, QString name, QString mail, bool ok, const char* shownName = "",
                      const char* shownMail = "")
    {
        // The handler runs after answerDialog has returned, so it captures its values by copy. The
        // captions are plain pointers and must point to texts that live on, such as string
        // literals.
        dialogs.expectDialog([=](QDialog& d) {
            // The reference cast throws if another kind of dialog comes up, so the wrong window
            // cannot be filled in by mistake.
            auto& dialog = dynamic_cast<TfrmAddPerson&>(d);
            EXPECT_EQ(dialog.windowTitle().toStdString(), caption);
            EXPECT_EQ(dialog.edName->text().toStdString(), shownName);
            EXPECT_EQ(dialog.edMail->text().toStdString(), shownMail);
            dialog.edName->setText(name);
            dialog.edMail->setText(mail);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    // Reads the text as displayed, with the grid's own formatting of money and dates. In the
    // member grid the columns are name 0, balance 1, opening date 2, mail 3 and suspension date 4.
    QString cell(DBGrid* g, int row, int column) { return g->model()->index(row, column).data().toString(); }
    QString gridNames()
    {
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << cell(grid, row, 0);
        return names.join(u',');
    }
    // A label of the page, or of the frame's summary bar.
    QString text(const char* name) { return child<QLabel>(main, QString::fromLatin1(name))->text(); }
    QString suspendCaption() { return child<QPushButton>(page, QStringLiteral("btnSuspend"))->text(); }

    TfrmMain* main = nullptr;
    TMemberPage* page = nullptr;
    DBGrid* grid = nullptr;
};

TEST_F(MemberPageTest, AddEditAndDeleteThroughTheDialog)
{
    open();
    // Blanks and the tab around both texts are cut off before storing. The opening date is the
    // fixed test day with a time of midnight, which the grid shows as 2026/12/16.
    answerDialog("增加人员", QStringLiteral("  王五 "), QStringLiteral(" w@x.cn\t"), true);
    click("btnAdd");
    EXPECT_EQ(scalar(QStringLiteral("select p_name || '|' || mail || '|' || open_date from t_person"))
                  .toStdString(),
              "王五|w@x.cn|2026-12-16 00:00:00");
    EXPECT_EQ(gridNames().toStdString(), "王五");
    EXPECT_EQ(cell(grid, 0, 2).toStdString(), "2026/12/16");

    // Three blanks are trimmed to nothing, so the dialog is accepted and the warning follows;
    // hence the two expectations in this order. Neither this attempt nor the cancelled one after
    // it adds a row, and the count stays 1.
    answerDialog("增加人员", QStringLiteral("   "), QStringLiteral("m@x.cn"), true);
    dialogs.expect(BoxKind::Warning, QStringLiteral("姓名不能为空"));
    click("btnAdd");
    answerDialog("增加人员", QStringLiteral("赵六"), QString(), false);
    click("btnAdd");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person")).toStdString(), "1");

    // Editing may store an empty name.
    answerDialog("修改人员", QStringLiteral("  "), QStringLiteral(" new@x.cn "), true, "王五", "w@x.cn");
    click("btnModify");
    EXPECT_EQ(scalar(QStringLiteral("select p_name || '|' || mail from t_person")).toStdString(),
              "|new@x.cn");

    // The last argument is the answer given: false declines and must leave the row, true deletes
    // it.
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要删除吗?"), false);
    click("btnDelete");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person")).toStdString(), "1");
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要删除吗?"), true);
    click("btnDelete");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person")).toStdString(), "0");
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

// 甲 is in the first row, which is current after opening, so the delete hits that member without a
// selection. Arrears fall from 7.50 to 0.00 and the balance becomes the 20 of 乙, while the deposit
// made for 甲 stays in the ledger.
TEST_F(MemberPageTest, DeleteRefreshesTheSummaryAndKeepsLedgerRows)
{
    const qint64 id = addMember(QStringLiteral("甲"), Yuan("-7.5"));
    addMember(QStringLiteral("乙"), Yuan("20"));
    addDeposit(id, QStringLiteral("甲"), Yuan("1"), QStringLiteral("2026-12-01 10:00:00"));
    open();
    EXPECT_EQ(text("Label_QianFei").toStdString(), "￥7.50");
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要删除吗?"), true);
    click("btnDelete");
    EXPECT_EQ(gridNames().toStdString(), "乙");
    EXPECT_EQ(text("Label_QianFei").toStdString(), "￥0.00");
    EXPECT_EQ(text("Label_Balance").toStdString(), "￥20.00");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_deposit")).toStdString(), "1");
}

TEST_F(MemberPageTest, OverLongNameShowsTheEngineErrorAndStoresNothing)
{
    open();
    // 61 characters are one more than the column allows. The dialog itself accepts the name; the
    // refusal comes from the table's constraint and is shown in the engine's words.
    answerDialog("增加人员", QString(61, u'名'), QString(), true);
    dialogs.expect(BoxKind::Exception,
                   QStringLiteral("CHECK constraint failed: P_NAME is at most 60 characters"));
    click("btnAdd");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person")).toStdString(), "0");
}

TEST_F(MemberPageTest, EmptyGridModifyDoesNothingDeleteAndSuspendStillAsk)
{
    open();
    click("btnModify"); // no dialog: the script would fail on one
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要删除吗?"), true);
    click("btnDelete");
    // With no current row the button keeps its caption for suspending, so that is the question
    // asked, and agreeing to it changes nothing.
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要停用吗?"), true);
    click("btnSuspend");
    EXPECT_EQ(suspendCaption().toStdString(), "停用");
}

TEST_F(MemberPageTest, MemberGridColumnsHaveTheirTitlesWidthsAndTexts)
{
    // The amount ends in half a cent to pin the rounding: -1234567.895 is shown as -1,234,567.90,
    // where cutting off the digits would give .89.
    addMember(QStringLiteral("甲"), Yuan("-1234567.895"), QStringLiteral("a@b.cn"));
    open();
    const struct {
        const char* title;
        int width;
        const char* text;
    } columns[] = {
        {"姓名", 120, "甲"},         {"余额", 80, "-1,234,567.90"}, {"开户日期", 90, "2026/1/1"},
        {"邮箱地址", 180, "a@b.cn"}, {"停用日期", 90, ""},
    };
    ASSERT_EQ(grid->model()->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString(), columns[c].title);
        EXPECT_EQ(grid->columnWidth(c), columns[c].width) << columns[c].title;
        EXPECT_EQ(cell(grid, 0, c).toStdString(), columns[c].text) << columns[c].title;
    }
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MemberPageTest, SuspendCaptionFollowsTheCurrentRow)
{
    addMember(QStringLiteral("甲"), Yuan("3"));
    addMember(QStringLiteral("乙"), Yuan("4"), {}, QStringLiteral("2026-06-01 00:00:00"));
    open();
    EXPECT_EQ(suspendCaption().toStdString(), "停用");
    EXPECT_EQ(cell(grid, 1, 4).toStdString(), "2026/6/1");
    // Moving the current row is enough to change the caption; nothing is clicked or reloaded
    // between the two checks.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(suspendCaption().toStdString(), "启用");

    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要启用吗?"), true);
    click("btnSuspend");
    // This decides whom the next click affects: 乙 was just reactivated, but the button now acts on
    // 甲.
    EXPECT_EQ(grid->currentIndex().row(), 0) << "after a change the first row is current again";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person where close_date is null")).toStdString(),
              "2");

    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要停用吗?"), true);
    click("btnSuspend");
    // Suspending writes the test day at midnight and leaves the balance alone. The column counts
    // ten-thousandths of a yuan, so 3 yuan read back as 30000.
    EXPECT_EQ(scalar(QStringLiteral("select p_name || '|' || close_date || '|' || balance from t_person "
                                    "where close_date is not null"))
                  .toStdString(),
              "甲|2026-12-16 00:00:00|30000");
    EXPECT_EQ(suspendCaption().toStdString(), "启用");
}

TEST_F(MemberPageTest, FiltersNarrowTheGridAndANewMemberMayNotShow)
{
    addMember(QStringLiteral("张三"), Money(), QStringLiteral("zs@a.com"));
    addMember(QStringLiteral("李四"), Money(), QStringLiteral("ls@b.com"));
    open();
    // The filter is trimmed and matches part of a name, so " 张 " finds 张三.
    child<QLineEdit>(page, QStringLiteral("edName"))->setText(QStringLiteral(" 张 "));
    click("btnQueryPerson");
    EXPECT_EQ(gridNames().toStdString(), "张三");
    answerDialog("增加人员", QStringLiteral("王五"), QString(), true);
    // 王五 is stored, but the reload after adding still applies the name filter, so the grid does
    // not show the new row.
    click("btnAdd");
    EXPECT_EQ(gridNames().toStdString(), "张三");
    // A name filter of blanks counts as none, which leaves the mail filter to pick 李四 alone.
    child<QLineEdit>(page, QStringLiteral("edName"))->setText(QStringLiteral("  "));
    child<QLineEdit>(page, QStringLiteral("edMail"))->setText(QStringLiteral("b.com"));
    click("btnQueryPerson");
    EXPECT_EQ(gridNames().toStdString(), "李四");
}

TEST_F(MemberPageTest, StatementPanelFollowsMemberAndDates)
{
    const qint64 a = addMember(QStringLiteral("甲"));
    const qint64 b = addMember(QStringLiteral("乙"));
    addDeposit(a, QStringLiteral("甲"), Yuan("100"), QStringLiteral("2026-12-01 08:00:00"), {}, Yuan("100"));
    // Lies before the default start of 2026-11-16, so it is missing from the first total of 100.00
    // and joins once the start date is moved back.
    addDeposit(a, QStringLiteral("甲"), Yuan("-0.5"), QStringLiteral("2026-11-01 08:00:00"),
               QStringLiteral("old"));
    addDeposit(b, QStringLiteral("乙"), Yuan("9"), QStringLiteral("2026-12-02 08:00:00"));
    // The amount is the share of each member and is not divided: 甲 and 乙 both get 1,234.50 from
    // this expense. For 甲 the later 5 and -5 cancel out, so the total stays the same.
    addExpense(1, {a, b}, QStringLiteral("甲,乙"), Yuan("1234.5"), QStringLiteral("2026-12-03 23:59:59"));
    addExpense(2, {a}, QStringLiteral("甲"), Yuan("5"), QStringLiteral("2026-12-04 10:00:00"),
               QStringLiteral("2"));
    addExpense(3, {a}, QStringLiteral("甲"), Yuan("-5"), QStringLiteral("2026-12-05 10:00:00"),
               QStringLiteral("1"));
    open();

    auto* shares = child<DBGrid>(page, QStringLiteral("DBGrid4"));
    auto* deposits = child<DBGrid>(page, QStringLiteral("DBGrid5"));
    EXPECT_EQ(text("labelConsumeTotal").toStdString(), "￥1,234.50");
    EXPECT_EQ(text("labelDepositTotal").toStdString(), "￥100.00");
    ASSERT_EQ(shares->model()->rowCount(), 3);
    EXPECT_EQ(cell(shares, 0, 0).toStdString(), "2026-12-03");
    EXPECT_EQ(cell(shares, 0, 1).toStdString(), "1,234.50");
    EXPECT_EQ(cell(shares, 0, 5).toStdString(), "甲,乙");
    EXPECT_EQ(shares->currentIndex().row(), 2) << "the last row is current after a refresh";
    EXPECT_EQ(deposits->currentIndex().row(), 0);

    // The colour follows the last argument of addExpense: "2" gives yellow, "1" gives red, and a
    // row without it has no colour of its own, so the role returns an invalid value.
    const auto colour = [&](int row) { return shares->model()->index(row, 1).data(Qt::ForegroundRole); };
    EXPECT_FALSE(colour(0).isValid());
    EXPECT_EQ(colour(1).value<QColor>(), QColor(240, 224, 0));
    EXPECT_EQ(colour(2).value<QColor>(), QColor(255, 0, 0));

    // Changing a date refreshes the panel without a button. The start day itself is included, so
    // the -0.5 of 2026-11-01 now counts and 100 becomes 99.50.
    child<QDateEdit>(page, QStringLiteral("dpConsume1"))->setDate(QDate(2026, 11, 1));
    EXPECT_EQ(text("labelDepositTotal").toStdString(), "￥99.50");
    EXPECT_EQ(deposits->model()->rowCount(), 2);
    // The end now lies a day before the start. Such a range is accepted and simply holds no rows,
    // which gives empty grids and zero totals.
    child<QDateEdit>(page, QStringLiteral("dpConsume2"))->setDate(QDate(2026, 10, 31));
    EXPECT_EQ(text("labelConsumeTotal").toStdString(), "￥0.00");
    EXPECT_EQ(text("labelDepositTotal").toStdString(), "￥0.00");
    EXPECT_EQ(shares->model()->rowCount(), 0);
    EXPECT_EQ(deposits->model()->rowCount(), 0);

    child<QDateEdit>(page, QStringLiteral("dpConsume2"))->setDate(QDate(2026, 12, 16));
    // Choosing 乙 in the member grid switches both statement grids to that member, with the dates
    // left as they are.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(text("labelConsumeTotal").toStdString(), "￥1,234.50");
    EXPECT_EQ(text("labelDepositTotal").toStdString(), "￥9.00");
}

} // namespace
