// The pages whose contents come with later features: only the frame's own controls stand on them yet.
#include "uMain.h"

#include "CheckList.h"
#include "Fonts.h"
#include "Guard.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

// Built like the deposit page, with entry above and query below in equal halves, but the entry
// half also has the payer and a check box under the date. The builder only creates, places and
// connects controls; it loads no data.
void TfrmMain::buildConsumePage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* entry = new QGroupBox(QStringLiteral("消费登记"), page);
    auto* grid = new QGridLayout(entry);
    chkConsume = MakeSelectAll(QStringLiteral("chkConsume"), entry);
    checkListConsume = new CheckList(QStringLiteral("checkListConsume"), 3, entry);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("选择人员"), entry), 0, 0);
    grid->addWidget(chkConsume, 0, 1);
    // The list covers rows 1 to 4 of columns 0 and 1. Date, payer and check box use rows 1 to 3
    // beside it, so a further field fits in row 4 without moving the list.
    grid->addWidget(checkListConsume, 1, 0, 4, 2);
    consumeDatePicker = MakeDatePicker(QStringLiteral("consumeDatePicker"), entry);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("日期"), entry), 1, 2);
    grid->addWidget(consumeDatePicker, 1, 3);
    // Created without entries, so nothing can be chosen here until it is filled.
    cbPayer = new QComboBox(entry);
    cbPayer->setObjectName(QStringLiteral("cbPayer"));
    grid->addWidget(MakeLabel(QStringLiteral("支付人"), entry), 2, 2);
    grid->addWidget(cbPayer, 2, 3);
    chkPayDepFlag = new QCheckBox(QStringLiteral("支付转缴费"), entry);
    chkPayDepFlag->setObjectName(QStringLiteral("chkPayDepFlag"));
    // Starts disabled, so the user cannot tick it until other code enables it.
    chkPayDepFlag->setEnabled(false);
    grid->addWidget(chkPayDepFlag, 3, 3);
    grid->setColumnStretch(0, 1);
    layout->addWidget(entry, 1);

    auto* queryTabs = new QTabWidget(page);
    auto* queryTab = new QWidget(queryTabs);
    auto* filters = new QHBoxLayout(queryTab);
    cbCName = MakeNameCombo(QStringLiteral("cbCName"), queryTab);
    datePicker = MakeDatePicker(QStringLiteral("datePicker"), queryTab);
    datePicker2 = MakeDatePicker(QStringLiteral("datePicker2"), queryTab);
    filters->addWidget(MakeLabel(QStringLiteral("姓名"), queryTab));
    filters->addWidget(cbCName);
    filters->addWidget(MakeLabel(QStringLiteral("日期"), queryTab));
    filters->addWidget(datePicker);
    filters->addWidget(MakeLabel(QStringLiteral("至"), queryTab));
    filters->addWidget(datePicker2);
    filters->addStretch();
    queryTabs->addTab(queryTab, QStringLiteral("消费查询"));
    layout->addWidget(queryTabs, 1);

    // By now both the box and its list exist, so the handler never runs on a half-built page.
    ConnectGuarded(chkConsume, &QCheckBox::toggled, this, [this] { chkConsumeClick(); });
}

void TfrmMain::buildQueryPage(QWidget*) {}

// Lays out two columns of equal width. The left one holds three boxes with a title only; the right
// one holds a titled box, then the statement and arrears boxes, each with its own select-all box
// and list.
void TfrmMain::buildOtherPage(QWidget* page)
{
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // Each box gets stretch 1, so the three share the column's height evenly.
    for (const QString& title :
         {QStringLiteral("修改登录密码"), QStringLiteral("数据管理"), QStringLiteral("消费事由")})
        left->addWidget(new QGroupBox(title, page), 1);
    // The right column's stretches are 1, 2 and 2, so this box is given about half the share of
    // each list box below it.
    right->addWidget(new QGroupBox(QStringLiteral("邮箱账户配置"), page), 1);

    auto* statements = new QGroupBox(QStringLiteral("账单发送"), page);
    auto* statementGrid = new QGridLayout(statements);
    chkAccount = MakeSelectAll(QStringLiteral("chkAccount"), statements);
    checkListAcnt = new CheckList(QStringLiteral("checkListAcnt"), 3, statements);
    DateTimePicker1 = MakeDatePicker(QStringLiteral("DateTimePicker1"), statements);
    DateTimePicker2 = MakeDatePicker(QStringLiteral("DateTimePicker2"), statements);
    statementGrid->addWidget(chkAccount, 0, 0);
    statementGrid->addWidget(DateTimePicker1, 0, 1);
    statementGrid->addWidget(MakeLabel(QStringLiteral("至"), statements), 0, 2);
    statementGrid->addWidget(DateTimePicker2, 0, 3);
    // The list spans all four columns, under the row made of the select-all box, the first date,
    // the label and the second date.
    statementGrid->addWidget(checkListAcnt, 1, 0, 1, 4);
    right->addWidget(statements, 2);

    auto* arrears = new QGroupBox(QStringLiteral("欠费通知"), page);
    auto* arrearsLayout = new QVBoxLayout(arrears);
    chkQianFei = MakeSelectAll(QStringLiteral("chkQianFei"), arrears);
    checkList3 = new CheckList(QStringLiteral("checkList3"), 1, arrears);
    arrearsLayout->addWidget(chkQianFei);
    arrearsLayout->addWidget(checkList3);
    right->addWidget(arrears, 2);

    // Each select-all box has its own handler, so ticking one list's box does not run the other's.
    ConnectGuarded(chkAccount, &QCheckBox::toggled, this, [this] { chkAccountClick(); });
    ConnectGuarded(chkQianFei, &QCheckBox::toggled, this, [this] { chkQianFeiClick(); });
}

// The title is fixed text, while the version label is created empty and kept in a member so that
// its text can be set later.
void TfrmMain::buildAboutPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Potkit记账工具"), page);
    title->setFont(SongFont(24, true));
    title->setAlignment(Qt::AlignCenter);
    labelVersion = new QLabel(page);
    labelVersion->setObjectName(QStringLiteral("labelVersion"));
    labelVersion->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(labelVersion);
    layout->addStretch(2);
}
