#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <QVector>

#include <functional>
#include <optional>

class Query;

// How a grid column shows its field.
struct GridColumn {
    enum Format {
        Text,
        Money,      // "###,###,##0.00"
        ReportDate, // yyyy-mm-dd
        ShortDate,  // the system's short date
    };
    QString field;
    QString title;
    int width = 80;
    Format format = Text;
};

// The open result of a query as a read-only table.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);
    void setQuery(Query* query);
    // No columns given: every field of the result, as text.
    void setColumns(QVector<GridColumn> columns);
    // Chooses a text colour for a row; no value draws it ordinarily.
    void setRowColour(std::function<std::optional<QColor>(int row)> colour);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant cellData(const QModelIndex& index, int role) const;
    void reload();
    void mapFields();

    Query* m_query = nullptr;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndexes;
    std::function<std::optional<QColor>(int)> m_rowColour;
};

// Rows of expenses are told apart by their reversal flag: reversing rows ("1") in red, reversed rows
// ("2") in a dark yellow; ordinary rows have no colour of their own.
std::optional<QColor> ReversalFlagColour(const QString& flag);
// The colour of a grid's row by the reversal flag in its field flagField.
std::optional<QColor> ReversalRowColour(const Query& query, int row, const QString& flagField);

// A read-only grid bound to a query: its current row follows the query's and moves it.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(const QString& name, QWidget* parent = nullptr);
    void bind(Query* query, QVector<GridColumn> columns, bool rowSelect);
    QueryModel* queryModel() const { return m_model; }

private:
    void followQuery();
    void applyWidths();

    QueryModel* m_model;
    Query* m_query = nullptr;
    QVector<GridColumn> m_columns;
    bool m_syncing = false;
};
