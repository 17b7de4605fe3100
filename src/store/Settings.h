#pragma once

#include <QString>

// The database file, relative to the working directory.
inline constexpr char16_t kDatabaseFileName[] = u"PotkitDB.mdb";

// The password the database file is encrypted under: the setting "database/password" of the
// user's Potkit settings, "kitty_pool_book" when it was never set.
QString DatabasePassword();

// The folder that holds the user's Potkit settings file; per-user files such as the mail password key
// live beside it.
QString SettingsFolder();

// The setting "mail/caCertificates": the path of a PEM file with further certificate authorities that
// mail servers may present (a self-hosted server); empty when not set.
QString MailCaCertificatesFile();

// The setting "mail/allowPlainLogin": true only when it reads "true", which lets the mail password go to a
// server on a trusted network over a link without encryption.
bool MailAllowPlainLogin();
