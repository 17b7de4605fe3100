#include "Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace {

QSettings UserSettings()
{
    return QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit"));
}

} // namespace

QString DatabasePassword()
{
    return UserSettings()
        .value(QStringLiteral("database/password"), QStringLiteral("kitty_pool_book"))
        .toString();
}

QString SettingsFolder()
{
    return QFileInfo(UserSettings().fileName()).absolutePath();
}

QString MailCaCertificatesFile()
{
    return UserSettings().value(QStringLiteral("mail/caCertificates")).toString();
}

bool MailAllowPlainLogin()
{
    return UserSettings()
               .value(QStringLiteral("mail/allowPlainLogin"))
               .toString()
               .trimmed()
               .compare(u"true", Qt::CaseInsensitive) == 0;
}
