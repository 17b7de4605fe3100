#include "app/pages/OtherPage.h"

#include "app/controls/CheckList.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "admin/Admin.h"
#include "admin/Reasons.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "export/ExportFile.h"
#include "export/FullExport.h"
#include "mail/SmtpClient.h"
#include "members/Members.h"
#include "store/Settings.h"
#include "app/frame/DataModule.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* MakeEdit(const QString& name, QWidget* parent, bool masked = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        // The mask is "*", not the style's dot.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    return edit;
}

// A button above its check-list's top right corner, beside the select-all box.
QHBoxLayout* SelectAllRow(QCheckBox* selectAll, QPushButton* send)
{
    auto* row = new QHBoxLayout;
    row->addWidget(selectAll);
    row->addStretch();
    row->addWidget(send);
    return row;
}

} // namespace

TOtherPage::TOtherPage(QWidget* parent) : TLazyPage(parent), IdSMTP1(std::make_unique<SmtpClient>())
{
    setObjectName(QStringLiteral("TabSheet4"));
}

void TOtherPage::build()
{
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto* password = new QGroupBox(QStringLiteral("修改登录密码"), this);
    auto* passwordLayout = new QHBoxLayout(password);
    edPassword = MakeEdit(QStringLiteral("edPassword"), password, true);
    btnSavePwd = MakeButton(QStringLiteral("btnSavePwd"), QStringLiteral("确定"), password);
    passwordLayout->addWidget(MakeLabel(QStringLiteral("登录密码"), password));
    passwordLayout->addWidget(edPassword, 1);
    passwordLayout->addWidget(btnSavePwd);
    left->addWidget(password);

    auto* data = new QGroupBox(QStringLiteral("数据管理"), this);
    auto* dataLayout = new QHBoxLayout(data);
    btnClearData = MakeButton(QStringLiteral("btnClearData"), QStringLiteral("数据清理"), data);
    btnExportAllData = MakeButton(QStringLiteral("btnExportAllData"), QStringLiteral("导出Excel"), data);
    btnExportAllData->setFixedSize(75, 25);
    dataLayout->addWidget(btnClearData);
    dataLayout->addWidget(btnExportAllData);
    dataLayout->addStretch();
    left->addWidget(data);

    auto* reasons = new QGroupBox(QStringLiteral("消费事由"), this);
    auto* reasonLayout = new QGridLayout(reasons);
    listboxReason = new QListWidget(reasons);
    listboxReason->setObjectName(QStringLiteral("listboxReason"));
    listboxReason->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnAddReason = MakeButton(QStringLiteral("btnAddReason"), QStringLiteral("增加"), reasons);
    btnDeleteReason = MakeButton(QStringLiteral("btnDeleteReason"), QStringLiteral("删除"), reasons);
    reasonLayout->addWidget(listboxReason, 0, 0, 3, 1);
    reasonLayout->addWidget(btnAddReason, 0, 1);
    reasonLayout->addWidget(btnDeleteReason, 1, 1);
    reasonLayout->setRowStretch(2, 1);
    left->addWidget(reasons, 1);

    auto* account = new QGroupBox(QStringLiteral("邮箱账户配置"), this);
    auto* accountGrid = new QGridLayout(account);
    edSmtp = MakeEdit(QStringLiteral("edSmtp"), account);
    edPort = MakeEdit(QStringLiteral("edPort"), account);
    edLoginId = MakeEdit(QStringLiteral("edLoginId"), account);
    edMailPwd = MakeEdit(QStringLiteral("edMailPwd"), account, true);
    btnSaveMailCfg = MakeButton(QStringLiteral("btnSaveMailCfg"), QStringLiteral("确定(&O)"), account);
    accountGrid->addWidget(MakeRequiredLabel(QStringLiteral("SMTP地址"), account), 0, 0);
    accountGrid->addWidget(edSmtp, 0, 1);
    accountGrid->addWidget(MakeRequiredLabel(QStringLiteral("端口"), account), 0, 2);
    accountGrid->addWidget(edPort, 0, 3);
    accountGrid->addWidget(MakeRequiredLabel(QStringLiteral("发送邮箱"), account), 1, 0);
    accountGrid->addWidget(edLoginId, 1, 1);
    accountGrid->addWidget(MakeRequiredLabel(QStringLiteral("密码"), account), 1, 2);
    accountGrid->addWidget(edMailPwd, 1, 3);
    accountGrid->addWidget(btnSaveMailCfg, 1, 4);
    accountGrid->setColumnStretch(1, 3);
    accountGrid->setColumnStretch(3, 2);
    right->addWidget(account);

    auto* statements = new QGroupBox(QStringLiteral("账单发送"), this);
    auto* statementGrid = new QGridLayout(statements);
    chkAccount = MakeSelectAll(QStringLiteral("chkAccount"), statements);
    checkListAcnt = new CheckList(QStringLiteral("checkListAcnt"), 3, statements);
    DateTimePicker1 = MakeDatePicker(QStringLiteral("DateTimePicker1"), statements);
    DateTimePicker2 = MakeDatePicker(QStringLiteral("DateTimePicker2"), statements);
    btnSendAcc = MakeButton(QStringLiteral("btnSendAcc"), QStringLiteral("发送邮件"), statements);
    statementGrid->addWidget(chkAccount, 0, 0);
    statementGrid->addWidget(MakeLabel(QStringLiteral("从"), statements), 0, 1, Qt::AlignRight);
    statementGrid->addWidget(DateTimePicker1, 0, 2);
    statementGrid->addWidget(MakeLabel(QStringLiteral("至"), statements), 0, 3);
    statementGrid->addWidget(DateTimePicker2, 0, 4);
    statementGrid->addWidget(btnSendAcc, 0, 5);
    statementGrid->addWidget(checkListAcnt, 1, 0, 1, 6);
    statementGrid->setColumnStretch(1, 1);
    right->addWidget(statements, 3);

    auto* arrears = new QGroupBox(QStringLiteral("欠费通知"), this);
    auto* arrearsLayout = new QVBoxLayout(arrears);
    chkQianFei = MakeSelectAll(QStringLiteral("chkQianFei"), arrears);
    checkList3 = new CheckList(QStringLiteral("checkList3"), 1, arrears);
    btnSendCuijiao = MakeButton(QStringLiteral("btnSendCuijiao"), QStringLiteral("发送邮件"), arrears);
    arrearsLayout->addLayout(SelectAllRow(chkQianFei, btnSendCuijiao));
    arrearsLayout->addWidget(checkList3);
    right->addWidget(arrears, 2);

    ConnectGuarded(chkAccount, &QCheckBox::toggled, this, [this] { chkAccountClick(); });
    ConnectGuarded(chkQianFei, &QCheckBox::toggled, this, [this] { chkQianFeiClick(); });
    ConnectGuarded(btnSavePwd, &QPushButton::clicked, this, [this] { btnSavePwdClick(); });
    ConnectGuarded(btnClearData, &QPushButton::clicked, this, [this] { btnClearDataClick(); });
    ConnectGuarded(btnExportAllData, &QPushButton::clicked, this, [this] { btnExportAllDataClick(); });
    ConnectGuarded(btnAddReason, &QPushButton::clicked, this, [this] { btnAddReasonClick(); });
    ConnectGuarded(btnDeleteReason, &QPushButton::clicked, this, [this] { btnDeleteReasonClick(); });
    ConnectGuarded(btnSaveMailCfg, &QPushButton::clicked, this, [this] { btnSaveMailCfgClick(); });
    ConnectGuarded(btnSendAcc, &QPushButton::clicked, this, [this] { btnSendAccClick(); });
    ConnectGuarded(btnSendCuijiao, &QPushButton::clicked, this, [this] { btnSendCuijiaoClick(); });
}

