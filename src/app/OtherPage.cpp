/*
 * Lays out two equally wide columns of group boxes and connects the statement and arrears lists to
 * their select-all boxes. The constructor leaves the lists empty; setMailMembers fills the
 * statement list together with mailMemberIds, and setDefaultDates sets the statement period.
 */
#include "OtherPage.h"

#include "CheckList.h"
#include "Guard.h"
#include "Widgets.h"
#include "members/Members.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TOtherPage::TOtherPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    for (const QString& title :
         {QStringLiteral("修改登录密码"), QStringLiteral("数据管理"), QStringLiteral("消费事由")})
        left->addWidget(new QGroupBox(title, this), 1);
    // The right column's boxes have the weights 1, 2 and 2, so this one gets about a fifth of the
    // height and the two lists share the rest.
    right->addWidget(new QGroupBox(QStringLiteral("邮箱账户配置"), this), 1);

    auto* statements = new QGroupBox(QStringLiteral("账单发送"), this);
    auto* statementGrid = new QGridLayout(statements);
    chkAccount = MakeSelectAll(QStringLiteral("chkAccount"), statements);
    checkListAcnt = new CheckList(QStringLiteral("checkListAcnt"), 3, statements);
    DateTimePicker1 = MakeDatePicker(QStringLiteral("DateTimePicker1"), statements);
    DateTimePicker2 = MakeDatePicker(QStringLiteral("DateTimePicker2"), statements);
    statementGrid->addWidget(chkAccount, 0, 0);
    statementGrid->addWidget(DateTimePicker1, 0, 1);
    statementGrid->addWidget(MakeLabel(QStringLiteral("至"), statements), 0, 2);
    statementGrid->addWidget(DateTimePicker2, 0, 3);
    // Spans the four columns used by the select-all box and the date range above it.
    statementGrid->addWidget(checkListAcnt, 1, 0, 1, 4);
    right->addWidget(statements, 2);

    auto* arrears = new QGroupBox(QStringLiteral("欠费通知"), this);
    auto* arrearsLayout = new QVBoxLayout(arrears);
    chkQianFei = MakeSelectAll(QStringLiteral("chkQianFei"), arrears);
    // With a single column, CheckList sets no wrapping and no grid size, so the items form a plain
    // vertical list.
    checkList3 = new CheckList(QStringLiteral("checkList3"), 1, arrears);
    arrearsLayout->addWidget(chkQianFei);
    arrearsLayout->addWidget(checkList3);
    right->addWidget(arrears, 2);

    // toggled also fires when code changes the box, so the unticking at the end of FillPickList
    // reaches the handler too.
    ConnectGuarded(chkAccount, &QCheckBox::toggled, this, [this] { chkAccountClick(); });
    ConnectGuarded(chkQianFei, &QCheckBox::toggled, this, [this] { chkQianFeiClick(); });
}

void TOtherPage::setMailMembers(const QVector<MemberItem>& members)
{
    // No name boxes go with this list, hence the empty set of combos. An item added to or removed
    // from checkListAcnt alone would shift the ids against the names.
    FillPickList(members, mailMemberIds, checkListAcnt, {}, chkAccount);
}

void TOtherPage::setDefaultDates(const QDate& today)
{
    // The period runs from 30 days before today up to today.
    SetPickerDates({{DateTimePicker1, today.addDays(-30)}, {DateTimePicker2, today}});
}

void TOtherPage::chkAccountClick()
{
    ApplySelectAll(chkAccount, checkListAcnt);
}

void TOtherPage::chkQianFeiClick()
{
    ApplySelectAll(chkQianFei, checkList3);
}
