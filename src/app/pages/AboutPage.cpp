#include "app/pages/AboutPage.h"

#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A label that reads as a link (blue, underlined, hand cursor) and reports a left click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& name, const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setObjectName(name);
        QPalette blue = palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        setPalette(blue);
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setCursor(Qt::PointingHandCursor);
    }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        QLabel::mouseReleaseEvent(event);
    }
};

// The icon at a size that shows its drawing, not a toolbar's.
constexpr int kPictureSize = 96;

// The copy of the help document installed with the program, beside its own folder of programs.
QString InstalledHelp()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/potkit/help.doc");
}

QLabel* Centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TAboutPage::TAboutPage(QWidget* parent) : TLazyPage(parent)
{
    setObjectName(QStringLiteral("TabSheet5"));
}

void TAboutPage::build()
{
    auto* layout = new QVBoxLayout(this);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ProgramIcon().pixmap(kPictureSize, kPictureSize));
    auto* title = new QLabel(QStringLiteral("Potkit记账工具 1.0"), this);
    title->setFont(SongFont(24, true));
    labelVersion = new QLabel(this);
    labelVersion->setObjectName(QStringLiteral("labelVersion"));

    const QString address = QString::fromUtf16(kSupportMail);
    auto* support = new QHBoxLayout;
    auto* mail = new LinkLabel(QStringLiteral("labelMail"), address, this);
    mail->setToolTip(QStringLiteral("mailto:") + address);
    labelMail = mail;
    support->addStretch();
    support->addWidget(new QLabel(QStringLiteral("支持"), this));
    support->addWidget(labelMail);
    support->addStretch();
    auto* contact =
        new QLabel(QStringLiteral("技术支持: 工作日 9:00-18:00 回复邮件, 问题请写明版本号"), this);
    auto* help = new LinkLabel(QStringLiteral("Label33"), QStringLiteral("帮助"), this);
    Label33 = help;

    layout->addStretch();
    layout->addWidget(Centred(picture));
    layout->addWidget(Centred(title));
    layout->addWidget(Centred(labelVersion));
    layout->addSpacing(16);
    layout->addLayout(support);
    layout->addWidget(Centred(contact));
    layout->addWidget(Centred(Label33));
    layout->addStretch(2);

    ConnectGuarded(mail, &LinkLabel::clicked, this, [this] { labelMailClick(); });
    ConnectGuarded(help, &LinkLabel::clicked, this, [this] { Label33Click(); });
    labelVersion->setText(m_version);
}

void TAboutPage::setVersion(const QString& version)
{
    // Kept for the label until it is made, when the page is first shown.
    m_version = version;
    if (isBuilt())
        labelVersion->setText(version);
}

void TAboutPage::labelMailClick()
{
    // Whether a mail program took the address is not reported.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + labelMail->text()));
}

void TAboutPage::Label33Click()
{
    // The help document lies in the working directory; the installed copy is put there when it is
    // missing, so a keeper may keep notes of their own in it. A missing one or no program for it is not
    // reported.
    const QString help = QDir::current().absoluteFilePath(QStringLiteral("help.doc"));
    if (!QFileInfo(help).exists() && !QFileInfo(help).isSymLink())
        QFile::copy(InstalledHelp(), help);
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

#include "AboutPage.moc"