TOtherPage::~TOtherPage() = default;

void TOtherPage::setMailMembers(const QVector<MemberItem>& members)
{
    ensureBuilt();
    FillPickList(members, mailMemberIds, checkListAcnt, {}, chkAccount);
}

void TOtherPage::applyDefaultDates(const QDate& today)
{
    SetPickerDates({{DateTimePicker1, today.addDays(-30)}, {DateTimePicker2, today}});
}

void TOtherPage::chkAccountClick()
{
    ApplySelectAll(chkAccount, checkListAcnt);
}

void TOtherPage::chkQianFeiClick()
{
    ApplySelectAll(chkQianFei, checkList3);
}

void TOtherPage::btnSavePwdClick()
{
    const QString password = edPassword->text();
    if (!IsUsablePassword(password))
        return;
    if (!Dialogs::confirm(QStringLiteral("确定要修改密码吗?")))
        return;
    ChangeAdminPassword(DataModule1->connection, password);
    Dialogs::information(QStringLiteral("保存成功."));
}

void TOtherPage::btnClearDataClick()
{
    if (!Dialogs::confirm(QStringLiteral("确定清理数据吗(此操作不可恢复)?")))
        return;
    ClearLedger(DataModule1->connection);
}

void TOtherPage::btnExportAllDataClick()
{
    const std::optional<QString> folder =
        Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), ExportStartFolder(QDir::homePath()));
    if (!folder)
        return;
    const QString filePath = ExportFilePath(*folder, FullExportFileName(Clock::today()));
    bool done = false;
    try {
        const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在导出数据..."), 0);
        done = ExportAllData(DataModule1->connection, filePath, [&progress](qint64 written, qint64 total) {
            return Dialogs::advance(*progress, written, total);
        });
    } catch (const XlsError& e) {
        Dialogs::error(QStringLiteral("导出Excel失败,错误信息:") + e.message());
        return;
    }
    if (done)
        Dialogs::information(QStringLiteral("导出Excel成功"));
}

