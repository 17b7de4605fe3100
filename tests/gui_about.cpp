// The about page: title, version, and the two links opened through the desktop's URL handlers.
#include "GuiFixture.h"

#include "app/frame/frmMain.h"
#include "app/pages/AboutPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for the desktop: takes the URLs the program asks to open, per scheme, and writes them down.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        // Qt calls the handler by its name on this object, so open() has to remain a slot with
        // that name.
        for (const char* scheme : {"mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        // Handlers are global to the process and must not outlast the object they point at.
        for (const char* scheme : {"mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toString(); }
};

// Each test calls open() first; main and page are null until it has logged in and shown the page.
class AboutPageTest : public GuiTest {
protected:
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        showPage(main, 5);
        page = child<TAboutPage>(main, QStringLiteral("TabSheet5"));
    }
    QLabel* label(const char* name) { return child<QLabel>(page, QString::fromLatin1(name)); }
    static bool looksLikeALink(const QLabel* link)
    {
        // The colour is looked up through the label's own foreground role, the one its text is
        // drawn with.
        return link->font().underline() && link->cursor().shape() == Qt::PointingHandCursor &&
               link->palette().color(link->foregroundRole()) == QColor(Qt::blue);
    }

    TfrmMain* main = nullptr;
    TAboutPage* page = nullptr;
};

TEST_F(AboutPageTest, ShowsTitleVersionAndTwoLinks)
{
    open();
    QStringList texts;
    // The title is searched among all labels, so it does not depend on an object name as the other
    // checks do.
    for (const QLabel* shown : page->findChildren<QLabel*>())
        texts << shown->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Potkit记账工具 1.0")));
    EXPECT_EQ(S(label("labelVersion")->text()), "1.0.1.12");
    // The program's icon, at a size that shows its drawing.
    EXPECT_GE(label("Image1")->pixmap().width(), 64);
    EXPECT_GE(label("Image1")->pixmap().height(), 64);

    QLabel* labelMail = label("labelMail");
    EXPECT_EQ(S(labelMail->text()), "support@potkit.example");
    EXPECT_EQ(S(labelMail->toolTip()), "mailto:support@potkit.example");
    EXPECT_TRUE(looksLikeALink(labelMail));
    EXPECT_EQ(S(label("Label33")->text()), "帮助");
    EXPECT_TRUE(looksLikeALink(label("Label33")));
}

TEST_F(AboutPageTest, LinksOpenTheMailAddressAndTheWorkingDirectorysHelpDocument)
{
    open();
    // The working directory belongs to the whole process, so it is remembered here and put back
    // after the cases.
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString help = m_dir.filePath(QStringLiteral("help.doc"));
    QFile installed(QStringLiteral(POTKIT_HELP_DOCUMENT));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    // Missing, the installed copy is put in place; the keeper's own is opened as it is.
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"missing", {}, installed.readAll()},
        {"the keeper's own", "my own notes", "my own notes"},
    };
    for (const auto& c : cases) {
        // The first case leaves a help document behind. Removing it gives each case a known start,
        // and an empty "before" means that no file exists when the link is clicked.
        QFile::remove(help);
        if (!c.before.isEmpty()) {
            QFile own(help);
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write(c.before);
        }
        // A new recorder for each case, so the list holds only the URLs of this round.
        const UrlRecorder desktop;
        QTest::mouseClick(label("labelMail"), Qt::LeftButton);
        QTest::mouseClick(label("Label33"), Qt::LeftButton);
        // The version is no link: this click must add nothing, and the expected text has just the
        // mail and help URLs, in click order.
        QTest::mouseClick(label("labelVersion"), Qt::LeftButton);
        EXPECT_EQ(S(desktop.opened.join(u'\n')),
                  S(QStringLiteral("mailto:support@potkit.example\n") + QUrl::fromLocalFile(help).toString()))
            << c.what;
        QFile opened(help);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << c.what;
        // A plain comparison inside EXPECT_TRUE keeps the document's bytes out of the failure
        // message, which names only the case. In the second case the content must still be "my own
        // notes".
        EXPECT_TRUE(opened.readAll() == c.after) << c.what;
    }
    QDir::setCurrent(started);
}

} // namespace

#include "gui_about.moc"
