/*
 * Drives the query page through the real window: log in, open the page, set filters, click the
 * query button, then read grid, total and dialogs back as text. The fixtures fix the clock before
 * the page opens, because its date range is reckoned from today. Layout and the statistics button
 * are tested on the plain fixture, while rows, totals and failures need the one that adds a small
 * ledger. The total belongs to the last query that produced one, so it may outlive the rows in the
 * grid; several tests depend on that.
 */
#include "GuiFixture.h"

#include "admin/Reasons.h"
#include "app/controls/DBGrid.h"
#include "app/frame/frmMain.h"
#include "app/pages/QueryPage.h"
#include "app/stats/StatisticsWindow.h"
#include "common/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The page's default range runs from 30 days back up to this day, 2026-11-16 to 2026-12-16. The
// ledger rows of 1 to 4 December fall inside it, so tests can query without touching the dates.
const QDate kToday(2026, 12, 16);

// Holds the logged-in main window and the page under test. The helpers below read `page` and
// `grid`, so a test calls open() before using them.
class QueryPageTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Clock::setFixed(QDateTime(kToday, QTime(12, 0)));
    }
    void TearDown() override
    {
        GuiTest::TearDown();
        Clock::setFixed({});
    }

    // Separate from SetUp so that a test can add reasons or other rows before the page first loads
    // its lists. It hands its results over in members because ASSERT_NE needs a function returning
    // void.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 3);
        page = child<TQueryPage>(main, QStringLiteral("TabSheet8"));
        grid = child<DBGrid>(page, QStringLiteral("DBGrid6"));
    }
    // Controls are looked up by object name beneath the page, also when nested in the filter group
    // or the footer. A renamed control therefore breaks the tests at run time, not when compiling.
    template <typename T> T* get(const char* name) { return child<T>(page, QString::fromLatin1(name)); }
    void chooseClass(int index)
    {
        // Index 0 is consumption and 1 is deposits, the order FilterGroupPlacesEveryControl
        // checks. A click goes through the button's own signals, as a user's choice would.
        get<QGroupBox>("rgClass")->findChildren<QRadioButton*>().at(index)->click();
    }
    void setText(const char* box, const QString& text) { get<QLineEdit>(box)->setText(text); }
    void query() { get<QPushButton>("btnQueryAll")->click(); }
    QString total() { return get<QLabel>("labelTotalAmount")->text(); }
    QString cell(int row, int column) { return grid->model()->index(row, column).data().toString(); }
    // Column `column` of every row, joined by blanks.
    std::string column(int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << cell(row, column);
        return S(texts.join(u' '));
    }
    // Entries come in list order, including the empty first one: joined by commas, a blank entry
    // and two members read ",张三,李四".
    QStringList items(const char* combo)
    {
        QStringList texts;
        auto* box = get<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    TfrmMain* main = nullptr;
    TQueryPage* page = nullptr;
    DBGrid* grid = nullptr;
};

// Two members (one suspended), a plain expense of both, a reversed one with its reversal, two deposits.
class LedgerQueryTest : public QueryPageTest {
protected:
    // The amount is booked once per member, so expense 1 gives two shares of 1,234.50 and a total
    // of 2,469.00. Deposits sum to 100 - 0.50 = 99.50.
    void SetUp() override
    {
        QueryPageTest::SetUp();
        a = addMember(QStringLiteral("张三"));
        b = addMember(QStringLiteral("李四"), Money(), {}, QStringLiteral("2026-06-01 00:00:00"));
        // One second before midnight: the grid must still show 2026-12-03, the date without its
        // time.
        addExpense(1, {a, b}, QStringLiteral("张三,李四"), Yuan("1234.5"),
                   QStringLiteral("2026-12-03 23:59:59"), QStringLiteral("0"), QStringLiteral("晚饭"));
        // Balances are stored in ten-thousandths, so -12345000 reads as -1,234.50 in the grid.
        exec(QStringLiteral("update t_consume set CON_REASON='聚餐', VOUCHER_NO='V-7', CON_BALANCE=-12345000 "
                            "where CONSUME_ID=1"));
        // State 2 marks the reversed share and state 1 its reversal. Both carry the same time and
        // opposite amounts, so together they add nothing to a total.
        addExpense(2, {a}, QStringLiteral("张三"), Yuan("5"), QStringLiteral("2026-12-04 10:00:00"),
                   QStringLiteral("2"));
        addExpense(3, {a}, QStringLiteral("张三"), Yuan("-5"), QStringLiteral("2026-12-04 10:00:00"),
                   QStringLiteral("1"));
        addDeposit(a, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-12-01 08:00:00"),
                   QStringLiteral("首付"), Yuan("100"));
        // The name stored with the deposit differs from the member's present name, which lets a
        // test tell which of the two is listed and searched.
        addDeposit(b, QStringLiteral("李四(旧名)"), Yuan("-0.5"), QStringLiteral("2026-12-02 08:00:00"));
    }
    qint64 a = 0;
    qint64 b = 0;
};

