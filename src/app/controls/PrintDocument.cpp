#include "app/controls/PrintDocument.h"

#include "app/controls/Dialogs.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr qreal kBodyPoints = 8.5;
constexpr qreal kHeadingPoints = 15;
constexpr qreal kLinePoints = 10;
constexpr qreal kFooterPoints = 8;
constexpr int kWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;

// The device's pixels per typographic point.
qreal PixelsPerPoint(const QPaintDevice& device)
{
    return device.logicalDpiY() / 72.0;
}

qreal TextHeight(const QFont& font, const QPaintDevice& device, qreal width, int flags, const QString& text)
{
    const QFontMetricsF metrics(font, &device);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9), flags | kWrap,
                                               text.isEmpty() ? QStringLiteral(" ") : text);
    return std::max(bounds.height(), metrics.height());
}

} // namespace

QFont PrintFont(qreal pointSize, bool bold)
{
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

// Where a table's columns lie and how large its text is.
struct TableGeometry {
    QVector<qreal> edges; // the left edge of each column, then the right edge of the last
    qreal points = kBodyPoints;
};

// A column that does not wrap is as wide as its widest text, its title included; what is left of the
// width goes to every column by weight. When the columns that do not wrap are wider than the page, the
// table's text is made smaller until they fit.
TableGeometry Fit(const QVector<PrintColumn>& columns, const QVector<PrintRow>& rows,
                  const QPaintDevice& device, qreal width, qreal padding)
{
    TableGeometry geometry;
    for (int pass = 0; pass < 2; ++pass) {
        const QFontMetricsF body(PrintFont(geometry.points), &device);
        const QFontMetricsF bold(PrintFont(geometry.points, true), &device);
        QVector<qreal> natural(columns.size(), 0);
        qreal fixed = 0;
        qreal weights = 0;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            weights += columns[c].weight;
            if (columns[c].wraps)
                continue;
            qreal widest = bold.horizontalAdvance(columns[c].title);
            for (const PrintRow& row : rows)
                widest = std::max(widest, (row.bold ? bold : body).horizontalAdvance(row.cells.value(c)));
            natural[c] = widest + 2 * padding + 1;
            fixed += natural[c];
        }
        if (fixed > width && pass == 0) {
            geometry.points *= 0.98 * width / fixed;
            continue;
        }
        const qreal rest = std::max<qreal>(0, width - fixed);
        geometry.edges = {0};
        for (qsizetype c = 0; c < columns.size(); ++c)
            geometry.edges.append(geometry.edges.back() + natural[c] + rest * columns[c].weight / weights);
        break;
    }
    return geometry;
}

} // namespace

struct PrintDocument::Placed {
    qsizetype block = 0;
    qsizetype row = -1; // of a table: its header row when -1
    QRectF rect;
};

struct PrintDocument::Layout {
    QVector<QVector<Placed>> pages;
    QHash<qsizetype, TableGeometry> tables; // by block
    qreal padding = 0;
    QRectF footer;
};

PrintDocument::PrintDocument(QPageLayout::Orientation orientation) : m_orientation(orientation) {}

void PrintDocument::addHeading(const QString& text)
{
    m_blocks.append(Text{text, PrintFont(kHeadingPoints, true), Qt::AlignHCenter});
}

void PrintDocument::addLine(const QString& text, bool bold)
{
    m_blocks.append(Text{text, PrintFont(kLinePoints, bold), Qt::AlignLeft});
}

void PrintDocument::addTable(QVector<PrintColumn> columns, QVector<PrintRow> rows)
{
    m_blocks.append(Table{std::move(columns), std::move(rows)});
}

void PrintDocument::addChart(std::function<void(QPainter&, const QRectF&)> paint, qreal heightShare)
{
    m_blocks.append(Chart{std::move(paint), heightShare});
}

QPageLayout PrintDocument::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), m_orientation, QMarginsF(15, 12, 15, 12),
                       QPageLayout::Millimeter);
}

