#include "Settings.h"

#include <QSettings>

namespace {
const QString kKey = QStringLiteral("database/password");
}

QString DatabasePassword()
{
    return QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit"))
        .value(kKey, QStringLiteral("kitty_pool_book"))
        .toString();
}
