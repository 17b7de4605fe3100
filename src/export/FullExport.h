#pragma once

#include "ExportFile.h"
#include "XlsWriter.h"

#include <QDate>
#include <QString>

#include <vector>

class Connection;

// A column of a sheet of the full export: its header, the field it shows and how its values are typed.
struct FullExportColumn {
    enum class Kind { Integer, Money, DateTime, Text };
    const char16_t* header;
    const char16_t* field;
    Kind kind;
};

// A table of the full export: its sheet, the table and the order of its rows.
struct FullExportTable {
    const char16_t* sheet;
    const char16_t* name;
    // The id last, so that rows of the same member and time keep the order they were booked in.
    const char16_t* order;
    std::vector<FullExportColumn> columns;
    // The statement that reads the table in its order.
    QString sql() const;
};

// The exported tables in the order of their sheets.
const std::vector<FullExportTable>& FullExportTables();

// "Potkit记账(" + the day as short date text + ").xls"; ExportFilePath makes it fit for a file name.
QString FullExportFileName(const QDate& today);

// Writes the ledger to filePath: deposits, shares, expenses and members, one sheet each in that order
// ("缴费明细表", "消费明细表", "消费表", "成员表"), each with its header row in row 2 from column B and one
// row per record below it. A table longer than a sheet continues on further sheets right after it, named
// after it with a running number ("消费明细表(2)"). sheetRows is the number of rows a sheet holds (at
// least 3). Progress is reported while the rows are read and asked again while the file is written.
// Returns false when the export was stopped, leaving no file behind; throws DbError or XlsError.
bool ExportAllData(Connection& connection, const QString& filePath, const ExportProgress& progress = {},
                   int sheetRows = XlsSheet::kMaxRows);
