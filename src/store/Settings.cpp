#include "Settings.h"

#include "Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the access of other users away from a folder of this user; false (errno set) when that fails. A
// folder of another user, or none at all, is left alone.
bool CloseToOthers(const QByteArray& folder)
{
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) == 0)
        return true;
    return ::chmod(folder.constData(), st.st_mode & 0700) == 0;
}

QString SettingsFileFolder(const QSettings& settings)
{
    return QFileInfo(settings.fileName()).absolutePath();
}

// A settings folder left open to other users (made under an open umask) would let another account put a
// settings file of its own there, one that names its own mail certificate authority, say; it is closed
// whenever a setting is read. Reading goes on when that fails: the settings are still the user's to read.
QVariant UserSetting(const QString& key, const QVariant& fallback = {})
{
    const QSettings settings(QStringLiteral("Potkit"), QStringLiteral("Potkit"));
    CloseToOthers(QFile::encodeName(SettingsFileFolder(settings)));
    return settings.value(key, fallback);
}

[[noreturn]] void FolderFailure(const QString& folder)
{
    throw std::runtime_error(QStringLiteral("The folder %1 cannot be made private: %2")
                                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

} // namespace

std::optional<QString> ExplicitDatabasePassword()
{
    const QVariant value = UserSetting(QStringLiteral("database/password"));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

QString EarlierDefaultDatabasePassword()
{
    return QStringLiteral("kitty_pool_book");
}

Keying NewFileKeying(const QString& adminPassword)
{
    if (const std::optional<QString> setting = ExplicitDatabasePassword())
        return CurrentKeying(*setting, KeySource::DatabasePassword);
    return CurrentKeying(adminPassword, KeySource::AdminPassword);
}

QString SettingsFolder()
{
    return SettingsFileFolder(QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit")));
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Potkit");
}

QString ExportStartFolder(const QString& otherwise)
{
    return QDir::current() == QDir(UserDataFolder()) ? QDir::currentPath() : otherwise;
}

void MakePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir().absoluteFilePath(folder)));
    // Each missing level is closed from the start: one made open and closed afterwards would let another
    // account put a file in it meanwhile. The umask can only take bits away, so the mode is set again.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? path : path.left(slash);
        if (::mkdir(level.constData(), 0700) == 0) {
            if (::chmod(level.constData(), 0700) != 0)
                FolderFailure(folder);
        } else if (errno != EEXIST) {
            FolderFailure(folder);
        }
        if (slash < 0)
            break;
    }
    if (!CloseToOthers(path))
        FolderFailure(folder);
}

QString MailCaCertificatesFile()
{
    return UserSetting(QStringLiteral("mail/caCertificates")).toString();
}

bool MailAllowPlainLogin()
{
    return UserSetting(QStringLiteral("mail/allowPlainLogin"))
               .toString()
               .trimmed()
               .compare(u"true", Qt::CaseInsensitive) == 0;
}

QString BackupFolderSetting()
{
    return UserSetting(QStringLiteral("backup/folder")).toString().trimmed();
}
