#include "app/pages/BookingPage.h"

#include "app/controls/Dialogs.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmDetail.h"
#include "store/Connection.h"

#include <QPushButton>
#include <QTableWidget>

bool TBookingPage::confirmDetail(const DetailConfirmation& detail)
{
    TfrmDetail frmDetail(this);
    frmDetail.setWindowTitle(detail.caption);
    frmDetail.StringGrid1->setRowCount(static_cast<int>(detail.names.size()) + 1);
    frmDetail.SetDetailRowHeights();
    frmDetail.FillDetailGrid(detail.names, detail.amountText);
    frmDetail.btnOk->setText(detail.okText);
    frmDetail.btnCancel->setText(detail.cancelText);
    return Dialogs::execModal(frmDetail) == QDialog::Accepted;
}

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
