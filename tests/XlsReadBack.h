#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// What an independent reader (xlrd, through tests/xls_dump.py) finds in a written .xls file.
struct XlsSheetBack {
    QString name;
    // By A1 reference: "t:text", "n:number" or "b:" for a formatted blank cell.
    QMap<QString, QString> values;
    // By A1 reference, for every cell that has a record: "box", "fill=R,G,B", "centre", space-separated.
    QMap<QString, QString> styles;
    QStringList merges; // "B2:G2", sorted
    QMap<QString, int> widths;
    QString selected;
};

// Reads every sheet in full; a reader error fails the calling test.
QVector<XlsSheetBack> ReadXlsBack(const QString& path);
// Per sheet: rows, columns, numbers, sum, texts and lastRow (the last row's values).
QJsonArray ReadXlsSummary(const QString& path);

// The A1 reference of a cell counted from 1.
QString CellRef(int row, int column);
