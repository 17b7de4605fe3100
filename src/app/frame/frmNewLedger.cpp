/*
 * Asks for the first admin password and creates the ledger file before the dialog closes.
 * btnNewOkClick checks the password, compares the two entries, creates the file and then accepts,
 * so an Accepted result means that the file exists and password() holds its key. Each failed check
 * leaves the dialog open for another try.
 */
#include "app/frame/frmNewLedger.h"

#include "admin/Admin.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The path is made absolute once, so the label and CreateDatabase use the same location even if
// the working directory changes while the dialog is open.
TfrmNewLedger::TfrmNewLedger(const QString& fileName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_fileName(QFileInfo(fileName).absoluteFilePath())
{
    setObjectName(QStringLiteral("frmNewLedger"));
    setWindowTitle(QStringLiteral("新建账本"));
    setFont(SongFont(14));

    auto* grid = new QGridLayout(this);
    auto* intro = MakeLabel(QStringLiteral("还没有账本. 新账本将建在:"), this);
    labelNewPath = MakeLabel(m_fileName, this, QStringLiteral("labelNewPath"));
    // A long folder name wraps rather than widening the dialog past the screen; it can be copied.
    labelNewPath->setWordWrap(true);
    labelNewPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelNewPath->setMinimumWidth(320);
    auto* hint = MakeLabel(QStringLiteral("请设定管理员 admin 的登录密码:"), this);
    edNewPwd = new QLineEdit(this);
    edNewPwd->setObjectName(QStringLiteral("edNewPwd"));
    edNewPwd->setEchoMode(QLineEdit::Password);
    edNewPwd2 = new QLineEdit(this);
    edNewPwd2->setObjectName(QStringLiteral("edNewPwd2"));
    edNewPwd2->setEchoMode(QLineEdit::Password);

    grid->addWidget(intro, 0, 0, 1, 2);
    grid->addWidget(labelNewPath, 1, 0, 1, 2);
    grid->addWidget(hint, 2, 0, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("密    码"), this), 3, 0);
    grid->addWidget(edNewPwd, 3, 1);
    grid->addWidget(MakeLabel(QStringLiteral("确认密码"), this), 4, 0);
    grid->addWidget(edNewPwd2, 4, 1);

    auto* buttons = new QHBoxLayout;
    btnNewOk = MakeButton(QStringLiteral("btnNewOk"), QStringLiteral("确定"), this);
    btnNewOk->setDefault(true);
    btnNewCancel = MakeButton(QStringLiteral("btnNewCancel"), QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(btnNewOk);
    buttons->addWidget(btnNewCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    // The layout sets the dialog's size from its contents, and the user cannot drag it larger or
    // smaller.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // CreateDatabase can throw and btnNewOkClick does not catch, so this click goes through the
    // guard; cancelling just closes the dialog and needs none.
    ConnectGuarded(btnNewOk, &QPushButton::clicked, this, [this] { btnNewOkClick(); });
    connect(btnNewCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewLedger::btnNewOkClick()
{
    const QString password = edNewPwd->text();
    if (!IsUsablePassword(password)) {
        Dialogs::warning(QStringLiteral("请输入密码."));
        return;
    }
    // The comparison is exact, case included: "Abc1" and "abc1" count as different. It must come
    // before the creation, because the file is keyed with the first entry and a typing slip would
    // lock the keeper out.
    if (password != edNewPwd2->text()) {
        Dialogs::warning(QStringLiteral("两次输入的密码不一致."));
        return;
    }
    // The same creation as the creation program's: keyed with this password, made under a name of its own
    // and put in place when complete, never over a file that is there.
    CreateDatabase(m_fileName, password);
    // Stored after CreateDatabase has returned. If that throws, password() stays empty and the
    // dialog stays open.
    m_password = password;
    accept();
}
