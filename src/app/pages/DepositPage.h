#pragma once

#include "app/pages/BookingPage.h"

#include <QStringList>
#include <QVector>

class CheckList;
class DBGrid;
class Query;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct MemberItem;

// The deposit page "缴费登记" (TabSheet1): the entry above, the deposit query below. Widget members carry
// the names of their controls, which are also their object names.
class TDepositPage : public TBookingPage {
    Q_OBJECT
public:
    explicit TDepositPage(QWidget* parent = nullptr);

    void setDepositMembers(const QVector<MemberItem>& members);

    void chkDepositClick();
    void edMountKeyPress(QChar& key);
    void btnSaveMoneyClick();
    void btnQueryClick();

    // Member ids parallel to checkListDeposit (entry i belongs to item i).
    QStringList depositMemberIds;

protected:
    void build() override;
    void applyDefaultDates(const QDate& today) override;

private:
    CheckList* checkListDeposit = nullptr;
    QCheckBox* chkDeposit = nullptr;
    QComboBox* cbPName = nullptr;
    QDateEdit* depositDatePicker = nullptr;
    QDateEdit* dtPicker = nullptr;
    QDateEdit* dtPicker2 = nullptr;
    QLineEdit* edMount = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QPushButton* btnSaveMoney = nullptr;
    QPlainTextEdit* Memo_Deposit = nullptr;
    QPushButton* btnQuery = nullptr;
    Query* queryDeposit = nullptr;
    DBGrid* DBGrid2 = nullptr;
};
