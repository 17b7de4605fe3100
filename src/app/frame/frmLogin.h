#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;
class TDataModule1;
class TfrmMain;

// The login window: the first window of the run; closing it or cancelling ends the program.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    void btnLoginClick();
    void BitBtn1Click();
    TfrmMain* mainWindow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Makes the ledger file that is missing through the first-start dialog and fills in its admin login;
    // false when the keeper cancelled.
    bool createLedger();
    // Makes the main window's controls, which need no data, ahead of the login.
    void prepareMainWindow();
    // After a login on a file keyed the way of earlier versions: asks whether to lock it now.
    void offerToLock(const QString& password);

    QLineEdit* m_edLoginId;
    QLineEdit* m_edPwd;
    QPointer<TfrmMain> m_main;
    // The main window made ahead and not shown yet, and the data module it was made on.
    std::unique_ptr<TfrmMain> m_prepared;
    const TDataModule1* m_preparedFor = nullptr;
};
