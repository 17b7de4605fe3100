/*
 * Lists backup copies in a read-only grid and lets the user pick one; the restore itself is left
 * to the caller. Grid rows keep the order of the readings passed in, so after Accepted chosenRow()
 * is also the index into that vector. RowTexts turns a reading into the texts of its row.
 */
#include "app/frame/frmRestore.h"

#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "common/Text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmRestore::TfrmRestore(const QVector<BackupReading>& readings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmRestore"_s);
    setWindowTitle(u"恢复"_s);
    setModal(true);
    setFont(SongFont(13));
    resize(720, 360);

    // The titles, the widths below and the texts from RowTexts are matched by position, so a new
    // column needs a change in all three, and in the alignment range.
    const QStringList titles = {u"时间"_s, u"大小"_s, u"人数"_s, u"总余额"_s, u"最后记账"_s};
    gridBackups = new QTableWidget(static_cast<int>(readings.size()), static_cast<int>(titles.size()), this);
    gridBackups->setObjectName(u"gridBackups"_s);
    gridBackups->setHorizontalHeaderLabels(titles);
    gridBackups->verticalHeader()->hide();
    gridBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < readings.size(); ++row) {
        const QStringList texts = RowTexts(readings[row]);
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Figures read right-aligned, as in the other grids.
            if (column > 0 && column < 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gridBackups->setItem(row, column, item);
        }
    }
    // The widths add up to 680, which leaves 40 of the dialog's 720 pixels for margins, frame and
    // scroll bar.
    const int widths[] = {200, 90, 70, 150, 170};
    for (int column = 0; column < 5; ++column)
        gridBackups->setColumnWidth(column, widths[column]);
    // Preselecting the first row lets Enter take it at once. With no readings nothing is selected,
    // and OK then does nothing.
    if (!readings.isEmpty())
        gridBackups->selectRow(0);

    btnRestoreOk = new QPushButton(u"恢复"_s, this);
    btnRestoreOk->setObjectName(u"btnRestoreOk"_s);
    btnRestoreOk->setDefault(true);
    btnRestoreCancel = new QPushButton(u"取消"_s, this);
    btnRestoreCancel->setObjectName(u"btnRestoreCancel"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestoreOk);
    buttons->addWidget(btnRestoreCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridBackups, 1);
    layout->addLayout(buttons);

    ConnectGuarded(btnRestoreOk, &QPushButton::clicked, this, [this] { btnRestoreOkClick(); });
    ConnectGuarded(btnRestoreCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The first press of a double click has already selected the row, so the handler can ask
    // chosenRow() and ignore the cell passed by the signal.
    ConnectGuarded(gridBackups, &QTableWidget::cellDoubleClicked, this, [this] { btnRestoreOkClick(); });
}

// Both branches return five texts, one for each column.
QStringList TfrmRestore::RowTexts(const BackupReading& reading)
{
    const BackupCopy& copy = reading.copy;
    QStringList texts;
    texts << ShortDateTimeText(copy.time) + (copy.automatic ? u" (自动)"_s : QString());
    // The traditional format counts in 1024s but writes kB and MB: 1572864 bytes show as 1.5 MB.
    texts << QLocale().formattedDataSize(copy.size, 1, QLocale::DataSizeTraditionalFormat);
    if (reading.figures) {
        const LedgerFigures& figures = *reading.figures;
        texts << QString::number(figures.members);
        // A dash marks a total that could not be given, which keeps it apart from a balance of
        // zero.
        texts << (figures.balanceTotal ? FormatMoney(*figures.balanceTotal) : u"-"_s);
        texts << (figures.lastBooking.isValid() ? ShortDateTimeText(figures.lastBooking) : u"-"_s);
    } else {
        // The reason goes in the members column, and the two empty texts keep the row at five.
        texts << (reading.needsPassword ? u"需要密码"_s : u"不能读取"_s) << QString() << QString();
    }
    return texts;
}

// Single selection of whole rows allows at most one range of one row, so its top row is the
// choice.
int TfrmRestore::chosenRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = gridBackups->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

// Accepts with a row selected and otherwise stays open, so callers that see Accepted get an index
// of 0 or more.
void TfrmRestore::btnRestoreOkClick()
{
    if (chosenRow() >= 0)
        accept();
}
