#pragma once

#include <QString>

// The mail password as t_config stores it: encrypted (libsodium crypto_secretbox) under a random key
// that only this user account can read, a file of its own beside the user's settings (mode 0600, in a
// folder of mode 0700). A key file is used only when it is a regular file of this user that no other user
// can read or change; anything else at its name is refused.
// The stored text is kProtectedPrefix followed by the Base64 of nonce and box, so it fits the
// 255 characters of CFG_VALUE for passwords of up to kMaxProtectedPasswordBytes UTF-8 bytes.
inline constexpr QStringView kProtectedPrefix = u"$secretbox1$";
inline constexpr int kMaxProtectedPasswordBytes = 127;

// "mail.key" in the settings folder.
QString MailKeyFilePath();

// The stored form of a password (empty text for an empty one). Creates the key file on first use, whole or
// not at all. Throws std::runtime_error when the password is too long to store (checked first), or the key
// file cannot be made or is refused; the text never holds the password.
QString ProtectPassword(const QString& plain, const QString& keyFile = MailKeyFilePath());

// The password of a stored value. A value without the prefix is a plain password written earlier and
// is the password itself. A protected value that cannot be opened (a missing, refused or foreign key,
// damaged text) gives empty text.
QString UnprotectPassword(const QString& stored, const QString& keyFile = MailKeyFilePath());
