/*
 * Lays out the settings page and carries out its buttons: changing the login password, clearing,
 * exporting, backing up and restoring the ledger, editing the reasons, and keeping a mail account
 * that two mail runs use. The handlers read the widgets, pass the values with DataModule1's
 * connection to functions outside the page, and report through Dialogs. The widget pointers are
 * null until build() has run, so the methods that fill the page from outside call ensureBuilt()
 * first. Backup, clearing, restoring and the re-encryption of the file refresh the last-backup
 * label before they report or go on. Both mail buttons run through sendMails(), which shares one
 * SMTP client and finds members by the position of their item in a check-list.
 */
#include "app/pages/OtherPage.h"

#include "admin/Admin.h"
#include "admin/Reasons.h"
#include "app/controls/Background.h"
#include "app/controls/CheckList.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Guard.h"
#include "app/controls/Widgets.h"
#include "app/frame/Backups.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmRestore.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "export/ExportFile.h"
#include "export/FullExport.h"
#include "mail/SmtpClient.h"
#include "members/Members.h"
#include "store/DbError.h"
#include "store/Settings.h"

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

// masked changes only what is drawn: text() still returns the characters typed, so the handlers
// read password boxes like any other.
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
    // Created without a parent; the caller's addLayout() hands it to the enclosing layout, which
    // then owns it.
    auto* row = new QHBoxLayout;
    row->addWidget(selectAll);
    row->addStretch();
    row->addWidget(send);
    return row;
}

} // namespace

// Only the SMTP client and the object name exist after construction. The widgets wait for build(),
// so nothing here may touch them.
TOtherPage::TOtherPage(QWidget* parent) : TLazyPage(parent), IdSMTP1(std::make_unique<SmtpClient>())
{
    setObjectName(QStringLiteral("TabSheet4"));
}

