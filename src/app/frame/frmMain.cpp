/*
 * Builds the main window without filling its lists or totals, then reloads them as tabs change and
 * pages report changes. Data arrives in stages: LoadLists after the login, the totals on the first
 * showEvent, and after that a timer that reads the ledger's sums in small steps. From then on a
 * tab change reloads the page entered, a committed booking recomputes the totals, and a restore
 * does both. The reads here go through DataModule1->connection, so the data module must exist
 * before any of them runs.
 */
#include "app/frame/frmMain.h"

#include "app/controls/Background.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/pages/AboutPage.h"
#include "app/pages/ConsumePage.h"
#include "app/pages/DepositPage.h"
#include "app/pages/MemberPage.h"
#include "app/pages/OtherPage.h"
#include "app/pages/QueryPage.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "common/Version.h"
#include "members/Members.h"
#include "transactions/LedgerLimits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Potkit记账工具"));
    // CustomizeWindowHint turns off the default title bar buttons, so just the ones listed appear.
    // Maximize is left out, in keeping with the fixed size set below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(SongFont(14));
    setFixedSize(940, 519);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSummaryBar());

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet2 = new TConsumePage(PageControl1);
    TabSheet1 = new TDepositPage(PageControl1);
    TabSheet3 = new TMemberPage(PageControl1);
    TabSheet8 = new TQueryPage(PageControl1);
    TabSheet4 = new TOtherPage(PageControl1);
    TabSheet5 = new TAboutPage(PageControl1);
    // The order of this table fixes the tab indexes that PageControl1Change switches on, and the
    // numbers in the member names do not follow it: TabSheet2 is index 0 and TabSheet1 is index 1.
    // Moving a row means moving its case there too.
    const struct {
        QWidget* page;
        const char16_t* caption;
        QStyle::StandardPixmap icon;
    } pages[] = {
        {TabSheet2, u"消费登记", QStyle::SP_FileDialogListView},
        {TabSheet1, u"缴费登记", QStyle::SP_DialogSaveButton},
        {TabSheet3, u"人员维护", QStyle::SP_DirHomeIcon},
        {TabSheet8, u"查询", QStyle::SP_FileDialogContentsView},
        {TabSheet4, u"其它", QStyle::SP_FileDialogDetailedView},
        {TabSheet5, u"关于", QStyle::SP_MessageBoxInformation},
    };
    // One pixmap per tab: the style's icons would read every size they come in from their files.
    for (const auto& def : pages)
        PageControl1->addTab(def.page, QIcon(style()->standardPixmap(def.icon, nullptr, this)),
                             QString::fromUtf16(def.caption));
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1->setFixedHeight(19);
    statusBar1->setSizeGripEnabled(false);
    // Callers address the panels by position, 0 to 3, so index 1 is the panel 150 pixels wide. The
    // object name takes the list's size before the append, which gives StatusBar1Panel0 to
    // StatusBar1Panel3.
    for (int width : {60, 150, 60, 50}) {
        auto* panel = new QLabel(statusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(m_statusPanels.size()));
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar1->addWidget(panel);
        m_statusPanels.append(panel);
    }
    setStatusBar(statusBar1);

    // Creation: the version, the default dates and page 0 here; the lists, which need the database, when
    // the login has passed (LoadLists).
    TabSheet5->setVersion(GetFileVersionString(QCoreApplication::applicationFilePath()));
    SetDefaultDates();
    PageControl1->setCurrentIndex(0);
    // Connected after page 0 was made active, so making it active ran no page-change handling.
    ConnectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // These three pages change the totals by booking, so the summary alone is recomputed; their
    // lists are read again when a tab is next entered.
    for (TBookingPage* page : std::initializer_list<TBookingPage*>{TabSheet2, TabSheet1, TabSheet3})
        ConnectGuarded(page, &TBookingPage::committed, this, [this] { RefreshSummary(); });
    ConnectGuarded(TabSheet4, &TOtherPage::restored, this, [this] { ReloadAll(); });
}

// Calls PageControl1Change directly because the tab index stays the same here, so currentChanged
// would not fire and the page in view would keep rows from the replaced file.
void TfrmMain::ReloadAll()
{
    RefreshSummary();
    LoadLists();
    PageControl1Change();
}

// Defaulted here rather than in the header, which merely forward-declares LedgerSumsReader:
// destroying the unique_ptr needs the complete type.
TfrmMain::~TfrmMain() = default;

void TfrmMain::LoadLists()
{
    LoadConsumeMembers();
    TabSheet2->LoadReasonCombo();
}

