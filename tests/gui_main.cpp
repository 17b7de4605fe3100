/*
 * Drives the program's main window after a login and checks its frame, summary bar, member pick
 * lists, page switching, closing and icons. Tests that need members or ledger rows store them
 * before login(), because the window reads them while it opens or when a page is entered. The
 * window is then kept in the shared field main, and the helpers look up widgets below it, so they
 * need a completed login. Pages other than the first are built on first entry, so a test calls
 * showPage before it reads their widgets.
 */
#include "GuiFixture.h"

#include "app/controls/CheckList.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmAddPerson.h"
#include "app/frame/frmDetail.h"
#include "app/frame/frmMain.h"
#include "app/frame/frmNewLedger.h"
#include "app/pages/ConsumePage.h"
#include "app/pages/DepositPage.h"
#include "app/pages/OtherPage.h"
#include "app/stats/StatisticsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

class MainWindowTest : public GuiTest {
protected:
    QString label(const char* name) { return child<QLabel>(main, QString::fromLatin1(name))->text(); }
    QStringList items(const char* name)
    {
        QStringList texts;
        auto* list = child<CheckList>(main, QString::fromLatin1(name));
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    // Keeps the empty first item of a combo, so a joined result begins with the separator, as in
    // ",甲,丙".
    QStringList comboItems(const char* name)
    {
        QStringList texts;
        auto* combo = child<QComboBox>(main, QString::fromLatin1(name));
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // The qualified call is required: this one-argument showPage hides the inherited one, and an
    // unqualified call with two arguments would not compile.
    void showPage(int index) { GuiTest::showPage(main, index); }
    TfrmMain* main = nullptr;
};

TEST_F(MainWindowTest, FrameHasItsTitleSizePagesAndStatusBar)
{
    main = login();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle().toStdString(), "Potkit记账工具");
    EXPECT_EQ(main->size(), QSize(940, 519));
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* pages = child<QTabWidget>(main, QStringLiteral("PageControl1"));
    QStringList captions, names, classes;
    // Captions, object names and class names are gathered in tab order and compared as joined
    // texts, so a missing, extra or swapped page fails the check as well as a misspelt one.
    for (int i = 0; i < pages->count(); ++i) {
        captions << pages->tabText(i);
        names << pages->widget(i)->objectName();
        classes << QString::fromLatin1(pages->widget(i)->metaObject()->className());
    }
    EXPECT_EQ(captions.join(u'|').toStdString(), "消费登记|缴费登记|人员维护|查询|其它|关于");
    EXPECT_EQ(names.join(u'|').toStdString(), "TabSheet2|TabSheet1|TabSheet3|TabSheet8|TabSheet4|TabSheet5");
    EXPECT_EQ(classes.join(u'|').toStdString(),
              "TConsumePage|TDepositPage|TMemberPage|TQueryPage|TOtherPage|TAboutPage");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(child<QStatusBar>(main, QStringLiteral("StatusBar1"))->height(), 19);

    // Only the page the window opens on is built; each other page is built when it is first entered,
    // with the version and the default dates of the window's creation.
    for (const char* unbuilt : {"labelVersion", "depositDatePicker", "dpConsume1", "DateTimePicker1"})
        EXPECT_EQ(main->findChild<QWidget*>(QString::fromLatin1(unbuilt)), nullptr) << unbuilt;
    // Enters pages 1 to 5 once so that they are built; without this the version label and the
    // pickers outside page 0 could not be found below.
    for (int page = 1; page < pages->count(); ++page)
        showPage(page);
    showPage(0);
    EXPECT_EQ(child<QLabel>(child<QWidget>(main, QStringLiteral("TabSheet5")), QStringLiteral("labelVersion"))
                  ->text()
                  .toStdString(),
              "1.0.1.12");

    // Each picker on its own page.
    const QDate today(2026, 12, 16);
    // The tests run on a fixed day, 2026-12-16, so a range that starts 30 days earlier starts on
    // 2026-11-16.
    const struct {
        const char* page;
        const char* picker;
        QDate date;
    } dates[] = {
        {"TabSheet2", "consumeDatePicker", today},
        {"TabSheet1", "depositDatePicker", today},
        {"TabSheet2", "datePicker", today.addDays(-30)},
        {"TabSheet2", "datePicker2", today},
        {"TabSheet1", "dtPicker", today.addDays(-30)},
        {"TabSheet1", "dtPicker2", today},
        {"TabSheet3", "dpConsume1", today.addDays(-30)},
        {"TabSheet3", "dpConsume2", today},
        {"TabSheet4", "DateTimePicker1", today.addDays(-30)},
        {"TabSheet4", "DateTimePicker2", today},
    };
    for (const auto& d : dates) {
        QWidget* page = child<QWidget>(main, QString::fromLatin1(d.page));
        EXPECT_EQ(child<QDateEdit>(page, QString::fromLatin1(d.picker))->date(), d.date) << d.picker;
    }
}

// The sum of the balances goes to one of two labels by its sign, while arrears add up the negative
// balances alone. With 10, -30.5 and -0.004 the sum is -20.504: the balance shows 0.00, the
// advanced amount 20.50 without its sign, and the arrears of 30.504 show as 30.50.
TEST_F(MainWindowTest, SummaryBar)
{
    const struct {
        // An empty optional stores a member without a balance, which is a different row from one
        // whose balance is "0".
        std::vector<std::optional<const char*>> balances;
        const char* balance;
        const char* advanced;
        const char* arrears;
    } cases[] = {
        {{}, "￥0.00", "￥0.00", "￥0.00"},
        {{"100", std::nullopt, "-30.5"}, "￥69.50", "￥0.00", "￥30.50"}, // no balance counts as 0
        {{"10", "-30.5", "-0.004"}, "￥0.00", "￥20.50", "￥30.50"},      // -0.004 rounds to zero
        {{"0", std::nullopt}, "￥0.00", "￥0.00", "￥0.00"},
    };
    for (const auto& c : cases) {
        // Clears the members of the previous case, whose balances would otherwise be added to this
        // one.
        exec(QStringLiteral("delete from t_person"));
        for (const auto& b : c.balances)
            addMember(QStringLiteral("m"), b ? std::optional<Money>(Yuan(*b)) : std::nullopt);
        main = login();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(label("Label_Balance").toStdString(), c.balance);
        EXPECT_EQ(label("Label_Advanced").toStdString(), c.advanced);
        EXPECT_EQ(label("Label_QianFei").toStdString(), c.arrears);
        // The next case logs in again and gets a new window, so this one is deleted first.
        delete main;
    }
    // The last window is already deleted, so the field must not keep pointing at it.
    main = nullptr;
}

TEST_F(MainWindowTest, TheLedgerSumsAreReadAheadInIdleTimeOnceTheWindowShows)
{
    const qint64 a = addMember(QStringLiteral("张三"));
    addDeposit(a, QStringLiteral("张三"), Yuan("12.5"), QStringLiteral("2026-01-02 10:00:00"));
    addDeposit(a, QStringLiteral("张三"), Yuan("-2.5"), QStringLiteral("2026-01-03 10:00:00"),
               QStringLiteral("更正"));
    main = login();
    ASSERT_NE(main, nullptr);
    Connection& connection = DataModule1->connection;
    // The sums are filled from the event loop some time after login, so the test keeps processing
    // events until they appear or the wait times out. Reading them straight after login() could
    // find the optional still empty.
    QTRY_VERIFY(connection.keptSums().has_value());
    EXPECT_EQ(connection.keptSums()->depositsIn, Yuan("12.5").raw());
    // Money paid out is kept as a positive amount: the deposit of -2.5 counts as 2.5 here and is
    // not subtracted from the 12.5 paid in.
    EXPECT_EQ(connection.keptSums()->depositsOut, Yuan("2.5").raw());
}

// 乙 has a suspension date and is therefore left out of the lists and combos, although the debt of
// 5 still reaches the arrears label.
TEST_F(MainWindowTest, PickListsHoldActiveMembersWithTheirIds)
{
    const qint64 a = addMember(QStringLiteral("甲"));
    addMember(QStringLiteral("乙"), Yuan("-5"), {}, QStringLiteral("2026-01-02 00:00:00"));
    const qint64 c = addMember(QStringLiteral("丙"));
    main = login();
    ASSERT_NE(main, nullptr);
    const QString ids = QString::number(a) + u',' + QString::number(c);
    EXPECT_EQ(items("checkListConsume").join(u','), QStringLiteral("甲,丙"));
    // The id list runs parallel to the visible names: index 0 is 甲 and index 1 is 丙, with no gap
    // for the suspended member. A change that filters or sorts one list must do the same to the
    // other.
    EXPECT_EQ(child<TConsumePage>(main, QStringLiteral("TabSheet2"))->consumeMemberIds.join(u','), ids);
    EXPECT_EQ(comboItems("cbPayer").join(u','), QStringLiteral(",甲,丙"));
    EXPECT_EQ(comboItems("cbCName").join(u','), QStringLiteral(",甲,丙"));
    EXPECT_EQ(label("Label_QianFei").toStdString(), "￥5.00") << "a suspended member still counts";

    // Other lists fill when their page is entered.
    showPage(1);
    EXPECT_EQ(items("checkListDeposit").join(u','), QStringLiteral("甲,丙"));
    EXPECT_EQ(child<TDepositPage>(main, QStringLiteral("TabSheet1"))->depositMemberIds.join(u','), ids);
    EXPECT_EQ(comboItems("cbPName").join(u','), QStringLiteral(",甲,丙"));
    showPage(4);
    EXPECT_EQ(items("checkListAcnt").join(u','), QStringLiteral("甲,丙"));
    EXPECT_EQ(child<TOtherPage>(main, QStringLiteral("TabSheet4"))->mailMemberIds.join(u','), ids);
}

TEST_F(MainWindowTest, NoMembersLeavesOnlyTheEmptyComboItems)
{
    main = login();
    ASSERT_NE(main, nullptr);
    showPage(1);
    EXPECT_TRUE(items("checkListConsume").isEmpty());
    EXPECT_TRUE(items("checkListDeposit").isEmpty());
    // Expects a list holding one empty text, which is not the same as an empty list: the blank
    // choice is there even without members.
    EXPECT_EQ(comboItems("cbPayer"), QStringList{QString()});
    EXPECT_EQ(comboItems("cbPName"), QStringList{QString()});
}

TEST_F(MainWindowTest, SelectAllTicksAndResetsOnReload)
{
    addMember(QStringLiteral("甲"));
    addMember(QStringLiteral("乙"));
    main = login();
    ASSERT_NE(main, nullptr);
    showPage(1);
    auto* box = child<QCheckBox>(main, QStringLiteral("chkDeposit"));
    auto* list = child<CheckList>(main, QStringLiteral("checkListDeposit"));
    EXPECT_EQ(box->text().toStdString(), "全选");
    // One click on the box changes both the ticks in the list and its own caption, which names
    // what the next click will do.
    box->click();
    EXPECT_EQ(box->text().toStdString(), "全不选");
    EXPECT_TRUE(list->isChecked(0) && list->isChecked(1));
    box->click();
    EXPECT_EQ(box->text().toStdString(), "全选");
    EXPECT_FALSE(list->isChecked(0) || list->isChecked(1));

    // Ticking items one by one leaves the box alone; a reload resets a ticked box.
    list->setChecked(0, true);
    list->setChecked(1, true);
    EXPECT_FALSE(box->isChecked());
    // Both items are ticked already, so this click only brings the box into its ticked state,
    // ready for the reload on entering the page again.
    box->click();
    showPage(0);
    showPage(1);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text().toStdString(), "全选");
    EXPECT_FALSE(list->isChecked(0));
}

