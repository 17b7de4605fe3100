#pragma once

#include <QString>

// Writes a new database file with every table, index and seed row, keyed as NewFileKeying says: with the
// admin login's password as typed, or with the database password setting when it is set. The admin login
// gets the chosen password. An existing file is never touched.
void CreateDatabase(const QString& fileName, const QString& adminPassword);
