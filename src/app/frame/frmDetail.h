#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

// The confirmation dialog of the entry pages: every chosen member with the amount to be booked, under a
// caption that gives the total. Made for one use by its caller, who sets the caption, the row count and
// the button captions, and disposes of it afterwards.
class TfrmDetail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDetail(QWidget* parent = nullptr);

    void FormCreate();
    // Row i+1 gets the number i+1, names[i] and the amount text; rows the grid lacks are not added.
    void FillDetailGrid(const QStringList& names, const QString& amountText);
    // Every row, the header row included.
    void SetDetailRowHeights();

    // Row 0 is the fixed header row and column 0 the fixed numbering column, so the grid has one row
    // more than it lists members.
    QTableWidget* StringGrid1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
