#include "Application.h"

#include "store/Settings.h"
#include "uDM.h"
#include "uLogin.h"

#include <QApplication>

int RunPotkit(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Potkit"));
    QApplication::setOrganizationName(QStringLiteral("Potkit"));
    QApplication::setApplicationDisplayName(QStringLiteral("Potkit"));

    TDataModule1 dataModule(QString::fromUtf16(kDatabaseFileName), DatabasePassword());
    DataModule1 = &dataModule;
    TfrmLogin frmLogin;
    frmLogin.show();
    const int result = QApplication::exec();
    DataModule1 = nullptr;
    return result;
}
