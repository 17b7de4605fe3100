#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class CheckList;
class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
struct MemberItem;

// The consumption page "消费登记" (TabSheet2): the expense entry above, the expense query below. Widget
// members carry the names of their controls, which are also their object names.
class TConsumePage : public QWidget {
    Q_OBJECT
public:
    explicit TConsumePage(QWidget* parent = nullptr);

    void setConsumeMembers(const QVector<MemberItem>& members);
    void setDefaultDates(const QDate& today);
    // Entering the page unticks and disables pay-to-deposit, whatever payer was chosen before.
    void resetPayDepFlag();

    void chkConsumeClick();

    // Member ids parallel to checkListConsume (entry i belongs to item i, and to item i+1 of cbPayer).
    QStringList consumeMemberIds;

private:
    CheckList* checkListConsume = nullptr;
    QCheckBox* chkConsume = nullptr;
    QComboBox* cbCName = nullptr;
    QComboBox* cbPayer = nullptr;
    QCheckBox* chkPayDepFlag = nullptr;
    QDateEdit* consumeDatePicker = nullptr;
    QDateEdit* datePicker = nullptr;
    QDateEdit* datePicker2 = nullptr;
};
