// The member page: search and maintenance above, the member grid, the member's statement below.
#include "uMain.h"

#include "Widgets.h"

#include <QDateEdit>
#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

void TfrmMain::buildMemberPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    dpConsume1 = MakeDatePicker(QStringLiteral("dpConsume1"), page);
    dpConsume2 = MakeDatePicker(QStringLiteral("dpConsume2"), page);
    bar->addWidget(MakeLabel(QStringLiteral("消费/缴费列表"), page));
    bar->addWidget(dpConsume1);
    bar->addWidget(MakeLabel(QStringLiteral("至"), page));
    bar->addWidget(dpConsume2);
    bar->addStretch();
    layout->addLayout(bar);
    layout->addStretch();
}
