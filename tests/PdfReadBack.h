#pragma once

#include <QString>
#include <QStringList>

// What poppler's tools, an independent reader, find in a written PDF file; a tool that fails fails the
// calling test.
// The text layer of each page, laid out as on the page (pdftotext -layout).
QStringList PdfPagesText(const QString& path);
// The page count pdfinfo reports.
int PdfPageCount(const QString& path);
// One line per font: name, type, emb, sub, uni (pdffonts, without its header).
QStringList PdfFonts(const QString& path);
// One line per raster image (pdfimages -list, without its header).
QStringList PdfImages(const QString& path);
