#pragma once

#include <QString>

#include <optional>

struct Keying;

// The database file, relative to the working directory.
inline constexpr char16_t kDatabaseFileName[] = u"PotkitDB.mdb";

// The setting "database/password" of the user's Potkit settings: when it is set, files are keyed with it
// rather than with the admin login's password.
std::optional<QString> ExplicitDatabasePassword();
// What earlier versions keyed files with when the setting was not set; such files still open, in the forms
// of that time, until the keeper locks them with the login password.
QString EarlierDefaultDatabasePassword();
// How a new file is keyed: with the setting when it is set, otherwise with the admin password as typed.
Keying NewFileKeying(const QString& adminPassword);

// The folder that holds the user's Potkit settings file; per-user files such as the mail password key
// live beside it. Reading any setting closes this folder to other users when it is this user's.
QString SettingsFolder();

// The folder the program works in when started with --user-data, the desktop entry's way:
// $XDG_DATA_HOME/Potkit, by default ~/.local/share/Potkit.
QString UserDataFolder();

// Where the folder chooser of an export starts: the working directory when it is the user data folder (the
// ledger's own folder, started from the desktop entry), otherwise the given folder.
QString ExportStartFolder(const QString& otherwise);

// Makes a folder for files of this user alone: every missing level is made with mode 0700 whatever the
// umask, and the folder, when it is this user's, is closed to other users. Throws std::runtime_error with
// the system's reason when it cannot.
void MakePrivateFolder(const QString& folder);

// The setting "mail/caCertificates": the path of a PEM file with further certificate authorities that
// mail servers may present (a self-hosted server); empty when not set.
QString MailCaCertificatesFile();

// The setting "mail/allowPlainLogin": true only when it reads "true", which lets the mail password go to a
// server on a trusted network over a link without encryption.
bool MailAllowPlainLogin();

// The setting "backup/folder": the folder that takes the ledger's backup copies; empty when not set.
QString BackupFolderSetting();
