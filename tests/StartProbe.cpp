// Loaded into the installed program (LD_PRELOAD), this watches its windows from inside as a keeper sees
// them: it presses the login's OK once and, when the first-start dialog is up, prints one line about it
// and ends the program. A message box instead ends the program with the box's text and status 1.

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void Report(const QString& line, int status)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    _exit(status);
}

// The first-start dialog as "caption|path shown|working directory|icon sizes", then the names the desktop
// matches the windows to their menu entry by: the entry's id (Wayland) and the window class (X11, the
// application's name).
QString Describe(QWidget* dialog)
{
    const auto* path = dialog->findChild<QLabel*>(QStringLiteral("labelNewPath"));
    QList<QSize> sizes = dialog->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QStringList widths;
    for (QSize size : std::as_const(sizes))
        widths << QString::number(size.width());
    return QStringList{dialog->windowTitle(),
                       path ? path->text() : QStringLiteral("(no labelNewPath)"),
                       QDir::currentPath(),
                       widths.join(u' '),
                       QGuiApplication::desktopFileName(),
                       QCoreApplication::applicationName()}
        .join(u'|');
}

void Watch()
{
    bool pressed = false;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [pressed]() mutable {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (const auto* box = qobject_cast<QMessageBox*>(window))
                Report(QStringLiteral("box: ") + box->text(), 1);
            if (window->objectName() == u"frmNewLedger")
                Report(Describe(window), 0);
            if (window->objectName() == u"frmLogin" && !pressed) {
                pressed = true;
                // Pressed from the event loop, as a click is: the dialog it opens runs a loop of its own.
                auto* ok = window->findChild<QPushButton*>(QStringLiteral("btnLogin"));
                QTimer::singleShot(0, ok, [ok] { ok->click(); });
            }
        }
    });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)
