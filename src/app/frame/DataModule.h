#pragma once

#include "store/Connection.h"

#include <optional>

// The data module: the one database connection every window reads and books through.
class TDataModule1 {
public:
    // Without a database password the file is keyed with the password typed at the login.
    TDataModule1(const QString& fileName, const std::optional<QString>& databasePassword);

    Connection connection;
};

// The one instance, living from the start of the program to its end.
extern TDataModule1* DataModule1;