void TOtherPage::LoadReasonList()
{
    ensureBuilt();
    const QStringList reasons = LoadReasons(DataModule1->connection);
    listboxReason->clear();
    listboxReason->addItems(reasons);
}

void TOtherPage::btnAddReasonClick()
{
    const std::optional<QString> reason =
        Dialogs::input(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255);
    if (!reason || TrimText(*reason).isEmpty())
        return;
    AddReason(DataModule1->connection, *reason);
    LoadReasonList();
}

void TOtherPage::btnDeleteReasonClick()
{
    for (int i = 0; i < listboxReason->count(); ++i)
        if (listboxReason->item(i)->isSelected())
            DeleteReason(DataModule1->connection, listboxReason->item(i)->text());
    LoadReasonList();
}

MailAccount TOtherPage::mailAccount() const
{
    return {edSmtp->text(), edPort->text(), edLoginId->text(), edMailPwd->text()};
}

void TOtherPage::LoadMailSettings()
{
    ensureBuilt();
    MailAccount account = mailAccount();
    LoadMailAccount(DataModule1->connection, account);
    edSmtp->setText(account.smtp);
    edPort->setText(account.port);
    edLoginId->setText(account.user);
    edMailPwd->setText(account.password);
}

void TOtherPage::btnSaveMailCfgClick()
{
    SaveMailAccount(DataModule1->connection, mailAccount());
    Dialogs::information(QStringLiteral("保存成功."));
    // The open connection was made with the old settings.
    IdSMTP1->disconnect();
}

bool TOtherPage::CheckMailSettings()
{
    const QStringList problems = MailAccountProblems(mailAccount());
    for (const QString& problem : problems)
        Dialogs::error(problem);
    return problems.isEmpty();
}

void TOtherPage::LoadArrearsMembers()
{
    ensureBuilt();
    const QVector<ArrearsMember> members = ArrearsMembers(DataModule1->connection);
    arrearsMemberIds.clear();
    checkList3->clear();
    for (const ArrearsMember& member : members) {
        arrearsMemberIds.append(QString::number(member.id));
        checkList3->addName(member.itemText);
    }
    chkQianFei->setChecked(false);
}

void TOtherPage::sendMails(const CheckList* list, const QStringList& ids, const MailRunner& run,
                           QString (*doneText)(const QStringList&))
{
    if (!CheckMailSettings())
        return;
    const QVector<ChosenMember> chosen = TickedMembers<ChosenMember>(list, ids);
    // An arrears item reads "name|amount"; the progress names the member alone.
    QStringList names = MemberNames(chosen);
    for (QString& name : names)
        name = name.section(u'|', 0, 0);
    if (chosen.isEmpty())
        return;
    const int total = static_cast<int>(chosen.size());
    const auto label = [&names, total](int index) {
        return QStringLiteral("正在发送邮件(%1/%2): %3").arg(index + 1).arg(total).arg(names.at(index));
    };
    QStringList sent;
    {
        const std::unique_ptr<Progress> progress = Dialogs::progress(label(0), total);
        progress->setCancelHandler([this] { IdSMTP1->cancel(); });
        MailRunCallbacks callbacks;
        callbacks.failed = [](const QString& text) { Dialogs::error(text); };
        callbacks.progress = [&](int done, int) {
            if (done < total)
                progress->setLabelText(label(done));
            progress->setValue(done);
            return !progress->wasCanceled();
        };
        sent = run(mailAccount(), chosen, callbacks);
    }
    if (!sent.isEmpty())
        Dialogs::information(doneText(sent));
}

void TOtherPage::btnSendAccClick()
{
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    sendMails(
        checkListAcnt, mailMemberIds,
        [&](const MailAccount& account, const QVector<ChosenMember>& members,
            const MailRunCallbacks& callbacks) {
            return RunStatementMails(DataModule1->connection, *IdSMTP1, account, members, from, to,
                                     callbacks);
        },
        StatementRunDoneText);
}

void TOtherPage::btnSendCuijiaoClick()
{
    const QDate today = Clock::today();
    sendMails(
        checkList3, arrearsMemberIds,
        [&](const MailAccount& account, const QVector<ChosenMember>& members,
            const MailRunCallbacks& callbacks) {
            return RunArrearsMails(DataModule1->connection, *IdSMTP1, account, members, today, callbacks);
        },
        ArrearsRunDoneText);
}
