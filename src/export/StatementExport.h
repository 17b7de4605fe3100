#pragma once

#include "ExportFile.h"
#include "XlsWriter.h"

#include <QDate>
#include <QString>

class Connection;

// "[name]费用详单(first到last)", the dates as yyyy-mm-dd.
QString MemberStatementTitle(const QString& name, const QDate& first, const QDate& last);
// "name(first到last)": the file name without its extension.
QString MemberStatementBaseName(const QString& name, const QDate& first, const QDate& last);
// The statement's sheet name made from its title. A sheet name holds at most 31 characters and none of
// : \ / ? * [ ]: the title's square brackets become the full-width ［ ］ that read the same, any other such
// character of the member's name an underscore, and what passes 31 characters is cut off. A part after
// the first ends in its number ("(2)"), for which the name gives room.
QString StatementSheetName(const QString& title, int part = 1);

// Writes one member's statement to filePath: the deposits and shares dated on the calendar days from
// first to last (both included), and the member's balance as it is now. A statement longer than a sheet
// goes on over further sheets right after the first, named after it with a running number; sheetRows is
// the number of rows a sheet holds (at least 5). Progress is reported while the rows are read and asked
// again while the file is written. Returns false when the export was stopped, leaving no file behind;
// throws DbError or XlsError.
bool WriteMemberStatement(Connection& connection, const QString& filePath, const QString& title,
                          qint64 memberId, const QDate& first, const QDate& last,
                          const ExportProgress& progress = {}, int sheetRows = XlsSheet::kMaxRows);
