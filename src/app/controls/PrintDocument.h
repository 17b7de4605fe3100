#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <variant>

class Progress;
class QPagedPaintDevice;
class QPainter;
class QRectF;
class QWidget;

// The face of printed pages: a Song face with TrueType outlines, embedded as a subset, whose glyphs each
// map back to one character, so that every name and figure of a PDF can be searched and copied.
QFont PrintFont(qreal pointSize, bool bold = false);

struct PrintColumn {
    QString title;
    qreal weight = 1; // the column's share of the width its texts leave over
    Qt::Alignment align = Qt::AlignLeft;
    // A column that wraps its texts onto further lines; one that does not is as wide as its widest text.
    bool wraps = true;
};

struct PrintRow {
    QStringList cells;
    QColor colour = Qt::black;
    bool bold = false;
};

// Headings, lines of text, tables and charts laid out one below the other on A4 pages. A table that
// goes on to a further page repeats its header row there; no row is split across pages; every page has
// the footer "第 n 页 / 共 m 页".
class PrintDocument {
public:
    explicit PrintDocument(QPageLayout::Orientation orientation);

    void addHeading(const QString& text);
    void addLine(const QString& text, bool bold = false);
    void addTable(QVector<PrintColumn> columns, QVector<PrintRow> rows);
    // Drawn with the painter into a rectangle of the page's width and heightShare of the page's body.
    void addChart(std::function<void(QPainter&, const QRectF&)> paint, qreal heightShare);

    QPageLayout pageLayout() const;
    // Paints every page on the device, whose page layout it sets. The progress, when given, counts the
    // pages; false when Cancel stopped it before the last page.
    bool paint(QPagedPaintDevice& device, Progress* progress) const;

private:
    struct Text {
        QString text;
        QFont font;
        Qt::Alignment align;
    };
    struct Table {
        QVector<PrintColumn> columns;
        QVector<PrintRow> rows;
    };
    struct Chart {
        std::function<void(QPainter&, const QRectF&)> paint;
        qreal heightShare;
    };
    using Block = std::variant<Text, Table, Chart>;
    struct Placed;
    struct Layout;

    Layout layOut(QPagedPaintDevice& device) const;

    QPageLayout::Orientation m_orientation;
    QVector<Block> m_blocks;
};

// Opens the print preview of the document, from which it is printed or saved; the pages are painted
// under a progress dialog with the label.
void PreviewDocument(const PrintDocument& document, const QString& progressLabel, QWidget* parent);

// Writes the document as a PDF file, its pages under a progress dialog, and tells the user where the
// file is or the system's reason it could not be written; a run stopped by Cancel says nothing. The file
// is written through a temporary name, so that a cancelled or failed run leaves no file and an earlier
// file of the name stays as it was.
void SavePdf(const PrintDocument& document, const QString& path, const QString& title);
