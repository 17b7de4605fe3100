#pragma once

#include "app/pages/BookingPage.h"

#include <QStringList>
#include <QVector>

#include <optional>

class CheckList;
class DBGrid;
class Query;
class QCheckBox;
class QColor;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct MemberItem;

// The consumption page "消费登记" (TabSheet2): the expense entry above, the expense query with its
// reversal below. Widget members carry the names of their controls, which are also their object names.
class TConsumePage : public TBookingPage {
    Q_OBJECT
public:
    explicit TConsumePage(QWidget* parent = nullptr);

    void setConsumeMembers(const QVector<MemberItem>& members);
    // Entering the page unticks and disables pay-to-deposit, whatever payer was chosen before.
    void resetPayDepFlag();
    // Offers the stored reasons in cbReason, whose text starts empty.
    void LoadReasonCombo();

    void chkConsumeClick();
    void edMount1KeyPress(QChar& key);
    void cbPayerChange();
    void btnConsumeClick();
    void btnQueryConsumeClick();
    void queryConsumeAfterScroll();
    void btnFlushClick();
    // The text colour of a row of the expense grid, by its reversal flag.
    std::optional<QColor> DBGrid3DrawColumnCell(int row) const;

    // Member ids parallel to checkListConsume (entry i belongs to item i, and to item i+1 of cbPayer).
    QStringList consumeMemberIds;

protected:
    void build() override;
    void applyDefaultDates(const QDate& today) override;

private:
    CheckList* checkListConsume = nullptr;
    QCheckBox* chkConsume = nullptr;
    QLineEdit* edMount1 = nullptr;
    QDateEdit* consumeDatePicker = nullptr;
    QComboBox* cbPayer = nullptr;
    QCheckBox* chkPayDepFlag = nullptr;
    QLineEdit* edVoucher = nullptr;
    QComboBox* cbReason = nullptr;
    QPlainTextEdit* consumeMemo = nullptr;
    QPushButton* btnConsume = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* cbCName = nullptr;
    QDateEdit* datePicker = nullptr;
    QDateEdit* datePicker2 = nullptr;
    QPushButton* btnQueryConsume = nullptr;
    QPushButton* btnFlush = nullptr;
    Query* queryConsume = nullptr;
    DBGrid* DBGrid3 = nullptr;
};
