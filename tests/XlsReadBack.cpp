/*
 * Runs an external Python reader over a written .xls file and turns its JSON answer into test
 * data. RunReader starts the script, waits for it and parses its output; ReadXlsBack copies that
 * into one struct per sheet, while ReadXlsSummary passes the script's summary array on unchanged.
 * A failed run is recorded as a test failure and yields an empty object, so both callers then
 * return an empty list.
 */
#include "XlsReadBack.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the reader; anything it reports on its error output (xlrd's warnings about the file included)
// fails the test.
QJsonObject RunReader(const QStringList& arguments)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(POTKIT_TESTS_DIR "/xls_dump.py")} + arguments);
    // The limit is two minutes in milliseconds. A program that could not be started also ends up
    // here, which is why errorString() is part of the message.
    if (!reader.waitForFinished(120000)) {
        ADD_FAILURE() << "the xls reader did not finish: " << reader.errorString().toStdString();
        return {};
    }
    const QByteArray errors = reader.readAllStandardError();
    if (reader.exitCode() != 0 || !errors.isEmpty()) {
        ADD_FAILURE() << "the xls reader reported: " << errors.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace

QString CellRef(int row, int column)
{
    QString name;
    // Columns have no zero digit, hence the c - 1 in both places. Column 28 gives 27 % 26 = 1,
    // 'B', then 27 / 26 = 1, which puts 'A' in front: "AB".
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name + QString::number(row);
}

QVector<XlsSheetBack> ReadXlsBack(const QString& path)
{
    QVector<XlsSheetBack> sheets;
    const QJsonArray found = RunReader({path}).value(QStringLiteral("sheets")).toArray();
    for (const QJsonValue& value : found) {
        const QJsonObject sheet = value.toObject();
        XlsSheetBack back;
        back.name = sheet.value(QStringLiteral("name")).toString();
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            back.values.insert(it.key(), it.value().toObject().value(QStringLiteral("v")).toString());
            back.styles.insert(it.key(), it.value().toObject().value(QStringLiteral("s")).toString());
        }
        for (const QJsonValue& merge : sheet.value(QStringLiteral("merges")).toArray())
            back.merges.append(merge.toString());
        const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            back.widths.insert(it.key(), it.value().toInt());
        back.selected = sheet.value(QStringLiteral("selected")).toString();
        sheets.append(back);
    }
    return sheets;
}

QJsonArray ReadXlsSummary(const QString& path)
{
    return RunReader({QStringLiteral("--summary"), path}).value(QStringLiteral("sheets")).toArray();
}
