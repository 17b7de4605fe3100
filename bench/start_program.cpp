// The program's start as the keeper sees it, for the start-up benchmark: the application, the data module
// on the ledger named by POTKIT_BENCH_LEDGER, the login window, the login with the password in
// POTKIT_BENCH_ADMIN_PASSWORD, and the main window up to its first paint.
#include "FirstPaint.h"
#include "app/frame/Application.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "store/Settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    NameApplication();
    TDataModule1 dataModule(qEnvironmentVariable("POTKIT_BENCH_LEDGER"), DatabasePassword());
    DataModule1 = &dataModule;
    TfrmLogin frmLogin;
    frmLogin.show();
    QTimer::singleShot(0, [&] {
        frmLogin.findChild<QLineEdit*>(QStringLiteral("edPwd"))
            ->setText(qEnvironmentVariable("POTKIT_BENCH_ADMIN_PASSWORD"));
        frmLogin.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        if (!frmLogin.mainWindow())
            std::_Exit(1);
        new FirstPaint(frmLogin.mainWindow());
    });
    return QApplication::exec();
}
