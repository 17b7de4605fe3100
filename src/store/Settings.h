#pragma once

#include <QString>

// The database file, relative to the working directory.
inline constexpr char16_t kDatabaseFileName[] = u"PotkitDB.mdb";

// The password the database file is encrypted under: the setting "database/password" of the
// user's Potkit settings, "kitty_pool_book" when it was never set.
QString DatabasePassword();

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
