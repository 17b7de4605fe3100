#include "app/controls/DBGrid.h"

#include "app/controls/Guard.h"
#include "app/frame/Application.h"
#include "common/Text.h"
#include "store/Query.h"

#include <QHeaderView>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <exception>

namespace {

// The row indicator: a narrow column beside the rows that marks the current row with a small
// right-pointing triangle and shows no row numbers.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QAbstractItemView* view) : QHeaderView(Qt::Vertical, view), m_view(view)
    {
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        if (m_view->currentIndex().row() != logicalIndex)
            return;
        const QPoint centre = rect.center();
        const QPolygon mark({centre + QPoint(-2, -4), centre + QPoint(2, 0), centre + QPoint(-2, 4)});
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(mark);
    }

private:
    QAbstractItemView* m_view;
};

// A row with a colour of its own keeps it while it is the current or a selected row: the style draws
// selected text in the highlighted-text colour, so that colour becomes the row's. The background stays
// the grid's, selection highlight included.
class RowColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QBrush>())
            option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(colour));
    }
};

} // namespace

std::optional<QColor> ReversalRowColour(const Query& query, int row, const QString& flagField)
{
    return ReversalFlagColour(query.textAt(row, query.fieldIndex(flagField)));
}

std::optional<QColor> ReversalFlagColour(const QString& flag)
{
    if (flag == u"1")
        return QColor(255, 0, 0);
    if (flag == u"2")
        return QColor(240, 224, 0);
    return std::nullopt;
}

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(Query* query)
{
    m_query = query;
    // Views let go of the old rows before the query replaces them, as the model contract asks.
    connect(query, &Query::resultAboutToChange, this, [this] { beginResetModel(); });
    connect(query, &Query::resultChanged, this, [this] {
        mapFields();
        endResetModel();
    });
    reload();
}

void QueryModel::setColumns(QVector<GridColumn> columns)
{
    m_columns = std::move(columns);
    reload();
}

void QueryModel::setRowColour(std::function<std::optional<QColor>(int)> colour)
{
    m_rowColour = std::move(colour);
}

void QueryModel::reload()
{
    beginResetModel();
    mapFields();
    endResetModel();
}

void QueryModel::mapFields()
{
    m_fieldIndexes.clear();
    if (m_query) {
        if (m_columns.isEmpty()) {
            for (int c = 0; c < m_query->fieldCount(); ++c)
                m_fieldIndexes.append(c);
        } else {
            for (const GridColumn& column : std::as_const(m_columns))
                m_fieldIndexes.append(m_query->fieldIndex(column.field));
        }
    }
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? static_cast<int>(m_fieldIndexes.size()) : static_cast<int>(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!m_query || !index.isValid() || index.column() >= m_fieldIndexes.size())
        return {};
    // Views ask for cells while they paint, outside every handler: a value that cannot be shown (a text or
    // a real number in a money column, written by another program) leaves its cell empty and is reported
    // once.
    try {
        return cellData(index, role);
    } catch (const std::exception& e) {
        ShowErrorOnce(QString::fromUtf8(e.what()));
        return {};
    }
}

QVariant QueryModel::cellData(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int field = m_fieldIndexes[index.column()];
    if (role == Qt::ForegroundRole) {
        if (m_rowColour)
            if (const std::optional<QColor> colour = m_rowColour(row))
                return *colour;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (m_query->isNull(row, field))
        return QString();
    const GridColumn::Format format =
        m_columns.isEmpty() ? GridColumn::Text : m_columns[index.column()].format;
    switch (format) {
    case GridColumn::Money:
        return FormatGridMoney(m_query->moneyAt(row, field));
    case GridColumn::ReportDate:
        return ReportDateText(m_query->storedDateAt(row, field).date);
    case GridColumn::ShortDate:
        return ShortDateText(m_query->storedDateAt(row, field).date);
    case GridColumn::Text:
        break;
    }
    return m_query->textAt(row, field);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (!m_columns.isEmpty())
        return m_columns.value(section).title;
    return m_query ? m_query->fieldName(m_fieldIndexes.value(section, -1)) : QString();
}

DBGrid::DBGrid(const QString& name, QWidget* parent) : QTableView(parent), m_model(new QueryModel(this))
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new RowColourDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalHeader(new RowIndicator(this));
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::applyWidths);
    ConnectGuarded(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        verticalHeader()->viewport()->update();
        if (m_syncing || !m_query)
            return;
        const int row = currentIndex().row();
        if (row >= 0 && row != m_query->currentRow())
            m_query->moveTo(row);
    });
}

void DBGrid::bind(Query* query, QVector<GridColumn> columns, bool rowSelect)
{
    m_query = query;
    m_columns = columns;
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_model->setColumns(std::move(columns));
    m_model->setQuery(query);
    // Opening a non-empty result also reports its first row, after the model has reloaded, so following
    // the row changes alone keeps the grid on the query's row.
    connect(query, &Query::afterScroll, this, &DBGrid::followQuery);
    applyWidths();
}

void DBGrid::followQuery()
{
    m_syncing = true;
    const int row = m_query->currentRow();
    const int column = qMax(currentIndex().column(), 0);
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DBGrid::applyWidths()
{
    for (int c = 0; c < m_columns.size(); ++c)
        setColumnWidth(c, m_columns[c].width);
}