void TOtherPage::build()
{
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The stretches 2 and 3 give the left column two fifths of the spare width and the right
    // column three fifths.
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

    auto* dataGroup = new QGroupBox(QStringLiteral("数据管理"), this);
    auto* dataLayout = new QVBoxLayout(dataGroup);
    // The label under the buttons takes the room of the group's inner margins.
    dataLayout->setSpacing(2);
    dataLayout->setContentsMargins(9, 4, 9, 4);
    auto* dataButtons = new QHBoxLayout;
    btnClearData = MakeButton(QStringLiteral("btnClearData"), QStringLiteral("数据清理"), dataGroup);
    btnExportAllData = MakeButton(QStringLiteral("btnExportAllData"), QStringLiteral("导出Excel"), dataGroup);
    btnExportAllData->setFixedSize(75, 25);
    btnBackup = MakeButton(QStringLiteral("btnBackup"), QStringLiteral("备份"), dataGroup);
    btnRestore = MakeButton(QStringLiteral("btnRestore"), QStringLiteral("恢复"), dataGroup);
    dataButtons->addWidget(btnClearData);
    dataButtons->addWidget(btnExportAllData);
    dataButtons->addWidget(btnBackup);
    dataButtons->addWidget(btnRestore);
    dataButtons->addStretch();
    // Holds only the caption until ShowLastBackup() appends a time or "无".
    labelLastBackup = MakeLabel(QStringLiteral("最近备份: "), dataGroup);
    labelLastBackup->setObjectName(QStringLiteral("labelLastBackup"));
    dataLayout->addLayout(dataButtons);
    dataLayout->addWidget(labelLastBackup);
    left->addWidget(dataGroup);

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
    // The list spans rows 0 to 2 and the buttons fill rows 0 and 1; the empty row 2 takes the
    // spare height, which keeps the buttons together at the top.
    reasonLayout->setRowStretch(2, 1);
    left->addWidget(reasons, 1);

    auto* account = new QGroupBox(QStringLiteral("邮箱账户配置"), this);
    auto* accountGrid = new QGridLayout(account);
    edSmtp = MakeEdit(QStringLiteral("edSmtp"), account);
    edPort = MakeEdit(QStringLiteral("edPort"), account);
    edLoginId = MakeEdit(QStringLiteral("edLoginId"), account);
    edMailPwd = MakeEdit(QStringLiteral("edMailPwd"), account, true);
    // "&O" makes Alt+O press the button.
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
    // Column 1 takes the spare width, and its label is right-aligned, so the date range and the
    // send button sit together at the right edge while the select-all box stays left.
    statementGrid->setColumnStretch(1, 1);
    right->addWidget(statements, 3);

    auto* arrears = new QGroupBox(QStringLiteral("欠费通知"), this);
    auto* arrearsLayout = new QVBoxLayout(arrears);
    chkQianFei = MakeSelectAll(QStringLiteral("chkQianFei"), arrears);
    checkList3 = new CheckList(QStringLiteral("checkList3"), 1, arrears);
    btnSendCuijiao = MakeButton(QStringLiteral("btnSendCuijiao"), QStringLiteral("发送邮件"), arrears);
    arrearsLayout->addLayout(SelectAllRow(chkQianFei, btnSendCuijiao));
    arrearsLayout->addWidget(checkList3);
    // The account box has no stretch and keeps its natural height; the statement and arrears boxes
    // share the rest 3 to 2.
    right->addWidget(arrears, 2);

    // toggled, unlike clicked, also fires when code changes the box, so a setChecked() that alters
    // the state runs the select-all handler too. The connections come last, when every widget the
    // handlers use exists.
    ConnectGuarded(chkAccount, &QCheckBox::toggled, this, [this] { chkAccountClick(); });
    ConnectGuarded(chkQianFei, &QCheckBox::toggled, this, [this] { chkQianFeiClick(); });
    ConnectGuarded(btnSavePwd, &QPushButton::clicked, this, [this] { btnSavePwdClick(); });
    ConnectGuarded(btnClearData, &QPushButton::clicked, this, [this] { btnClearDataClick(); });
    ConnectGuarded(btnExportAllData, &QPushButton::clicked, this, [this] { btnExportAllDataClick(); });
    ConnectGuarded(btnBackup, &QPushButton::clicked, this, [this] { btnBackupClick(); });
    ConnectGuarded(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
    ConnectGuarded(btnAddReason, &QPushButton::clicked, this, [this] { btnAddReasonClick(); });
    ConnectGuarded(btnDeleteReason, &QPushButton::clicked, this, [this] { btnDeleteReasonClick(); });
    ConnectGuarded(btnSaveMailCfg, &QPushButton::clicked, this, [this] { btnSaveMailCfgClick(); });
    ConnectGuarded(btnSendAcc, &QPushButton::clicked, this, [this] { btnSendAccClick(); });
    ConnectGuarded(btnSendCuijiao, &QPushButton::clicked, this, [this] { btnSendCuijiaoClick(); });
}

// Defined here because the header only declares SmtpClient, and unique_ptr needs the complete type
// to delete it.
TOtherPage::~TOtherPage() = default;

// The ids and the check-list go to FillPickList together, because a mail run later takes the id at
// position i for item i. Filling one without the other would mail the wrong members.
void TOtherPage::setMailMembers(const QVector<MemberItem>& members)
{
    ensureBuilt();
    FillPickList(members, mailMemberIds, checkListAcnt, {}, chkAccount);
}

// The range starts 30 days before today: on 31 March it runs from 1 March to 31 March.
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

// Takes one of two paths after the confirmation. When the file's key comes from the admin
// password, the change also re-encrypts the file; otherwise only the password itself changes, with
// no copy and no progress dialog.
void TOtherPage::btnSavePwdClick()
{
    const QString password = edPassword->text();
    if (!IsUsablePassword(password))
        return;
    if (!Dialogs::confirm(QStringLiteral("确定要修改密码吗?")))
        return;
    Connection& connection = DataModule1->connection;
    if (connection.keying().source == KeySource::AdminPassword) {
        // The file is keyed with the admin password: it is encrypted anew with the new one, which takes a
        // while on a large ledger, and only with a copy under the old one.
        const bool copied = BackUpLedger(BackupKind::Automatic).has_value();
        // Comes before the test of copied, so the label shows the folder's present state even when
        // the handler stops here.
        ShowLastBackup();
        if (!copied)
            return;
        try {
            RekeyWithProgress(connection, QStringLiteral("正在用新密码重新加密账本文件, 请稍候..."),
                              [&](const CopyCancelled& cancelled) {
                                  ChangeAdminPassword(connection, password, cancelled);
                              });
        } catch (const DbError& e) {
            // The return matters: without it the success box below would follow this error.
            Dialogs::error(QStringLiteral("密码没有修改, 账本文件仍用原来的密码加密: %1").arg(e.message()));
            return;
        }
    } else {
        // A DbError thrown here is not caught in this method, unlike on the path above; it leaves
        // the handler before the success box.
        ChangeAdminPassword(connection, password);
    }
    Dialogs::information(QStringLiteral("保存成功."));
}

void TOtherPage::btnClearDataClick()
{
    if (!Dialogs::confirm(QStringLiteral("确定清理数据吗(此操作不可恢复)?")))
        return;
    // The clearing runs only with a verified copy of what it deletes.
    const bool copied = BackUpLedger(BackupKind::Automatic).has_value();
    ShowLastBackup();
    if (copied)
        ClearLedger(DataModule1->connection);
}

// BackUpLedger returns the path of the new copy, or nothing when none was made; in that case this
// handler shows no box of its own.
void TOtherPage::btnBackupClick()
{
    const std::optional<QString> path = BackUpLedger(BackupKind::Manual);
    ShowLastBackup();
    if (path)
        Dialogs::information(QStringLiteral("备份完成: %1").arg(QDir::toNativeSeparators(*path)));
}

namespace {

// Every copy of the folder as read from the file, behind a progress dialog; nothing when cancelled.
std::optional<QVector<BackupReading>> ReadCopies(const QVector<BackupCopy>& copies)
{
    // The readings keep the order of copies, one for each, because btnRestoreClick uses the row
    // chosen in the dialog as an index into them.
    const std::unique_ptr<Progress> progress =
        Dialogs::progress(QStringLiteral("正在读取备份..."), static_cast<int>(copies.size()));
    QVector<BackupReading> readings;
    for (const BackupCopy& copy : copies) {
        readings.append(ReadBackup(DataModule1->connection, copy));
        progress->setValue(static_cast<int>(readings.size()));
        // Tested after each copy is read, so a cancel takes effect between copies. With five
        // copies, a cancel during the third drops all three readings, and the caller ends without
        // opening the restore dialog.
        if (progress->wasCanceled())
            return std::nullopt;
    }
    return readings;
}

// Reuses the texts of the restore dialog's row, so the confirmation shows the same figures as the
// grid. It depends on the column order of RowTexts: positions 2, 3 and 4 must stay head count,
// total balance and last entry.
QString FiguresText(const BackupReading& reading)
{
    const QStringList texts = TfrmRestore::RowTexts(reading);
    return QStringLiteral("人数: %1, 总余额: %2, 最后记账: %3").arg(texts[2], texts[3], texts[4]);
}

} // namespace

// Narrows down step by step: list the copies, read them, let the user choose, ask for a password
// if the copy needs one, check that it can be read, confirm, restore. Each step before the restore
// can end the handler with the current ledger untouched.
void TOtherPage::btnRestoreClick()
{
    const QString folder = LedgerBackupFolder();
    const QVector<BackupCopy> copies = ListBackups(folder);
    if (copies.isEmpty()) {
        Dialogs::information(
            QStringLiteral("备份文件夹 %1 中没有备份.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    const std::optional<QVector<BackupReading>> readings = ReadCopies(copies);
    if (!readings)
        return;
    TfrmRestore frmRestore(*readings, window());
    // The row is tested as well as the result, since a negative row would be no valid index for
    // readings.
    if (Dialogs::execModal(frmRestore) != QDialog::Accepted || frmRestore.chosenRow() < 0)
        return;
    // A copy rather than a reference, because a second reading with the typed password may replace
    // it.
    BackupReading reading = readings->at(frmRestore.chosenRow());
    // Stays empty when the copy opened without asking. The same value goes to RestoreBackup, which
    // thus opens the copy with the password that was just tried here.
    std::optional<QString> password;
    if (reading.needsPassword) {
        password = Dialogs::input(QStringLiteral("输入框"),
                                  QStringLiteral("这个备份不能用当前的密码打开, 请输入备份时的密码:"),
                                  QString(), 255, InputEcho::Masked);
        if (!password)
            return;
        // One attempt for each press of the button: if the copy still asks for a password, the
        // handler reports it and ends.
        reading = ReadBackup(DataModule1->connection, reading.copy, password);
        if (reading.needsPassword) {
            Dialogs::error(QStringLiteral("密码不对, 备份打不开."));
            return;
        }
    }
    // Comes after the password step, because a locked copy may gain its figures, or show a
    // different problem, only in the second reading.
    if (!reading.figures) {
        Dialogs::error(QStringLiteral("备份 %1 不能读取: %2").arg(reading.copy.path, reading.problem));
        return;
    }
    if (!Dialogs::confirm(QStringLiteral("确定用 %1 的备份替换当前账本吗?\n%2\n当前账本会先备份.")
                              .arg(ShortDateTimeText(reading.copy.time), FiguresText(reading))))
        return;
    bool done = false;
    try {
        // Declared inside the try block, so the progress dialog is gone before any message box
        // opens, also when an exception leaves the block.
        const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在恢复账本..."), 1000);
        done = RestoreBackup(DataModule1->connection, reading.copy, password, folder,
                             ShowBackupProgress(*progress));
    } catch (const BackupError& e) {
        // Refreshed on failure too, since the current ledger is backed up first and that copy may
        // exist although the restore failed.
        ShowLastBackup();
        Dialogs::error(e.message());
        return;
    }
    ShowLastBackup();
    // false without an exception means the ledger was not replaced: no signal and no success box.
    if (!done)
        return;
    // Emitted before the closing box, so directly connected slots have run by the time the user
    // sees the message.
    Q_EMIT restored();
    Dialogs::information(QStringLiteral("恢复完成."));
}

// Relies on ListBackups returning the newest copy first. The limit counts as recent: at 12:00 on
// 10 May a copy from 12:00 on 3 May is shown normally, one from 11:59 that day in red.
void TOtherPage::ShowLastBackup()
{
    ensureBuilt();
    const QVector<BackupCopy> copies = ListBackups(LedgerBackupFolder());
    const bool recent = !copies.isEmpty() && copies.first().time >= Clock::now().addDays(-7);
    labelLastBackup->setText(QStringLiteral("最近备份: ") + (copies.isEmpty()
                                                                 ? QStringLiteral("无")
                                                                 : ShortDateTimeText(copies.first().time)));
    // The empty style sheet removes the red left by an earlier call.
    labelLastBackup->setStyleSheet(recent ? QString() : QStringLiteral("color: red;"));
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
        // The dialog opens with a maximum of 0; written and total reach it through the callback,
        // whose result goes back to ExportAllData.
        const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在导出数据..."), 0);
        done = ExportAllData(DataModule1->connection, filePath, [&progress](qint64 written, qint64 total) {
            return Dialogs::advance(*progress, written, total);
        });
    } catch (const XlsError& e) {
        Dialogs::error(QStringLiteral("导出Excel失败,错误信息:") + e.message());
        return;
    }
    // false without an XlsError ends the export with neither an error nor a success box.
    if (done)
        Dialogs::information(QStringLiteral("导出Excel成功"));
}

void TOtherPage::LoadReasonList()
{
    ensureBuilt();
    // Read before the list is cleared, so an exception from the query leaves the old entries on
    // screen.
    const QStringList reasons = LoadReasons(DataModule1->connection);
    listboxReason->clear();
    listboxReason->addItems(reasons);
}

void TOtherPage::btnAddReasonClick()
{
    const std::optional<QString> reason =
        Dialogs::input(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255);
    // Trimming serves the test only: an entry of spaces alone is dropped, while any other goes to
    // AddReason as typed.
    if (!reason || TrimText(*reason).isEmpty())
        return;
    AddReason(DataModule1->connection, *reason);
    LoadReasonList();
}

void TOtherPage::btnDeleteReasonClick()
{
    // DeleteReason changes the ledger and not the widget, so the count and the positions stay
    // valid during the loop; the reload afterwards removes the deleted rows.
    for (int i = 0; i < listboxReason->count(); ++i)
        if (listboxReason->item(i)->isSelected())
            DeleteReason(DataModule1->connection, listboxReason->item(i)->text());
    LoadReasonList();
}

// The values are matched by position to the fields of MailAccount. All four are strings, so the
// compiler would not notice two in the wrong order.
MailAccount TOtherPage::mailAccount() const
{
    return {edSmtp->text(), edPort->text(), edLoginId->text(), edMailPwd->text()};
}

void TOtherPage::LoadMailSettings()
{
    ensureBuilt();
    // Starts from what the boxes hold, so a field that LoadMailAccount leaves alone keeps its text
    // when the boxes are set again.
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
    // Queried before anything is cleared. The ids and the items are then emptied and refilled in
    // step, which keeps entry i of one belonging to item i of the other.
    const QVector<ArrearsMember> members = ArrearsMembers(DataModule1->connection);
    arrearsMemberIds.clear();
    checkList3->clear();
    for (const ArrearsMember& member : members) {
        arrearsMemberIds.append(QString::number(member.id));
        checkList3->addName(member.itemText);
    }
    // When the box was ticked, this fires toggled and runs chkQianFeiClick over the new items;
    // when it was clear, no signal follows.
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
    // "Name|120.00" becomes "Name"; a text without the bar stays whole, so statement items pass
    // through the same loop.
    for (QString& name : names)
        name = name.section(u'|', 0, 0);
    // Must come before the progress dialog, whose first label reads names.at(0) and would be out
    // of range with nobody ticked.
    if (chosen.isEmpty())
        return;
    const int total = static_cast<int>(chosen.size());
    // index counts from 0 and the text from 1: index 2 of 5 shows "(3/5)" and the third name.
    const auto label = [&names, total](int index) {
        return QStringLiteral("正在发送邮件(%1/%2): %3").arg(index + 1).arg(total).arg(names.at(index));
    };
    QStringList sent;
    {
        // The surrounding block destroys the progress dialog before the closing box appears.
        const std::unique_ptr<Progress> progress = Dialogs::progress(label(0), total);
        // Reaches the client at once, while wasCanceled() below is only looked at when the run
        // next reports progress.
        progress->setCancelHandler([this] { IdSMTP1->cancel(); });
        MailRunCallbacks callbacks;
        callbacks.failed = [](const QString& text) { Dialogs::error(text); };
        // done counts the members finished and is also the index of the next one. With three
        // members, done 1 shows "(2/3)"; done 3 moves only the bar, as names has no entry 3.
        // Returning false tells the run to stop.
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
    // Both dates are read before the run, so every statement covers the same range. The lambda may
    // hold them by reference because sendMails calls it before returning.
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
    // Read once, so all notices of a run carry the same day even when it passes midnight.
    const QDate today = Clock::today();
    sendMails(
        checkList3, arrearsMemberIds,
        [&](const MailAccount& account, const QVector<ChosenMember>& members,
            const MailRunCallbacks& callbacks) {
            return RunArrearsMails(DataModule1->connection, *IdSMTP1, account, members, today, callbacks);
        },
        ArrearsRunDoneText);
}
