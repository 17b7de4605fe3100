#include "GuiFixture.h"

#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The first start: the login window on a ledger file that is not there yet, in a folder of its own.
class NewLedgerTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = makeFolder("data");
        ledger = folder + QStringLiteral("/PotkitDB.mdb");
        startOn(ledger);
    }
    void TearDown() override
    {
        if (frmLogin)
            delete frmLogin->mainWindow();
        frmLogin.reset();
        DataModule1 = dataModule.get();
        firstStart.reset();
        GuiTest::TearDown();
    }
    // A fresh start of the program on the file, keyed the way the program keys it.
    void startOn(const QString& file)
    {
        if (frmLogin)
            delete frmLogin->mainWindow();
        frmLogin.reset();
        firstStart = std::make_unique<TDataModule1>(file, ExplicitDatabasePassword());
        DataModule1 = firstStart.get();
        frmLogin = std::make_unique<TfrmLogin>();
        frmLogin->show();
    }
    void pressLogin(const QString& password)
    {
        frmLogin->findChild<QLineEdit*>(QStringLiteral("edPwd"))->setText(password);
        QTest::mouseClick(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin")), Qt::LeftButton);
    }
    // Fills the dialog's two boxes and presses one of its buttons.
    static void answer(QDialog& d, const QString& first, const QString& second, const char* button)
    {
        d.findChild<QLineEdit*>(QStringLiteral("edNewPwd"))->setText(first);
        d.findChild<QLineEdit*>(QStringLiteral("edNewPwd2"))->setText(second);
        QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // The next dialog is the first-start dialog, answered with the password twice and OK.
    void expectCreation(const QString& password)
    {
        dialogs.expectDialog([password](QDialog& d) {
            answer(d, password, password, "btnNewOk");
            return d.result();
        });
    }
    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A statement's output through the engine's own shell, keyed as the program keys a file made with
    // the admin password.
    static QString shell(const QString& file, const QString& password, const QString& statement)
    {
        return RunShell(file, ShellKeyLines(NewFileKeying(password)) + statement.toUtf8() + '\n');
    }

    QString folder;
    QString ledger;
    std::unique_ptr<TDataModule1> firstStart;
};

TEST_F(NewLedgerTest, AMissingFileBringsTheDialogWhichRefusesBlanksAndMismatchesAndCancelLeavesNothing)
{
    const struct {
        const char* first;
        const char* second;
        const char* message;
    } refusals[] = {
        {"", "", "请输入密码."},
        {"   ", "   ", "请输入密码."},
        {" \t\r\n", " \t\r\n", "请输入密码."}, // control characters count as blanks
        {"", "secret", "请输入密码."},         // blanks are told before a mismatch
        {"secret", "", "两次输入的密码不一致."},
        {"secret", "secreT", "两次输入的密码不一致."},
        {"secret", "secret ", "两次输入的密码不一致."}, // blanks are part of the password
        {"密码", "密碼", "两次输入的密码不一致."},
    };
    dialogs.expectDialog([&](QDialog& d) {
        EXPECT_EQ(S(d.objectName()), "frmNewLedger");
        EXPECT_EQ(S(d.windowTitle()), "新建账本");
        EXPECT_EQ(S(d.findChild<QLabel*>(QStringLiteral("labelNewPath"))->text()), S(ledger));
        for (const char* box : {"edNewPwd", "edNewPwd2"})
            EXPECT_EQ(d.findChild<QLineEdit*>(QString::fromLatin1(box))->echoMode(), QLineEdit::Password)
                << box;
        EXPECT_EQ(S(d.findChild<QPushButton*>(QStringLiteral("btnNewOk"))->text()), "确定");
        EXPECT_EQ(S(d.findChild<QPushButton*>(QStringLiteral("btnNewCancel"))->text()), "取消");
        for (const auto& c : refusals) {
            dialogs.expect(BoxKind::Warning, QString::fromUtf8(c.message));
            answer(d, QString::fromUtf8(c.first), QString::fromUtf8(c.second), "btnNewOk");
            EXPECT_EQ(d.result(), QDialog::Rejected) << c.first << "/" << c.second;
            EXPECT_EQ(S(folderEntries().join(u',')), "") << c.first << "/" << c.second;
        }
        answer(d, QStringLiteral("secret"), QStringLiteral("secret"), "btnNewCancel");
        return d.result();
    });
    // No password is needed to get there: the keeper has none yet.
    pressLogin(QString());
    dialogs.verifyDone();
    EXPECT_EQ(S(folderEntries().join(u',')), "") << "Cancel leaves no file";
    EXPECT_EQ(frmLogin->mainWindow(), nullptr);
    EXPECT_TRUE(frmLogin->isVisible());

    // The login window stays and offers the dialog again.
    dialogs.expectDialog([](QDialog& d) {
        EXPECT_EQ(S(d.objectName()), "frmNewLedger");
        return QDialog::Rejected;
    });
    pressLogin(QStringLiteral("anything"));
    dialogs.verifyDone();
}

TEST_F(NewLedgerTest, OkMakesTheLedgerForTheEngineAndLogsInWithThePassword)
{
    const QString password = QStringLiteral(" first pass ");
    expectCreation(password);
    frmLogin->findChild<QLineEdit*>(QStringLiteral("edLoginId"))->setText(QStringLiteral("someone"));
    pressLogin(QString());
    dialogs.verifyDone();
    ASSERT_NE(frmLogin->mainWindow(), nullptr) << "the login did not go on with the new password";
    EXPECT_EQ(S(frmLogin->mainWindow()->statusPanelText(0)), "admin");
    EXPECT_EQ(S(folderEntries().join(u',')), "PotkitDB.mdb") << "only the ledger is left, nothing half-made";

    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(S(shell(ledger, password, QStringLiteral("select LOGIN_ID || ':' || PWD from t_user;"))),
              S(QStringLiteral("admin:") + digest));

    // The next start finds the ledger and logs in as any other.
    startOn(ledger);
    dialogs.expect(BoxKind::Error, QStringLiteral("登录用户或密码错误."));
    pressLogin(QStringLiteral("first pass"));
    dialogs.verifyDone();
    // The ledger made at the first start is copied at the next start's login, the day's first.
    dialogs.expectProgress();
    pressLogin(password);
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
    EXPECT_EQ(S(folderEntries().join(u',')), "backups,PotkitDB.mdb");
}

// The file the dialog makes, with the program's real key derivation, opens in the sqlcipher shell as the
// README tells the keeper to, and only so.
TEST_F(NewLedgerTest, TheFileOpensInTheShellWithThePasswordAndTheDocumentedSettingsOnly)
{
    const RealKeyDerivation real;
    expectCreation(QStringLiteral(" 新 ledger "));
    pressLogin(QString());
    dialogs.verifyDone();
    ASSERT_NE(frmLogin->mainWindow(), nullptr);
    ExpectOpensAsDocumentedOnly(ledger, " 新 ledger ", "新 ledger");
}

TEST_F(NewLedgerTest, ACreationThatFailsIsShownAndTheDialogStaysForAnotherTry)
{
    // The ledger's folder is gone: nothing can be made there until it is back.
    const QString gone = folder + QStringLiteral("/gone/PotkitDB.mdb");
    startOn(gone);
    dialogs.expectDialog([&](QDialog& d) {
        dialogs.expect(BoxKind::Exception, QStringLiteral("unable to open database file"));
        answer(d, QStringLiteral("secret"), QStringLiteral("secret"), "btnNewOk");
        EXPECT_EQ(d.result(), QDialog::Rejected) << "the dialog closed after a failed creation";
        EXPECT_EQ(S(folderEntries().join(u',')), "");
        EXPECT_TRUE(QDir(folder).mkdir(QStringLiteral("gone")));
        answer(d, QStringLiteral("secret"), QStringLiteral("secret"), "btnNewOk");
        return d.result();
    });
    pressLogin(QString());
    dialogs.verifyDone();
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
    EXPECT_EQ(S(QDir(folder + QStringLiteral("/gone")).entryList(QDir::Files | QDir::Hidden).join(u',')),
              "PotkitDB.mdb");
}

TEST_F(NewLedgerTest, AFirstStartKilledAtAnyMomentLeavesNoLedgerOrOneThatOpens)
{
    // No thread of the fixture may be in the middle of something when a child process is made.
    dataModule->connection.handle();
    const QString password = QStringLiteral("killed");
    const QString entry =
        QStringLiteral("admin:") +
        QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
    QStringList outcomes;
    for (const int delayMs : {0, 5, 20, 50, 100, 150, 200, 300, 500, -1}) {
        // The open the last start began on a thread of its own has ended before the child is made.
        DataModule1->connection.close();
        const pid_t child = fork();
        if (child == 0) {
            startOn(ledger);
            expectCreation(password);
            pressLogin(QString());
            _exit(frmLogin->mainWindow() ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        if (delayMs >= 0) {
            QThread::msleep(static_cast<unsigned long>(delayMs));
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (delayMs < 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first start did not log in";
        }
        const bool made = QFileInfo::exists(ledger);
        outcomes << QStringLiteral("%1 ms: %2").arg(delayMs).arg(folderEntries().join(u' '));
        // A ledger that is there opens with its admin login; one that is not is offered again and made,
        // whatever a killed creation left beside it.
        if (!made) {
            startOn(ledger);
            expectCreation(password);
            pressLogin(QString());
            dialogs.verifyDone();
            EXPECT_NE(frmLogin->mainWindow(), nullptr) << "after a kill at " << delayMs << " ms";
        }
        EXPECT_EQ(S(shell(ledger, password, QStringLiteral("select LOGIN_ID || ':' || PWD from t_user;"))),
                  S(entry))
            << "after a kill at " << delayMs << " ms";
        EXPECT_EQ(S(folderEntries().join(u',')), "PotkitDB.mdb") << "after a kill at " << delayMs << " ms";
        startOn(folder + QStringLiteral("/none.mdb"));
        ASSERT_TRUE(QFile::remove(ledger));
    }
    std::cout << "left by the kills: " << S(outcomes.join(QStringLiteral(", "))) << '\n';
}

TEST_F(NewLedgerTest, AnythingAtTheFilesPlaceIsLeftToTheEngineAndUntouched)
{
    QByteArray junk(8192, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919) % 251);
    const QString otherKey = m_dir.filePath(QStringLiteral("other-key.mdb"));
    CreateDatabase(otherKey, QStringLiteral("another password"));

    // What the password typed does not open is told as a wrong password; the engine's other failures in
    // its own words.
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        BoxKind kind;
        const char* message;
    } cases[] = {
        {"bytes of no database",
         [&](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(junk);
         },
         BoxKind::Error, "登录用户或密码错误."},
        {"a ledger under another key", [&](const QString& f) { ASSERT_TRUE(QFile::copy(otherKey, f)); },
         BoxKind::Error, "登录用户或密码错误."},
        {"a folder", [](const QString& f) { ASSERT_TRUE(QDir().mkdir(f)); }, BoxKind::Exception,
         "unable to open database file"},
        {"a link to nothing",
         [this](const QString& f) {
             ASSERT_EQ(symlink(QFile::encodeName(folder + QStringLiteral("/gone")).constData(),
                               QFile::encodeName(f).constData()),
                       0);
         },
         BoxKind::Exception, "unable to open database file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = folder + QStringLiteral("/case%1.mdb").arg(++n);
        c.make(file);
        const QFileInfo before(file);
        QByteArray bytes;
        if (before.isFile() && !before.isSymLink()) {
            QFile read(file);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            bytes = read.readAll();
        }
        const QStringList entries = folderEntries();
        startOn(file);
        dialogs.expect(c.kind, QString::fromUtf8(c.message));
        pressLogin(kTestAdminPassword);
        dialogs.verifyDone();
        EXPECT_EQ(frmLogin->mainWindow(), nullptr) << c.what;
        EXPECT_EQ(S(folderEntries().join(u',')), S(entries.join(u','))) << c.what;
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.what;
        EXPECT_EQ(after.isDir(), before.isDir()) << c.what;
        if (!bytes.isEmpty()) {
            QFile read(file);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_TRUE(read.readAll() == bytes) << c.what << ": the file changed";
        }
    }
}

} // namespace
