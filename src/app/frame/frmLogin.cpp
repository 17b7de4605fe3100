#include "app/frame/frmLogin.h"

#include "admin/Login.h"
#include "app/controls/Background.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/frame/Backups.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmMain.h"
#include "app/frame/frmNewLedger.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "store/DbError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setFont(SongFont(14));
    setFixedSize(297, 144);

    auto* label1 = new QLabel(QStringLiteral("用  户"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(40, 22, 50, 22);
    m_edLoginId = new QLineEdit(QStringLiteral("admin"), this);
    m_edLoginId->setObjectName(QStringLiteral("edLoginId"));
    m_edLoginId->setGeometry(96, 20, 160, 24);

    auto* label2 = new QLabel(QStringLiteral("密  码"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(40, 58, 50, 22);
    m_edPwd = new QLineEdit(this);
    m_edPwd->setObjectName(QStringLiteral("edPwd"));
    m_edPwd->setEchoMode(QLineEdit::Password);
    m_edPwd->setGeometry(96, 56, 160, 24);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 92, 281, 4);

    auto* btnLogin = new QPushButton(QStringLiteral("确定(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setGeometry(96, 104, 80, 28);
    btnLogin->setDefault(true);
    btnLogin->setAutoDefault(true);
    auto* bitBtn1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1->setGeometry(186, 104, 80, 28);
    bitBtn1->setAutoDefault(false);

    ConnectGuarded(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    ConnectGuarded(bitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edPwd->setFocus();
    // Once the login window is up, the main window's controls are made while the keeper types (and the
    // database opens), so the main window follows the login at once.
    QTimer::singleShot(0, this, [this] {
        if (!m_main)
            prepareMainWindow();
    });
}

void TfrmLogin::prepareMainWindow()
{
    if (m_prepared && m_preparedFor == DataModule1)
        return;
    m_prepared = std::make_unique<TfrmMain>();
    m_preparedFor = DataModule1;
}

void TfrmLogin::closeEvent(QCloseEvent* event)
{
    event->accept();
    BitBtn1Click();
}

void TfrmLogin::reject()
{
    BitBtn1Click();
}

void TfrmLogin::BitBtn1Click()
{
    QApplication::exit(0);
}

namespace {

// Whether the name is certainly free: one in a folder this user may not search may well be taken.
bool NothingAt(const QString& fileName)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(fileName).constData(), &st) != 0 && errno == ENOENT;
}

} // namespace

bool TfrmLogin::createLedger()
{
    // The open tried in the background found no file; the one made here is opened afresh.
    Connection& connection = DataModule1->connection;
    connection.close();
    TfrmNewLedger frmNewLedger(connection.fileName(), this);
    if (Dialogs::execModal(frmNewLedger) != QDialog::Accepted)
        return false;
    // The new file knows the admin login alone.
    m_edLoginId->setText(QStringLiteral("admin"));
    m_edPwd->setText(frmNewLedger.password());
    return true;
}

void TfrmLogin::btnLoginClick()
{
    // At the first start there is no ledger to log in to: the keeper makes it here. Anything at the
    // file's place, even a link to nothing, is left to the engine, which says why it will not open.
    const bool firstStart = NothingAt(DataModule1->connection.fileName());
    if (firstStart && !createLedger())
        return;
    const QString loginId = m_edLoginId->text();
    const QString password = m_edPwd->text();
    if (TrimText(loginId).isEmpty()) {
        Dialogs::warning(QStringLiteral("请输入用户."));
        return;
    }
    if (TrimText(password).isEmpty()) {
        Dialogs::warning(QStringLiteral("请输入密码."));
        return;
    }
    // Deriving the key from the password takes about a second: it runs off the window's thread.
    Connection& connection = DataModule1->connection;
    if (!RunPainted([&] { return CheckLogin(connection, loginId, password); })) {
        Dialogs::error(QStringLiteral("登录用户或密码错误."));
        return;
    }
    // Before anything can be written; a ledger made just now holds nothing to keep.
    if (!firstStart)
        BackUpForTheDay();
    // The main window is made once; the login window then stays hidden for the rest of the run.
    prepareMainWindow();
    m_main = m_prepared.release();
    m_main->LoadLists();
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    m_main->setStatusPanelText(0, loginId);
    m_main->setStatusPanelText(1, ShortDateTimeText(Clock::now()));
    m_main->show();
    hide();
    offerToLock(password);
}

void TfrmLogin::offerToLock(const QString& password)
{
    Connection& connection = DataModule1->connection;
    if (!LockOffered(connection, password))
        return;
    const QString question =
        LockUsesLoginPassword(connection)
            ? QStringLiteral("账本文件还是用以前的数据库密码加密的, 拿到这个文件的人都能打开它. "
                             "要改用登录密码给它加密吗? 以后只有知道 admin 登录密码的人才能打开它.")
            : QStringLiteral("账本文件是用设置中的数据库密码按以前的方式加密的, 猜它的密码很快. "
                             "要按现在的方式重新加密吗? 密码仍是设置中的数据库密码, 不是登录密码.");
    if (!Dialogs::confirm(question) || !BackUpLedger(BackupKind::Automatic))
        return;
    try {
        RekeyWithProgress(
            connection, QStringLiteral("正在重新加密账本文件, 请稍候..."),
            [&](const CopyCancelled& cancelled) { LockLedger(connection, password, cancelled); });
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("账本文件没有重新加密, 它仍是原来的样子: %1").arg(e.message()));
        return;
    }
    Dialogs::information(QStringLiteral("账本文件已重新加密."));
}

TfrmMain* TfrmLogin::mainWindow() const
{
    return m_main.data();
}
