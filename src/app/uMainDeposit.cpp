// The deposit page: entry above, the deposit query below.
#include "uMain.h"

#include "CheckList.h"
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

// Splits the page into two halves of equal stretch, entry above and query below, and keeps in
// members the controls that are needed after building. Each widget gets a parent, so Qt deletes it
// together with the page.
void TfrmMain::buildDepositPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* entry = new QGroupBox(QStringLiteral("缴费登记"), page);
    auto* grid = new QGridLayout(entry);
    chkDeposit = MakeSelectAll(QStringLiteral("chkDeposit"), entry);
    checkListDeposit = new CheckList(QStringLiteral("checkListDeposit"), 3, entry);
    depositDatePicker = MakeDatePicker(QStringLiteral("depositDatePicker"), entry);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("选择人员"), entry), 0, 0);
    grid->addWidget(chkDeposit, 0, 1);
    // The list covers rows 1 to 3 of columns 0 and 1, so the date label and picker in columns 2
    // and 3 stand beside its first row.
    grid->addWidget(checkListDeposit, 1, 0, 3, 2);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("日期"), entry), 1, 2);
    grid->addWidget(depositDatePicker, 1, 3);
    // Only column 0 has a stretch, so extra width goes to the list.
    grid->setColumnStretch(0, 1);
    layout->addWidget(entry, 1);

    auto* queryTabs = new QTabWidget(page);
    auto* queryTab = new QWidget(queryTabs);
    auto* filters = new QHBoxLayout(queryTab);
    cbPName = MakeNameCombo(QStringLiteral("cbPName"), queryTab);
    dtPicker = MakeDatePicker(QStringLiteral("dtPicker"), queryTab);
    dtPicker2 = MakeDatePicker(QStringLiteral("dtPicker2"), queryTab);
    filters->addWidget(MakeLabel(QStringLiteral("姓名"), queryTab));
    filters->addWidget(cbPName);
    filters->addWidget(MakeLabel(QStringLiteral("日期"), queryTab));
    filters->addWidget(dtPicker);
    filters->addWidget(MakeLabel(QStringLiteral("至"), queryTab));
    filters->addWidget(dtPicker2);
    filters->addStretch();
    queryTabs->addTab(queryTab, QStringLiteral("缴费查询"));
    layout->addWidget(queryTabs, 1);

    // Connected last, so no toggle reaches the handler before the controls exist.
    ConnectGuarded(chkDeposit, &QCheckBox::toggled, this, [this] { chkDepositClick(); });
}
