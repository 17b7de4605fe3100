/*
 * Names the application, sets up the data module, shows the login and runs the event loop until it
 * ends.
 */
#include "Application.h"

#include "store/Settings.h"
#include "uDM.h"
#include "uLogin.h"
#include "uMain.h"

#include <QApplication>

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Potkit"));
    QApplication::setOrganizationName(QStringLiteral("Potkit"));
    QApplication::setApplicationDisplayName(QStringLiteral("Potkit"));
}

int RunPotkit(int argc, char** argv)
{
    QApplication app(argc, argv);
    NameApplication();

    TDataModule1 dataModule(QString::fromUtf16(kDatabaseFileName), DatabasePassword());
    // The global points at a local of this function, so it is usable only from here until it is
    // reset after the event loop.
    DataModule1 = &dataModule;
    TfrmLogin frmLogin;
    frmLogin.show();
    const int result = QApplication::exec();
    // The main window's queries go before the connection they run on.
    delete frmLogin.mainWindow();
    DataModule1 = nullptr;
    return result;
}