// The returned bar is reparented when the constructor adds it to the central layout. The three
// value labels stay blank until RefreshSummary runs.
QWidget* TfrmMain::buildSummaryBar()
{
    auto* panel6 = new QWidget(this);
    panel6->setObjectName(QStringLiteral("Panel6"));
    panel6->setFixedHeight(25);
    auto* layout = new QHBoxLayout(panel6);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    // Adds one caption and value pair and returns the value label alone, since the caption never
    // changes afterwards.
    auto addPair = [&](const QString& caption, const QString& name, const char* colour) {
        auto* captionLabel = new QLabel(caption, panel6);
        captionLabel->setFont(SongFont(13, true));
        captionLabel->setStyleSheet(QStringLiteral("color: maroon;"));
        auto* value = new QLabel(panel6);
        value->setObjectName(name);
        value->setFont(SongFont(13));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
        value->setMinimumWidth(120);
        layout->addWidget(captionLabel);
        layout->addWidget(value);
        layout->addSpacing(24);
        return value;
    };
    Label_Balance = addPair(QStringLiteral("总余额:"), QStringLiteral("Label_Balance"), "blue");
    Label_Advanced = addPair(QStringLiteral("垫付额:"), QStringLiteral("Label_Advanced"), "lime");
    Label_QianFei = addPair(QStringLiteral("欠费额:"), QStringLiteral("Label_QianFei"), "red");
    layout->addStretch();
    return panel6;
}

// The panel index must be 0 to 3; at() does not extend the list.
void TfrmMain::setStatusPanelText(int panel, const QString& text)
{
    m_statusPanels.at(panel)->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    return m_statusPanels.at(panel)->text();
}

// Qt sends a show event each time the window is shown again, so m_shown limits the centring, the
// first totals and the sums reader to the first one.
void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Shifts the window by the distance between the two centres. With an available area of 1920 x
    // 1040 at the origin and a 940 x 550 frame at (100, 100), the centres are (959, 519) and (569,
    // 374), so it moves to (490, 245).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    RunGuarded([this] { RefreshSummary(); });
    m_sumsReader = std::make_unique<LedgerSumsReader>(DataModule1->connection);
    m_sumsTimer = new QTimer(this);
    // With an interval of 0 the timer fires whenever the event loop has nothing else pending, so
    // each step must be short to keep the window responsive. Returning early leaves the timer
    // running, and the step is tried again on a later pass.
    connect(m_sumsTimer, &QTimer::timeout, this, [this] {
        // A login, a re-keying or a backup on another thread has the connection, and may reopen it.
        if (WorkingInBackground())
            return;
        bool more = false;
        // An exception must not escape into Qt's event loop. Catching it leaves more false, which
        // stops the timer instead of repeating the failing step.
        try {
            more = m_sumsReader->step();
        } catch (const std::exception&) {
            // The first booking reads the sums itself and says what went wrong.
        }
        if (!more)
            m_sumsTimer->stop();
    });
    m_sumsTimer->start(0);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::exit(0);
}

// Reloads on entry, so a member added on the maintenance page is in the pick list when the
// consumption page is next opened. The about page, index 5, has nothing to load and falls to the
// default.
void TfrmMain::PageControl1Change()
{
    switch (PageControl1->currentIndex()) {
    case 0:
        LoadConsumeMembers();
        TabSheet2->LoadReasonCombo();
        TabSheet2->resetPayDepFlag();
        break;
    case 1:
        LoadDepositMembers();
        break;
    case 2:
        TabSheet3->QueryMembers();
        break;
    case 3:
        TabSheet8->LoadQueryFilters();
        break;
    case 4:
        LoadMailMembers();
        TabSheet4->LoadArrearsMembers();
        TabSheet4->LoadReasonList();
        TabSheet4->LoadMailSettings();
        TabSheet4->ShowLastBackup();
        break;
    default:
        break;
    }
}

void TfrmMain::RefreshSummary()
{
    // ComputeSummary runs before the first setText, so if it throws, none of the three labels
    // receives a new figure from this function.
    ShowTotals({Label_Balance, Label_Advanced, Label_QianFei}, [this] {
        const Summary summary = ComputeSummary(DataModule1->connection);
        Label_Balance->setText(FormatMoney(summary.balance));
        Label_Advanced->setText(FormatMoney(summary.advanced));
        Label_QianFei->setText(FormatMoney(summary.arrears));
    });
}

void TfrmMain::LoadConsumeMembers()
{
    TabSheet2->setConsumeMembers(ActiveMembers(DataModule1->connection));
}

void TfrmMain::LoadDepositMembers()
{
    TabSheet1->setDepositMembers(ActiveMembers(DataModule1->connection));
}

void TfrmMain::LoadMailMembers()
{
    TabSheet4->setMailMembers(ActiveMembers(DataModule1->connection));
}

void TfrmMain::SetDefaultDates()
{
    // Read once, so that the four pages agree on the date even when midnight passes between the
    // calls.
    const QDate today = Clock::today();
    TabSheet2->setDefaultDates(today);
    TabSheet1->setDefaultDates(today);
    TabSheet3->setDefaultDates(today);
    TabSheet4->setDefaultDates(today);
}
