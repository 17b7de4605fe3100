#pragma once

#include <QString>

// Writes a new database file, encrypted under the database password, with every table, index and
// seed row. The admin login gets the chosen password. An existing file is never touched.
void CreateDatabase(const QString& fileName, const QString& databasePassword, const QString& adminPassword);
