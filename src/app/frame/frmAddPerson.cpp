#include "app/frame/frmAddPerson.h"

#include "app/controls/Fonts.h"
#include "app/controls/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmAddPerson::TfrmAddPerson(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAddPerson"));
    setFont(SongFont(14));
    setFixedSize(292, 116);

    auto* grid = new QGridLayout(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edMail = new QLineEdit(this);
    edMail->setObjectName(QStringLiteral("edMail"));
    grid->addWidget(MakeLabel(QStringLiteral("姓    名"), this), 0, 0);
    grid->addWidget(edName, 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("邮箱地址"), this), 1, 0);
    grid->addWidget(edMail, 1, 1);

    auto* buttons = new QHBoxLayout;
    auto* bitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1->setDefault(true);
    auto* bitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bitBtn2->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(bitBtn1);
    buttons->addWidget(bitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(bitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(bitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
