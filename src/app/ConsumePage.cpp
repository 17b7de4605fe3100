/*
 * Lays out the expense entry box above a tab with the query's name and date filters, and fills
 * both from one member list. setConsumeMembers refills the check-list, both name boxes and
 * consumeMemberIds together, which keeps their indexes matched. A change of chkConsume runs
 * chkConsumeClick, which carries the tick over to the whole list.
 */
#include "ConsumePage.h"

#include "CheckList.h"
#include "Guard.h"
#include "Widgets.h"
#include "members/Members.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TConsumePage::TConsumePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(this);
    auto* entry = new QGroupBox(QStringLiteral("消费登记"), this);
    auto* grid = new QGridLayout(entry);
    chkConsume = MakeSelectAll(QStringLiteral("chkConsume"), entry);
    checkListConsume = new CheckList(QStringLiteral("checkListConsume"), 3, entry);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("选择人员"), entry), 0, 0);
    grid->addWidget(chkConsume, 0, 1);
    // The list takes rows 1 to 4 and columns 0 and 1, beside the date, payer and pay-to-deposit
    // controls.
    grid->addWidget(checkListConsume, 1, 0, 4, 2);
    consumeDatePicker = MakeDatePicker(QStringLiteral("consumeDatePicker"), entry);
    grid->addWidget(MakeRequiredLabel(QStringLiteral("日期"), entry), 1, 2);
    grid->addWidget(consumeDatePicker, 1, 3);
    cbPayer = new QComboBox(entry);
    cbPayer->setObjectName(QStringLiteral("cbPayer"));
    grid->addWidget(MakeLabel(QStringLiteral("支付人"), entry), 2, 2);
    grid->addWidget(cbPayer, 2, 3);
    chkPayDepFlag = new QCheckBox(QStringLiteral("支付转缴费"), entry);
    chkPayDepFlag->setObjectName(QStringLiteral("chkPayDepFlag"));
    // Starts in the same state that resetPayDepFlag restores.
    chkPayDepFlag->setEnabled(false);
    grid->addWidget(chkPayDepFlag, 3, 3);
    // Column 0 alone stretches, so spare width goes to the check-list and not to the date and
    // payer controls.
    grid->setColumnStretch(0, 1);
    layout->addWidget(entry, 1);

    auto* queryTabs = new QTabWidget(this);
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

    ConnectGuarded(chkConsume, &QCheckBox::toggled, this, [this] { chkConsumeClick(); });
}

void TConsumePage::setConsumeMembers(const QVector<MemberItem>& members)
{
    // Index 0 of cbPayer is the empty item, so a payer at index 3 has the id consumeMemberIds[2].
    // If chkConsume was ticked, the refill unticks it, which runs chkConsumeClick and sets its
    // caption back as well.
    FillPickList(members, consumeMemberIds, checkListConsume, {cbCName, cbPayer}, chkConsume);
}

void TConsumePage::setDefaultDates(const QDate& today)
{
    // The query range starts 30 days before today: on 31 March it runs from 1 March to 31 March.
    SetPickerDates({{consumeDatePicker, today}, {datePicker, today.addDays(-30)}, {datePicker2, today}});
}

void TConsumePage::resetPayDepFlag()
{
    chkPayDepFlag->setChecked(false);
    chkPayDepFlag->setEnabled(false);
}

void TConsumePage::chkConsumeClick()
{
    ApplySelectAll(chkConsume, checkListConsume);
}
