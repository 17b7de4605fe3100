#pragma once

#include <QString>

// The database file, relative to the working directory.
inline constexpr char16_t kDatabaseFileName[] = u"PotkitDB.mdb";

// The password the database file is encrypted under: the setting "database/password" of the
// user's Potkit settings, "kitty_pool_book" when it was never set.
QString DatabasePassword();
