#pragma once

#include "admin/Backup.h"

#include <QDialog>
#include <QVector>

class QPushButton;
class QTableWidget;

// The restore window: the copies of the backup folder, newest first, one row each with its time, size,
// members, balance total and last booking as read from the copy. "恢复" closes it with the chosen row.
class TfrmRestore : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestore(const QVector<BackupReading>& readings, QWidget* parent = nullptr);

    // The row chosen, -1 for none.
    int chosenRow() const;
    void btnRestoreOkClick();

    // The texts a row shows for a copy, in the order of the grid's columns.
    static QStringList RowTexts(const BackupReading& reading);

    QTableWidget* gridBackups;
    QPushButton* btnRestoreOk;
    QPushButton* btnRestoreCancel;
};
