#pragma once

#include "app/pages/BookingPage.h"

#include <optional>

struct MemberStatement;

class DBGrid;
class Query;
class QColor;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The member page "人员维护" (TabSheet3): search and maintenance above, the member grid, the member's
// statement below. Widget members carry the names of their controls, which are also their object names.
class TMemberPage : public TBookingPage {
    Q_OBJECT
public:
    explicit TMemberPage(QWidget* parent = nullptr);

    void QueryMembers();
    void btnQueryPersonClick();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSuspendClick();
    void queryPersonAfterScroll();
    void ShowMemberStatement();
    void dpConsume1Change();
    void dpConsume2Change();
    void btnExportExcelClick();
    // Writes the member's statement for first..last into a file named baseName in a folder the user
    // chooses, and tells the user how it went.
    void ExportMemberStatement(const QString& title, const QString& baseName, qint64 memberId,
                               const QDate& first, const QDate& last);
    // The current member's statement over the panel's range: in the print preview, or as a PDF file in a
    // folder the user chooses, named like the spreadsheet.
    void btnPrintStatementClick();
    void btnPdfStatementClick();
    // The text colour of a row of the member's share grid, by its reversal flag.
    std::optional<QColor> DBGrid4DrawColumnCell(int row) const;

protected:
    void build() override;
    void applyDefaultDates(const QDate& today) override;

private:
    // The current member's statement over the panel's range; none without a current member.
    std::optional<MemberStatement> currentStatement() const;

    QLineEdit* edName = nullptr;
    QLineEdit* edMail = nullptr;
    QPushButton* btnSuspend = nullptr;
    Query* queryPerson = nullptr;
    DBGrid* DBGrid1 = nullptr;
    QDateEdit* dpConsume1 = nullptr;
    QDateEdit* dpConsume2 = nullptr;
    Query* queryPConsume = nullptr;
    Query* queryPDeposit = nullptr;
    DBGrid* DBGrid4 = nullptr;
    DBGrid* DBGrid5 = nullptr;
    QLabel* labelConsumeTotal = nullptr;
    QLabel* labelDepositTotal = nullptr;
};