TEST_F(MainWindowTest, EnteringPageZeroDisablesPayToDeposit)
{
    main = login();
    ASSERT_NE(main, nullptr);
    auto* flag = child<QCheckBox>(main, QStringLiteral("chkPayDepFlag"));
    // Enables and ticks the box by hand to create a state that entering page 0 has to undo. The
    // detour over page 5 is needed because the window already stands on page 0.
    flag->setEnabled(true);
    flag->setChecked(true);
    showPage(5);
    showPage(0);
    EXPECT_FALSE(flag->isChecked());
    EXPECT_FALSE(flag->isEnabled());
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram)
{
    main = login();
    ASSERT_NE(main, nullptr);
    // The zero timer puts the close off until events are processed, so it happens inside
    // ProgramEnds() and not before it. With main as context the call is dropped if the window goes
    // first.
    QTimer::singleShot(0, main, [this] { main->close(); });
    EXPECT_TRUE(ProgramEnds());
}

TEST_F(MainWindowTest, EveryWindowCarriesTheProgramIconInEveryDrawnSize)
{
    // The sizes the build drew from the SVG, read back from the files it wrote.
    QMap<int, QImage> drawn;
    // The size is the part of the file name after the last hyphen, so a name ending in "-16.png"
    // is stored under 16. The map keeps its keys in ascending order.
    for (const QFileInfo& png :
         QDir(QStringLiteral(POTKIT_ICON_DIR)).entryInfoList({QStringLiteral("*.png")}))
        drawn.insert(png.baseName().section(u'-', -1).toInt(), QImage(png.filePath()));
    // Without this check an empty folder would let windows without any icon pass, since both size
    // lists would be empty.
    ASSERT_TRUE(drawn.contains(16) && drawn.contains(256)) << "the build drew no icon from 16 to 256 pixels";

    main = login();
    ASSERT_NE(main, nullptr);
    TfrmNewLedger frmNewLedger(m_dir.filePath(QStringLiteral("new.mdb")));
    TfrmDetail frmDetail;
    TfrmAddPerson frmAddPerson;
    StatisticsWindow statistics(dataModule->connection);
    const QList<QWidget*> windows{frmLogin.get(), main,          &frmNewLedger,
                                  &frmDetail,     &frmAddPerson, &statistics};
    for (QWidget* window : windows) {
        const QIcon icon = window->windowIcon();
        QList<int> sizes;
        for (QSize size : icon.availableSizes())
            sizes << size.width();
        // availableSizes() promises no order, so the widths are sorted to match the ascending keys
        // of the map.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, drawn.keys()) << window->objectName().toStdString();
        // Both images are brought to one pixel format first, because QImage compares unequal when
        // the formats differ even if the picture is the same.
        for (auto size = drawn.cbegin(); size != drawn.cend(); ++size)
            EXPECT_TRUE(
                icon.pixmap(size.key()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                size.value().convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << window->objectName().toStdString() << " at " << size.key();
    }
}

} // namespace
