// The program's start as the keeper sees it, for the start-up benchmark: the application, the data module
// on the ledger named by POTKIT_BENCH_LEDGER, the login window, the login with the password in
// POTKIT_BENCH_ADMIN_PASSWORD, and the main window up to its first paint. The login's own time (deriving
// the key from the password included) goes first, on a line of its own: "login NANOSECONDS".
#include "FirstPaint.h"
#include "app/frame/Application.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "store/Settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    NameApplication();
    TDataModule1 dataModule(qEnvironmentVariable("POTKIT_BENCH_LEDGER"), ExplicitDatabasePassword());
    DataModule1 = &dataModule;
    TfrmLogin frmLogin;
    frmLogin.show();
    QTimer::singleShot(0, [&] {
        frmLogin.findChild<QLineEdit*>(QStringLiteral("edPwd"))
            ->setText(qEnvironmentVariable("POTKIT_BENCH_ADMIN_PASSWORD"));
        const auto start = std::chrono::steady_clock::now();
        frmLogin.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        if (!frmLogin.mainWindow())
            std::_Exit(1);
        std::printf("login %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
        new FirstPaint(frmLogin.mainWindow());
    });
    return QApplication::exec();
}
