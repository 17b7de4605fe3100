/*
 * Keeps the windows painting while work runs on another thread. WaitPainted polls a done test
 * under the busy pointer; RunWithProgress starts the work itself, polls percent for the bar and
 * passes Cancel on through an atomic flag. RekeyWithProgress builds on the latter, taking its
 * percentage from file sizes.
 */
#include "app/controls/Background.h"

#include "app/controls/Dialogs.h"
#include "store/Connection.h"
#include "store/LedgerCopy.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kPaintEveryMs = 20;

} // namespace

void WaitPainted(const std::function<bool()>& done)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kPaintEveryMs);
        // processEvents returns at once when nothing is pending, so without the sleep this loop
        // would keep a processor busy.
        QThread::msleep(kPaintEveryMs);
    }
    QApplication::restoreOverrideCursor();
}

void RunWithProgress(const QString& labelText, const std::function<int()>& percent,
                     const std::function<void(const std::atomic<bool>& cancelled)>& work)
{
    std::atomic<bool> cancelled{false};
    // Without a dialog the work still runs, but nothing can set the cancel flag.
    const std::unique_ptr<Progress> progress = Dialogs::progress(labelText, 100);
    if (progress)
        progress->setCancelHandler([&] { cancelled = true; });
    if (progress) {
        progress->setValue(0);
        cancelled = progress->wasCanceled();
    }
    auto result = std::async(std::launch::async, [&] { work(cancelled); });
    // The dialog is modal: the keeper can only watch or press Cancel; each step lets the windows repaint.
    while (result.wait_for(std::chrono::milliseconds(kPaintEveryMs * 2)) != std::future_status::ready) {
        if (!progress)
            continue;
        progress->setValue(std::clamp(percent(), 0, 100));
        if (progress->wasCanceled())
            cancelled = true;
    }
    // Rethrows here what the work threw, so the bar reaches 100 only if the work returned
    // normally.
    result.get();
    if (progress)
        progress->setValue(100);
}

void RekeyWithProgress(Connection& connection, const QString& labelText,
                       const std::function<void(const std::function<bool()>& cancelled)>& rekey)
{
    const QString file = connection.fileName();
    // A missing or empty file has size 0; the minimum of 1 avoids a division by zero. A copy of 30
    // MB against a file of 40 MB shows 75.
    const qint64 size = std::max<qint64>(QFileInfo(file).size(), 1);
    RunWithProgress(
        labelText, [&] { return static_cast<int>(QFileInfo(RekeyingName(file)).size() * 100 / size); },
        [&](const std::atomic<bool>& cancelled) { rekey([&] { return cancelled.load(); }); });
}
