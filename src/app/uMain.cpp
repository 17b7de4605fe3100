/*
 * Builds the main window and runs what its pages share: summary bar, status panels, member pick
 * lists and default dates. The constructor has each page built by its own method, then fills what
 * page 0 needs, and only after that listens for page changes. From then on PageControl1Change
 * loads the members for the page being opened, where it needs them. FillPickList keeps each id
 * list in step with its check-list, so an item leads back to a member id. The summary is first
 * computed when the window is first shown.
 */
#include "uMain.h"

#include "CheckList.h"
#include "Fonts.h"
#include "Guard.h"
#include "Widgets.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "common/Version.h"
#include "members/Members.h"
#include "uDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

void FillPickList(Query& query, QStringList& ids, CheckList* list, const QList<QComboBox*>& combos,
                  QCheckBox* selectAll)
{
    // Read before anything is cleared, so a failing query leaves the old lists whole.
    const QVector<MemberItem> members = ActiveMembers(query);
    ids.clear();
    list->clear();
    // Each box starts with a blank entry, so its positions run one ahead of ids. With members 7
    // and 9, the second is item 1 in the check-list and ids[1], but entry 2 in the box.
    for (QComboBox* combo : combos) {
        combo->clear();
        combo->addItem(QString());
    }
    for (const MemberItem& member : members) {
        ids.append(QString::number(member.id));
        list->addName(member.name);
        for (QComboBox* combo : combos)
            combo->addItem(member.name);
    }
    selectAll->setChecked(false);
}

// Ticked: "全不选" and every item ticked; unticked: "全选" and every item unticked.
void ApplySelectAll(QCheckBox* box, CheckList* list)
{
    // The caption names what the next click will do, not the present state.
    const bool ticked = box->isChecked();
    box->setText(ticked ? QStringLiteral("全不选") : QStringLiteral("全选"));
    list->setAllChecked(ticked);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Potkit记账工具"));
    // With CustomizeWindowHint the title bar gets just the parts named here, so there is no
    // maximise button, which suits the fixed size.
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
    struct PageDef {
        const char16_t* name;
        const char16_t* caption;
        QStyle::StandardPixmap icon;
        void (TfrmMain::*build)(QWidget*);
    };
    // The order gives the indexes that PageControl1Change switches on: 0 consumption, 1 deposits,
    // 2 members, 4 the other page. Moving a line here means changing the cases there.
    const PageDef pages[] = {
        {u"TabSheet2", u"消费登记", QStyle::SP_FileDialogListView, &TfrmMain::buildConsumePage},
        {u"TabSheet1", u"缴费登记", QStyle::SP_DialogSaveButton, &TfrmMain::buildDepositPage},
        {u"TabSheet3", u"人员维护", QStyle::SP_DirHomeIcon, &TfrmMain::buildMemberPage},
        {u"TabSheet8", u"查询", QStyle::SP_FileDialogContentsView, &TfrmMain::buildQueryPage},
        {u"TabSheet4", u"其它", QStyle::SP_FileDialogDetailedView, &TfrmMain::buildOtherPage},
        {u"TabSheet5", u"关于", QStyle::SP_MessageBoxInformation, &TfrmMain::buildAboutPage},
    };
    for (const PageDef& def : pages) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QString::fromUtf16(def.name));
        (this->*def.build)(page);
        PageControl1->addTab(page, style()->standardIcon(def.icon), QString::fromUtf16(def.caption));
    }
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1->setFixedHeight(19);
    statusBar1->setSizeGripEnabled(false);
    // The list's size is read before the panel is appended, so the names run from StatusBar1Panel0
    // to StatusBar1Panel3 and match the index that setStatusPanelText takes.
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

    // Creation, in order: version, the consumption pick list, the default dates, page 0.
    labelVersion->setText(GetFileVersionString(QCoreApplication::applicationFilePath()));
    // The lists and pickers filled from here on start as null pointers, so the page builders must
    // have created them by now.
    LoadConsumeMembers();
    SetDefaultDates();
    PageControl1->setCurrentIndex(0);
    // Connected after page 0 was made active, so making it active ran no page-change handling.
    ConnectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

