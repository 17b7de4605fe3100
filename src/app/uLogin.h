#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class TfrmMain;

// The login window: the first window of the run; closing it or cancelling ends the program.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    void btnLoginClick();
    void BitBtn1Click();
    TfrmMain* mainWindow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLineEdit* m_edLoginId;
    QLineEdit* m_edPwd;
    QPointer<TfrmMain> m_main;
};
