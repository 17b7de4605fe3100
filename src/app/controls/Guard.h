#pragma once

#include "app/controls/Dialogs.h"

#include <QObject>
#include <exception>
#include <utility>

// The boundary for errors no handler caught: the operation ends and the default error box shows the
// error's message text. Every handler runs behind it, so nothing is thrown into Qt's event loop.
template <typename Fn> void RunGuarded(Fn&& fn)
{
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& e) {
        Dialogs::showException(QString::fromUtf8(e.what()));
    }
}

// Connects a signal to a handler that runs behind the boundary.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, QObject* context, Fn fn)
{
    return QObject::connect(sender, signal, context, [fn](auto&&...) { RunGuarded(fn); });
}
