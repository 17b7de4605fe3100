#include "app/frame/frmLogin.h"

#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmMain.h"
#include "app/frame/frmNewLedger.h"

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
    if (NothingAt(DataModule1->connection.fileName()) && !createLedger())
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
    // A file that is no ledger, or one the program could not save into, is named here rather than by the
    // engine's error at the first statement or the first save.
    DataModule1->connection.checkLedger();
    Query& query2 = DataModule1->query2;
    query2.open(QStringLiteral("select pwd from t_user where login_id=?"), {loginId});
    if (query2.fieldText(QStringLiteral("pwd")) != Md5Hex(password)) {
        Dialogs::error(QStringLiteral("登录用户或密码错误."));
        return;
    }
    // The main window is made once; the login window then stays hidden for the rest of the run.
    prepareMainWindow();
    m_main = m_prepared.release();
    m_main->LoadLists();
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    m_main->setStatusPanelText(0, loginId);
    m_main->setStatusPanelText(1, ShortDateTimeText(Clock::now()));
    m_main->show();
    hide();
}

TfrmMain* TfrmLogin::mainWindow() const
{
    return m_main.data();
}
