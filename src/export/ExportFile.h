#pragma once

#include <QString>

#include <functional>

// The path of an export file in a chosen folder: the folder, a separator unless the folder already ends
// with one, and the file name with every character that cannot stand in a file name
// (/ \ : * ? " < > |) replaced by an underscore.
QString ExportFilePath(const QString& folder, const QString& fileName);

// Told how many rows are written of the rows to write; answering false stops the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;
