#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The first-start dialog "新建账本": names the file it will make and takes the first admin password twice.
// OK makes the ledger and closes the dialog with Accepted; Cancel makes nothing.
class TfrmNewLedger : public QDialog {
    Q_OBJECT
public:
    // fileName: the ledger file to make, which must not exist.
    explicit TfrmNewLedger(const QString& fileName, QWidget* parent = nullptr);

    void btnNewOkClick();
    // The admin password the file was made with, once OK has made it.
    const QString& password() const { return m_password; }

private:
    QString m_fileName;
    QString m_password;
    QLabel* labelNewPath;
    QLineEdit* edNewPwd;
    QLineEdit* edNewPwd2;
    QPushButton* btnNewOk;
    QPushButton* btnNewCancel;
};
