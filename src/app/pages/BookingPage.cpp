/*
 * Holds the steps the booking pages share: making the member pick, confirming the detail, and
 * writing in one transaction.
 */
#include "app/pages/BookingPage.h"

#include "app/controls/CheckList.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmDetail.h"
#include "store/Connection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>

// Sets the caller's two pointers through the references. The returned layout has no parent yet, so
// the caller must add it to its own.
QGridLayout* TBookingPage::makeMemberPick(const QString& selectAllName, QCheckBox*& selectAll,
                                          const QString& listName, CheckList*& list, QWidget* parent)
{
    auto* members = new QGridLayout;
    selectAll = MakeSelectAll(selectAllName, parent);
    list = new CheckList(listName, 3, parent);
    members->addWidget(MakeRequiredLabel(QStringLiteral("选择人员"), parent), 0, 0);
    members->addWidget(selectAll, 0, 1, Qt::AlignRight);
    members->addWidget(list, 1, 0, 1, 2);
    return members;
}

bool TBookingPage::confirmDetail(const DetailConfirmation& detail)
{
    TfrmDetail frmDetail(this);
    frmDetail.setWindowTitle(detail.caption);
    // Three names give four rows. The count is set first because the height and fill steps work on
    // the rows that exist.
    frmDetail.StringGrid1->setRowCount(static_cast<int>(detail.names.size()) + 1);
    frmDetail.SetDetailRowHeights();
    frmDetail.FillDetailGrid(detail.names, detail.amountText);
    frmDetail.btnOk->setText(detail.okText);
    frmDetail.btnCancel->setText(detail.cancelText);
    return Dialogs::execModal(frmDetail) == QDialog::Accepted;
}

// The booking reports failure by throwing. The exception skips the commit, and the transaction
// object is destroyed before the error dialog opens, so it is not held while the user reads.
bool TBookingPage::book(const std::function<void(Connection&)>& booking, const QString& failedText)
{
    Connection& connection = DataModule1->connection;
    try {
        Transaction transaction(connection);
        booking(connection);
        transaction.commit();
    } catch (const std::exception& e) {
        Dialogs::error(failedText + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