TfrmMain::~TfrmMain() = default;

QWidget* TfrmMain::buildSummaryBar()
{
    auto* panel6 = new QWidget(this);
    panel6->setObjectName(QStringLiteral("Panel6"));
    panel6->setFixedHeight(25);
    auto* layout = new QHBoxLayout(panel6);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    // Adds a caption with its value label to the bar and returns the value label, which is kept
    // for RefreshSummary to fill.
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

void TfrmMain::setStatusPanelText(int panel, const QString& text)
{
    m_statusPanels.at(panel)->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    return m_statusPanels.at(panel)->text();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for example when the window is restored; it is centred and the
    // summary computed only the first time.
    if (m_shown)
        return;
    m_shown = true;
    // Moves by the distance between the centre of the screen's free area and that of the window
    // with its frame. With centres at (960, 520) and (570, 375) and pos() at (100, 100), the new
    // position is (490, 245).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    RunGuarded([this] { RefreshSummary(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Ends the event loop outright, even if another window still exists.
    QApplication::exit(0);
}

// On pages 0, 1 and 4 the lists are cleared and read again: member changes made elsewhere show up,
// but choices made before are lost. Pages 3 and 5 load nothing.
void TfrmMain::PageControl1Change()
{
    switch (PageControl1->currentIndex()) {
    case 0:
        LoadConsumeMembers();
        chkPayDepFlag->setChecked(false);
        chkPayDepFlag->setEnabled(false);
        break;
    case 1:
        LoadDepositMembers();
        break;
    case 2:
        QueryMembers();
        break;
    case 4:
        LoadMailMembers();
        break;
    default:
        break;
    }
}

void TfrmMain::RefreshSummary()
{
    // Computed whole first: if it throws, the three labels keep their old figures together.
    const Summary summary = ComputeSummary(DataModule1->queryBal);
    Label_Balance->setText(FormatMoney(summary.balance));
    Label_Advanced->setText(FormatMoney(summary.advanced));
    Label_QianFei->setText(FormatMoney(summary.arrears));
}

// The three loads share query1. They can, because ActiveMembers returns its rows as a list before
// the next load begins.
void TfrmMain::LoadConsumeMembers()
{
    FillPickList(DataModule1->query1, consumeMemberIds, checkListConsume, {cbCName, cbPayer}, chkConsume);
}

void TfrmMain::LoadDepositMembers()
{
    FillPickList(DataModule1->query1, depositMemberIds, checkListDeposit, {cbPName}, chkDeposit);
}

void TfrmMain::LoadMailMembers()
{
    FillPickList(DataModule1->query1, mailMemberIds, checkListAcnt, {}, chkAccount);
}

void TfrmMain::SetDefaultDates()
{
    // Read once, so that all pickers agree even if midnight passes meanwhile. Ranges start 30 days
    // back, not a calendar month: 31 March gives 1 March.
    const QDate today = Clock::today();
    const QDate monthAgo = today.addDays(-30);
    const std::pair<QDateEdit*, QDate> starts[] = {
        {consumeDatePicker, today},  {depositDatePicker, today}, {datePicker, monthAgo}, {datePicker2, today},
        {dtPicker, monthAgo},        {dtPicker2, today},         {dpConsume1, monthAgo}, {dpConsume2, today},
        {DateTimePicker1, monthAgo}, {DateTimePicker2, today},
    };
    for (const auto& [picker, date] : starts) {
        // Handlers connected to a picker's date change stay quiet while the defaults are set.
        const QSignalBlocker quiet(picker);
        picker->setDate(date);
    }
}

void TfrmMain::chkConsumeClick()
{
    ApplySelectAll(chkConsume, checkListConsume);
}

void TfrmMain::chkDepositClick()
{
    ApplySelectAll(chkDeposit, checkListDeposit);
}

void TfrmMain::chkAccountClick()
{
    ApplySelectAll(chkAccount, checkListAcnt);
}

void TfrmMain::chkQianFeiClick()
{
    ApplySelectAll(chkQianFei, checkList3);
}