TEST_F(QueryPageTest, FilterGroupPlacesEveryControl)
{
    open();
    auto* group = get<QGroupBox>("GroupBox13");
    EXPECT_EQ(S(group->title()), "查询");
    EXPECT_EQ(group->geometry(), QRect(0, 0, page->width(), 105));

    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"rgClass", {55, 8, 246, 33}},      {"cbQName", {376, 16, 145, 22}},
        {"cbQReason", {576, 14, 145, 22}},  {"cbFlush", {735, 16, 81, 17}},
        {"qDTP1", {55, 47, 110, 22}},       {"qDTP2", {192, 47, 110, 22}},
        {"edQMemo", {375, 43, 145, 22}},    {"edQVoucher", {576, 43, 145, 22}},
        {"edAmount1", {55, 75, 110, 22}},   {"edAmount2", {192, 75, 110, 22}},
        {"btnQueryAll", {407, 73, 75, 25}},
    };
    for (const auto& control : controls) {
        QWidget* widget = get<QWidget>(control.name);
        ASSERT_NE(widget, nullptr);
        // Geometry is relative to the parent, so the numbers below mean something only if the
        // group is the direct parent.
        EXPECT_EQ(widget->parentWidget(), group) << control.name;
        EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
    }

    // Labels by their text: the unnamed ones and Label60, Label63.
    const struct {
        const char* text;
        QPoint position;
    } labels[] = {
        {"类别", {16, 22}},  {"姓名", {337, 20}}, {"事由", {537, 18}}, {"日期", {16, 51}}, {"-", {175, 51}},
        {"备注", {337, 48}}, {"凭证", {537, 48}}, {"金额", {16, 80}},  {"-", {176, 80}},
    };
    // Each label found is taken off this list. The two "-" labels thus need two separate widgets,
    // and an empty list at the end proves that the group holds no further label.
    QList<QLabel*> groupLabels = group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const auto& label : labels) {
        const auto found = std::find_if(groupLabels.begin(), groupLabels.end(), [&](QLabel* l) {
            return S(l->text()) == label.text && l->pos() == label.position;
        });
        EXPECT_NE(found, groupLabels.end()) << label.text << " at " << label.position.x();
        if (found != groupLabels.end())
            groupLabels.erase(found);
    }
    EXPECT_TRUE(groupLabels.isEmpty());
    EXPECT_EQ(S(get<QLabel>("Label60")->text()), "事由");
    EXPECT_EQ(S(get<QLabel>("Label63")->text()), "凭证");

    const QList<QRadioButton*> items = get<QGroupBox>("rgClass")->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(S(items[0]->text() + u'|' + items[1]->text()), "消费|缴费");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_GT(items[1]->x(), items[0]->x()) << "the two items stand side by side";
    EXPECT_EQ(S(get<QCheckBox>("cbFlush")->text()), "冲正记录");
    EXPECT_FALSE(get<QCheckBox>("cbFlush")->isChecked());
    EXPECT_EQ(S(get<QPushButton>("btnQueryAll")->text()), "查询(&Q)");
    EXPECT_FALSE(get<QPushButton>("btnQueryAll")->icon().isNull());
    EXPECT_TRUE(get<QComboBox>("cbQName")->isEditable());
    EXPECT_TRUE(get<QComboBox>("cbQReason")->isEditable());

    // The statistics button stands beside the query button, clear of every other control.
    auto* stats = get<QPushButton>("btnStats");
    EXPECT_EQ(stats->parentWidget(), group);
    EXPECT_EQ(S(stats->text()), "统计图表");
    EXPECT_EQ(stats->y(), 73);
    // right() is the last pixel inside the button, 407 + 75 - 1 = 481, so the statistics button
    // starts at 482 or later.
    EXPECT_GT(stats->x(), get<QPushButton>("btnQueryAll")->geometry().right());
    for (QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != stats) {
            EXPECT_FALSE(other->geometry().intersects(stats->geometry())) << S(other->objectName());
        }
    }
}

