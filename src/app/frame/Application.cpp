#include "app/frame/Application.h"

#include "app/controls/Dialogs.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "store/Settings.h"

#include <QDir>
#include <QIcon>
#include <QMetaObject>
#include <QSet>

#include <exception>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// A core file of the program would hold the mail password it keeps while it runs. Not dumpable also keeps
// the user's other processes from attaching to it or reading its memory.
void DisableCoreDumps()
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// Started from the desktop entry, the program keeps its ledger, help document and exports in a folder of
// this user alone, whatever folder the desktop starts it in.
void EnterUserDataFolder()
{
    const QString folder = UserDataFolder();
    MakePrivateFolder(folder);
    if (!QDir::setCurrent(folder))
        throw std::runtime_error(
            QStringLiteral("The folder %1 cannot be entered.").arg(folder).toStdString());
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorOnce(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorOnce(QStringLiteral("未知错误."));
    }
    return false;
}

void ShowErrorOnce(const QString& message)
{
    static QSet<QString> shown;
    if (shown.contains(message))
        return;
    shown.insert(message);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [message] { Dialogs::showException(message); }, Qt::QueuedConnection);
}

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Potkit"));
    QApplication::setOrganizationName(QStringLiteral("Potkit"));
    QApplication::setApplicationDisplayName(QStringLiteral("Potkit"));
    QApplication::setDesktopFileName(QStringLiteral(POTKIT_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
}

int RunPotkit(int argc, char** argv)
{
    DisableCoreDumps();
    Application app(argc, argv);
    NameApplication();
    if (QCoreApplication::arguments().contains(QStringLiteral("--user-data"))) {
        try {
            EnterUserDataFolder();
        } catch (const std::exception& e) {
            Dialogs::showException(QString::fromUtf8(e.what()));
            return 1;
        }
    }

    TDataModule1 dataModule(QString::fromUtf16(kDatabaseFileName), ExplicitDatabasePassword());
    DataModule1 = &dataModule;
    TfrmLogin frmLogin;
    frmLogin.show();
    const int result = QApplication::exec();
    // The main window's queries go before the connection they run on.
    delete frmLogin.mainWindow();
    DataModule1 = nullptr;
    return result;
}
