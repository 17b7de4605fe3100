#include "app/frame/frmDetail.h"

#include "app/controls/Fonts.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr int kRowHeight = 18;

// A cell of the fixed row or column: drawn like a header, never selected or edited.
void SetFixedCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(grid->palette().button());
    grid->setItem(row, column, item);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

} // namespace

TfrmDetail::TfrmDetail(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDetail"));
    setWindowTitle(QStringLiteral("明细"));
    setFont(SongFont(13));
    setFixedSize(364, 232);

    StringGrid1 = new QTableWidget(2, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(0, 0, 364, 177);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // The style's minimum sizes would widen the number column and heighten the rows past the sizes set here.
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->setShowGrid(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {34, 180, 100};
    for (int c = 0; c < 3; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 184, 348, 4);

    btnOk = new QPushButton(QStringLiteral("确认消费(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(80, 196, 96, 26);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消消费(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(188, 196, 96, 26);
    btnCancel->setAutoDefault(false);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TfrmDetail::FormCreate()
{
    SetFixedCell(StringGrid1, 0, 0, QStringLiteral("序号"));
    SetFixedCell(StringGrid1, 0, 1, QStringLiteral("姓名"));
    SetFixedCell(StringGrid1, 0, 2, QStringLiteral("金额"));
}

void TfrmDetail::FillDetailGrid(const QStringList& names, const QString& amountText)
{
    for (int i = 0; i < names.size() && i + 1 < StringGrid1->rowCount(); ++i) {
        SetFixedCell(StringGrid1, i + 1, 0, QString::number(i + 1));
        SetCell(StringGrid1, i + 1, 1, names[i]);
        SetCell(StringGrid1, i + 1, 2, amountText);
    }
}

void TfrmDetail::SetDetailRowHeights()
{
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        StringGrid1->setRowHeight(row, kRowHeight);
}
