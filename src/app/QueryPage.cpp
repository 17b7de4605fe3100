/*
 * An empty page that sets only its own object name.
 */
#include "QueryPage.h"

TQueryPage::TQueryPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet8"));
}
