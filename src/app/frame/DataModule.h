#pragma once

#include "store/Connection.h"
#include "store/Query.h"

// The data module: the one database connection, and a statement query shared by the windows that read
// through one.
class TDataModule1 {
public:
    TDataModule1(const QString& fileName, const QString& databasePassword);

    Connection connection;
    Query query2;
};

// The one instance, living from the start of the program to its end.
extern TDataModule1* DataModule1;
