/*
 * Shows a centred title with the version beneath it; the version label stays empty until
 * setVersion gives it a text, and a later call replaces that text.
 */
#include "AboutPage.h"

#include "Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

TAboutPage::TAboutPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet5"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Potkit记账工具"), this);
    title->setFont(SongFont(24, true));
    title->setAlignment(Qt::AlignCenter);
    labelVersion = new QLabel(this);
    labelVersion->setObjectName(QStringLiteral("labelVersion"));
    labelVersion->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(labelVersion);
    layout->addStretch(2);
}

void TAboutPage::setVersion(const QString& version)
{
    labelVersion->setText(version);
}
