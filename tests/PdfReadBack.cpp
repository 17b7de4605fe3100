/*
 * Runs poppler's command-line tools on a PDF and turns their text output into lists and numbers
 * for tests to compare. The readers share one runner, which on failure records a non-fatal test
 * failure and returns an empty string. The caller then gets an empty list or -1, and the test goes
 * on.
 */
#include "PdfReadBack.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines after the header of a tool that lists things under a rule of dashes.
QStringList ListedLines(const QString& output)
{
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    // Output without a rule of dashes loses all its lines here and gives an empty list.
    while (!lines.isEmpty() && !lines.constFirst().startsWith(QStringLiteral("---")))
        lines.removeFirst();
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

} // namespace

QStringList PdfPagesText(const QString& path)
{
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).split(u'\f');
    // The text ends with a form feed after the last page.
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

int PdfPageCount(const QString& path)
{
    // The multiline option lets ^ and $ match at each line, so "Pages:   3" is found amid the
    // other fields and gives 3.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(Run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList PdfFonts(const QString& path)
{
    return ListedLines(Run(QStringLiteral("pdffonts"), {path}));
}

QStringList PdfImages(const QString& path)
{
    return ListedLines(Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}));
}