TEST_F(QueryPageTest, GridFillsThePageAboveTheTotalFooter)
{
    open();
    // Filters on top, the footer at the bottom, the grid filling the rest of the page between them.
    const QRect area = page->rect();
    // 105 is the height of the filter group and 22 that of the footer. On a page 500 high the grid
    // would get 373 and end at 478, where the footer begins.
    EXPECT_EQ(grid->geometry(), QRect(0, 105, area.width(), area.height() - 105 - 22));
    auto* footer = get<QWidget>("Panel8");
    EXPECT_EQ(footer->geometry(), QRect(0, area.height() - 22, area.width(), 22));
    const QList<QLabel*> labels = footer->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(S(labels[0]->text()), "合计：");
    EXPECT_EQ(labels[0]->pos(), QPoint(4, 4));
    EXPECT_EQ(labels[1], get<QLabel>("labelTotalAmount"));
    EXPECT_EQ(labels[1]->pos(), QPoint(41, 4));

    const struct {
        const char* title;
        int width;
    } columns[] = {
        {"类别", 50},   {"人员ID", GridColumn{}.width},
        {"姓名", 70},   {"金额", 70},
        {"余额", 80},   {"日期", 120},
        {"凭证号", 80}, {"事由", 80},
        {"备注", 150},
    };
    // Stops the test on a different count, since the loop below reads the expected columns by the
    // same index.
    ASSERT_EQ(grid->model()->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(S(grid->model()->headerData(c, Qt::Horizontal).toString()), columns[c].title);
        EXPECT_EQ(grid->columnWidth(c), columns[c].width) << columns[c].title;
    }
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(LedgerQueryTest, ConsumptionRowsAndTotal)
{
    open();
    query();
    // The reversed share and its reversal are left out; the suspended member's share is listed.
    EXPECT_EQ(column(2), "张三 李四");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const QStringList expected = {
        QStringLiteral("消费"),     QString::number(a),          QStringLiteral("张三"),
        QStringLiteral("1,234.50"), QStringLiteral("-1,234.50"), QStringLiteral("2026-12-03"),
        QStringLiteral("V-7"),      QStringLiteral("聚餐"),      QStringLiteral("晚饭")};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(S(cell(0, c)), S(expected[c])) << "column " << c;
    EXPECT_EQ(S(total()), "￥2,469.00");

    // The reversed pair now joins the rows, yet the total stays the same because 5.00 and -5.00
    // cancel out.
    get<QCheckBox>("cbFlush")->setChecked(true);
    query();
    EXPECT_EQ(column(3), "1,234.50 1,234.50 5.00 -5.00");
    EXPECT_EQ(S(total()), "￥2,469.00");
    // Reads the balance column. An invalid value means the model sets no colour of its own; row 2
    // is the reversed share and row 3 its reversal.
    const auto colour = [&](int row, int role) { return grid->model()->index(row, 4).data(role); };
    EXPECT_FALSE(colour(0, Qt::ForegroundRole).isValid());
    EXPECT_EQ(colour(2, Qt::ForegroundRole).value<QColor>(), QColor(240, 224, 0));
    EXPECT_EQ(colour(3, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(colour(row, Qt::BackgroundRole).isValid()) << "the background stays the grid's";

    // Filters narrow the rows and the total alike.
    setText("edAmount1", QStringLiteral(" -5 "));
    setText("edAmount2", QStringLiteral("5"));
    query();
    EXPECT_EQ(column(3), "5.00 -5.00");
    EXPECT_EQ(S(total()), "￥0.00");
}

TEST_F(LedgerQueryTest, DepositRowsUnderTheStoredNameWithoutColour)
{
    open();
    chooseClass(1);
    // Part of a name is enough to match. Only the stored deposit name contains this text, so a
    // search by the member's present name would find nothing.
    get<QComboBox>("cbQName")->setEditText(QStringLiteral("旧名"));
    // The reason filter is hidden for deposits, and text left in it must not narrow them.
    get<QComboBox>("cbQReason")->setEditText(QStringLiteral("nothing matches this"));
    query();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(S(cell(0, 0) + u'|' + cell(0, 2) + u'|' + cell(0, 3) + u'|' + cell(0, 5)),
              "缴费|李四(旧名)|-0.50|2026-12-02");
    // Even a negative deposit keeps the grid's default text colour.
    EXPECT_FALSE(grid->model()->index(0, 3).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(S(total()), "￥-0.50");
}

TEST_F(LedgerQueryTest, ClassSwitchAdaptsFiltersAndColumnsAndKeepsTheTotal)
{
    open();
    const char* consumptionOnly[] = {"Label60", "Label63", "cbQReason", "edQVoucher", "cbFlush"};
    // Columns 6 and 7 are voucher number and reason. isVisibleTo asks whether a control would show
    // along with the page, so the answer doesn't depend on the window being on screen.
    const auto expectClass = [&](bool consumption) {
        for (const char* name : consumptionOnly)
            EXPECT_EQ(get<QWidget>(name)->isVisibleTo(page), consumption) << name;
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(grid->isColumnHidden(c), !consumption && (c == 6 || c == 7)) << "column " << c;
    };
    expectClass(true);
    query();
    ASSERT_EQ(S(total()), "￥2,469.00");

    // Ticked before leaving the class, so that the check after coming back can show that switching
    // unticks it.
    get<QCheckBox>("cbFlush")->setChecked(true);
    chooseClass(1);
    expectClass(false);
    // Switching empties the grid at once but leaves the total of the last query until the next one
    // runs.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(S(total()), "￥2,469.00");
    query();
    EXPECT_EQ(column(2), "张三 李四(旧名)");
    expectClass(false); // a reloaded grid keeps the class's columns hidden
    EXPECT_EQ(S(total()), "￥99.50");

    chooseClass(0);
    expectClass(true);
    EXPECT_FALSE(get<QCheckBox>("cbFlush")->isChecked());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(S(total()), "￥99.50");
}

TEST_F(LedgerQueryTest, EnteringThePageReloadsListsAndDatesAndEmptiesTheGrid)
{
    // Added before the page opens, since entering it is what fills the lists.
    AddReason(db(), QStringLiteral("水果"));
    AddReason(db(), QStringLiteral("聚餐"));
    open();
    EXPECT_EQ(S(items("cbQName").join(u',')), ",张三,李四");
    EXPECT_EQ(S(items("cbQReason").join(u',')), ",水果,聚餐");
    EXPECT_EQ(get<QDateEdit>("qDTP1")->date(), kToday.addDays(-30));
    EXPECT_EQ(get<QDateEdit>("qDTP2")->date(), kToday);

    // Both filters suit the two shares of expense 1. They must outlast the class switches here and
    // the return to the page below, unlike the name and dates.
    setText("edQMemo", QStringLiteral("晚"));
    setText("edAmount1", QStringLiteral("1"));
    chooseClass(1);
    chooseClass(0);
    query();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const QString shown = total();
    // Moves date and name off their defaults, and the new member and reason change the lists, so a
    // page that reloaded nothing would fail the checks below.
    get<QDateEdit>("qDTP1")->setDate(QDate(2020, 1, 1));
    get<QComboBox>("cbQName")->setEditText(QStringLiteral("张"));
    addMember(QStringLiteral("王五"));
    AddReason(db(), QStringLiteral("房租"));

    showPage(main, 0);
    showPage(main, 3);
    EXPECT_EQ(S(items("cbQName").join(u',')), ",张三,李四,王五");
    EXPECT_EQ(S(items("cbQReason").join(u',')), ",水果,聚餐,房租");
    EXPECT_EQ(S(get<QComboBox>("cbQName")->currentText()), "");
    EXPECT_EQ(get<QDateEdit>("qDTP1")->date(), kToday.addDays(-30));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(S(total()), S(shown));
    EXPECT_EQ(S(get<QLineEdit>("edQMemo")->text() + u'|' + get<QLineEdit>("edAmount1")->text()), "晚|1");
}

TEST_F(LedgerQueryTest, FailuresKeepThePreviousTotalAndAnOverflowSaysSo)
{
    open();
    query();
    ASSERT_EQ(grid->model()->rowCount(), 2);

    // An amount bound that is no number: nothing runs.
    setText("edAmount2", QStringLiteral("12,5"));
    // The expected box is announced before the click that raises it, here and below.
    dialogs.expect(BoxKind::Error, QStringLiteral("'12,5' is not a valid floating point value"));
    query();
    // The old rows go even though no query ran; only the total is kept.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(S(total()), "￥2,469.00");
    setText("edAmount2", QString());

    // The result cannot be opened.
    chooseClass(1);
    // Renaming the table makes opening the deposits fail; it gets its name back afterwards for the
    // overflow case.
    exec(QStringLiteral("alter table t_deposit rename to t_deposit_gone"));
    dialogs.expect(BoxKind::Error, QStringLiteral("no such table: t_deposit"));
    query();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(S(total()), "￥2,469.00");
    exec(QStringLiteral("alter table t_deposit_gone rename to t_deposit"));

    // The rows open but their sum runs past the engine's whole numbers: the rows stay, and the total
    // says so instead of keeping the previous one.
    exec(QStringLiteral("update t_deposit set AMOUNT=9000000000000000000"));
    // Each amount of 9000000000000000000 still fits a signed 64-bit number, whose limit is about
    // 9.22e18, but the two together make 1.8e19 and do not. So the rows can be listed while the
    // sum fails.
    dialogs.expect(BoxKind::Exception,
                   QStringLiteral("合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于￥900,000,000,000,"
                                  "000.00)"));
    query();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(S(total()), "超出范围");
}

TEST_F(QueryPageTest, StatsButtonOpensTheStatisticsWindow)
{
    open();
    // Nothing is created until the first click, and the second click must reuse the window that is
    // already open.
    EXPECT_EQ(page->findChild<StatisticsWindow*>(), nullptr);
    get<QPushButton>("btnStats")->click();
    auto* stats = page->findChild<StatisticsWindow*>();
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->isVisible());
    EXPECT_TRUE(stats->isWindow());
    get<QPushButton>("btnStats")->click();
    EXPECT_EQ(page->findChildren<StatisticsWindow*>().size(), 1);
}

} // namespace