PrintDocument::Layout PrintDocument::layOut(QPagedPaintDevice& device) const
{
    device.setPageLayout(pageLayout());
    const qreal pt = PixelsPerPoint(device);
    const qreal width = device.width();
    const QFont footerFont = PrintFont(kFooterPoints);
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() + 6 * pt;
    const qreal bottom = device.height() - footerHeight;

    Layout layout;
    layout.padding = 2 * pt;
    layout.footer = QRectF(0, bottom, width, footerHeight);
    layout.pages.append(QVector<Placed>());
    qreal y = 0;
    auto place = [&](qsizetype block, qsizetype row, qreal height) {
        if (y + height > bottom && !layout.pages.back().isEmpty()) {
            layout.pages.append(QVector<Placed>());
            y = 0;
        }
        layout.pages.back().append({block, row, QRectF(0, y, width, height)});
        y += height;
    };

    for (qsizetype b = 0; b < m_blocks.size(); ++b) {
        const Block& block = m_blocks[b];
        if (const auto* text = std::get_if<Text>(&block)) {
            place(b, -1, TextHeight(text->font, device, width, text->align, text->text) + 3 * pt);
        } else if (const auto* chart = std::get_if<Chart>(&block)) {
            place(b, -1, bottom * chart->heightShare);
            y += 4 * pt;
        } else {
            const Table& table = std::get<Table>(block);
            const TableGeometry geometry = Fit(table.columns, table.rows, device, width, layout.padding);
            layout.tables.insert(b, geometry);
            const QVector<qreal>& edges = geometry.edges;
            const QFont bodyFont = PrintFont(geometry.points);
            const QFont boldFont = PrintFont(geometry.points, true);
            const qreal lineHeight = QFontMetricsF(boldFont, &device).height();
            auto rowHeight = [&](const QStringList& cells, const QFont& font) {
                qreal height = lineHeight;
                for (qsizetype c = 0; c < table.columns.size(); ++c)
                    if (table.columns[c].wraps)
                        height = std::max(height, TextHeight(font, device,
                                                             edges[c + 1] - edges[c] - 2 * layout.padding,
                                                             table.columns[c].align, cells.value(c)));
                return height + 2 * layout.padding;
            };
            QStringList titles;
            for (const PrintColumn& column : table.columns)
                titles << column.title;
            const qreal headerHeight = rowHeight(titles, boldFont);
            for (qsizetype r = 0; r < table.rows.size() || r == 0; ++r) {
                const qreal height =
                    r < table.rows.size()
                        ? rowHeight(table.rows[r].cells, table.rows[r].bold ? boldFont : bodyFont)
                        : 0;
                // The header goes with the first row, and again at the top of every further page.
                if (r == 0 || y + height > bottom) {
                    if (y + headerHeight + height > bottom && !layout.pages.back().isEmpty()) {
                        layout.pages.append(QVector<Placed>());
                        y = 0;
                    }
                    place(b, -1, headerHeight);
                }
                if (r < table.rows.size())
                    place(b, r, height);
            }
            y += 4 * pt;
        }
    }
    return layout;
}

bool PrintDocument::paint(QPagedPaintDevice& device, Progress* progress) const
{
    const Layout layout = layOut(device);
    const int pages = static_cast<int>(layout.pages.size());
    if (progress)
        progress->setMaximum(pages);
    const qreal pt = PixelsPerPoint(device);
    const qreal pad = layout.padding;
    QPainter painter(&device);
    const QPen rule(QColor(90, 90, 90), 0.5 * pt);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        for (const Placed& placed : layout.pages[page]) {
            const Block& block = m_blocks[placed.block];
            if (const auto* text = std::get_if<Text>(&block)) {
                painter.setFont(text->font);
                painter.setPen(Qt::black);
                painter.drawText(placed.rect, static_cast<int>(text->align) | Qt::AlignTop | kWrap,
                                 text->text);
            } else if (const auto* chart = std::get_if<Chart>(&block)) {
                painter.save();
                chart->paint(painter, placed.rect);
                painter.restore();
            } else {
                const Table& table = std::get<Table>(block);
                const TableGeometry& geometry = layout.tables[placed.block];
                const QVector<qreal>& edges = geometry.edges;
                const bool header = placed.row < 0;
                const PrintRow* row = header ? nullptr : &table.rows[placed.row];
                painter.setFont(PrintFont(geometry.points, header || row->bold));
                for (qsizetype c = 0; c < table.columns.size(); ++c) {
                    const QRectF cell(edges[c], placed.rect.top(), edges[c + 1] - edges[c],
                                      placed.rect.height());
                    painter.setPen(rule);
                    painter.setBrush(header ? QBrush(QColor(232, 232, 232)) : QBrush(Qt::NoBrush));
                    painter.drawRect(cell);
                    painter.setPen(header ? QColor(Qt::black) : row->colour);
                    const Qt::Alignment align = header ? Qt::AlignHCenter : table.columns[c].align;
                    const int wrap = table.columns[c].wraps ? kWrap : int(Qt::TextSingleLine);
                    painter.drawText(cell.adjusted(pad, pad, -pad, -pad),
                                     static_cast<int>(align) | Qt::AlignVCenter | wrap,
                                     header ? table.columns[c].title : row->cells.value(c));
                }
            }
        }
        painter.setFont(PrintFont(kFooterPoints));
        painter.setPen(Qt::black);
        painter.drawText(layout.footer, Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
        if (progress) {
            progress->setValue(page + 1);
            if (progress->wasCanceled() && page + 1 < pages)
                return false;
        }
    }
    return true;
}

void PreviewDocument(const PrintDocument& document, const QString& progressLabel, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document.pageLayout());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        const std::unique_ptr<Progress> progress = Dialogs::progress(progressLabel, 1);
        document.paint(*target, progress.get());
    });
    Dialogs::execModal(dialog);
}

namespace {

struct PdfOutcome {
    bool written = false;
    QString error;
};

PdfOutcome WritePdf(const PrintDocument& document, const QString& path, const QString& title)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    bool complete = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Potkit"));
        writer.setResolution(600);
        const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在生成PDF..."), 1);
        complete = document.paint(writer, progress.get());
    }
    if (!complete) {
        file.cancelWriting();
        return {};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace

void SavePdf(const PrintDocument& document, const QString& path, const QString& title)
{
    const PdfOutcome outcome = WritePdf(document, path, title);
    if (!outcome.error.isEmpty())
        Dialogs::error(outcome.error);
    else if (outcome.written)
        Dialogs::information(QStringLiteral("导出PDF成功：") + QDir::toNativeSeparators(path));
}
