#pragma once

#include "store/Connection.h"
#include "store/Query.h"

#include <optional>

// The data module: the one database connection and the three statement queries every window shares.
class TDataModule1 {
public:
    // Without a database password the file is keyed with the password typed at the login.
    TDataModule1(const QString& fileName, const std::optional<QString>& databasePassword);

    Connection connection;
    Query query1;
    Query query2;
    Query queryBal;
};

// The one instance, living from the start of the program to its end.
extern TDataModule1* DataModule1;
