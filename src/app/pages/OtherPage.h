#pragma once

#include "app/pages/LazyPage.h"
#include "mail/MailAccount.h"
#include "mail/MailRun.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CheckList;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SmtpClient;
struct MemberItem;

// The page "其它" (TabSheet4): login password, data management and reasons on the left; mail account,
// statement mail and arrears notice on the right. Widget members carry the names of their controls, which
// are also their object names.
class TOtherPage : public TLazyPage {
    Q_OBJECT
public:
    explicit TOtherPage(QWidget* parent = nullptr);
    ~TOtherPage() override;

    void setMailMembers(const QVector<MemberItem>& members);

    void chkAccountClick();
    void chkQianFeiClick();

    void btnSavePwdClick();
    void btnClearDataClick();
    void btnExportAllDataClick();
    void btnBackupClick();
    void btnRestoreClick();
    // The time of the newest copy under the buttons; red when there is none or it is older than 7 days.
    void ShowLastBackup();

    void LoadReasonList();
    void btnAddReasonClick();
    void btnDeleteReasonClick();

    void LoadMailSettings();
    void btnSaveMailCfgClick();
    // Shows an error box for every failing check; true when the settings may be used.
    bool CheckMailSettings();
    void LoadArrearsMembers();
    void btnSendAccClick();
    void btnSendCuijiaoClick();

    // Member ids parallel to checkListAcnt and checkList3 (entry i belongs to item i).
    QStringList mailMemberIds;
    QStringList arrearsMemberIds;

Q_SIGNALS:
    // The ledger was replaced by a copy: every list and the summary show the old file's rows until reloaded.
    void restored();

protected:
    void build() override;
    void applyDefaultDates(const QDate& today) override;

private:
    // The account as the four boxes hold it now: a run mails with what is typed, saved or not.
    MailAccount mailAccount() const;
    using MailRunner = std::function<QStringList(
        const MailAccount& account, const QVector<ChosenMember>& members, const MailRunCallbacks& callbacks)>;
    // A mail run over the ticked members of a list, after the settings check, behind a progress dialog
    // naming the member being mailed. Cancel stops the run: a mail still waiting for its server is
    // dropped at once, and nobody after it is mailed. The closing box names the members mailed, when
    // there are any.
    void sendMails(const CheckList* list, const QStringList& ids, const MailRunner& run,
                   QString (*doneText)(const QStringList&));

    QLineEdit* edPassword = nullptr;
    QPushButton* btnSavePwd = nullptr;
    QPushButton* btnClearData = nullptr;
    QPushButton* btnExportAllData = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnRestore = nullptr;
    QLabel* labelLastBackup = nullptr;
    QListWidget* listboxReason = nullptr;
    QPushButton* btnAddReason = nullptr;
    QPushButton* btnDeleteReason = nullptr;

    QLineEdit* edSmtp = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edLoginId = nullptr;
    QLineEdit* edMailPwd = nullptr;
    QPushButton* btnSaveMailCfg = nullptr;

    CheckList* checkListAcnt = nullptr;
    QCheckBox* chkAccount = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QPushButton* btnSendAcc = nullptr;
    CheckList* checkList3 = nullptr;
    QCheckBox* chkQianFei = nullptr;
    QPushButton* btnSendCuijiao = nullptr;

    // The one SMTP client of the page; a connection stays open after a mail until the next mail or a
    // settings save closes it.
    std::unique_ptr<SmtpClient> IdSMTP1;
};
