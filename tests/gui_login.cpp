/*
 * Tests the way into the program: a login succeeds only when the typed password both opens the
 * ledger file and matches the digest stored for the login id. Most tests script the expected boxes
 * first, press the login button, and then look at whether a main window exists. Tests that need
 * another file point the global DataModule1 at a module of their own and put the fixture's back at
 * the end. Where file permissions or core limits matter, the login or the whole program runs in a
 * child process that has given up root, since root is not held back by file modes.
 */
#include "GuiFixture.h"

#include "admin/Backup.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another user than root: files the test makes read-only stay so for it.
struct OtherUser {
    uid_t uid;
    gid_t gid;
};
// getpwnam returns a pointer to storage that a later call may overwrite, so the two ids are copied
// out at once. A system without such an account gets the fixed ids, which need no entry to be
// used.
OtherUser Nobody()
{
    const passwd* nobody = getpwnam("nobody");
    return nobody ? OtherUser{nobody->pw_uid, nobody->pw_gid} : OtherUser{65534, 65534};
}

// Becomes that user for good (only root can; another user keeps its own rights, which the files deny too).
bool BecomeNobody()
{
    if (geteuid() != 0)
        return true;
    // The order matters: groups first, then the group id, and the user id last. Once setuid has
    // given up root, the process may no longer change its groups, and it would keep root's.
    const OtherUser nobody = Nobody();
    return setgroups(0, nullptr) == 0 && setgid(nobody.gid) == 0 && setuid(nobody.uid) == 0;
}

// A progress dialog nobody sees or cancels.
class SilentProgress : public Progress {
public:
    void setLabelText(const QString&) override {}
    void setMaximum(int) override {}
    void setValue(int) override {}
    bool wasCanceled() const override { return false; }
    void setCancelHandler(std::function<void()>) override {}
};

// Writes down every box shown, in the form "kind:text", and every progress dialog by its first text.
class RecordingDialogs : public DialogHandler {
public:
    // A false answer counts as No for a question, so a login that asks something goes on without
    // the change it proposed.
    bool messageBox(BoxKind kind, const QString& text) override
    {
        // The number is the enumerator's value, so the expected texts further down, such as those
        // that begin with "4:", depend on the order of BoxKind.
        shown << QString::number(static_cast<int>(kind)) + u':' + text;
        return false;
    }
    void captionedBox(const QString&, const QString& text, BoxIcon) override { shown << text; }
    int execModal(QDialog&) override { return QDialog::Rejected; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, int, InputEcho) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return std::nullopt; }
    std::unique_ptr<Progress> progress(const QString& label, int) override
    {
        shown << QStringLiteral("progress:") + label;
        return std::make_unique<SilentProgress>();
    }

    QStringList shown;
};

// Each test gets a shown login window whose two boxes are found by object name; renaming them in
// the form breaks the lookup here. The window is built after the base SetUp, which prepares the
// database it works on.
class LoginTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frmLogin = std::make_unique<TfrmLogin>();
        frmLogin->show();
        edLoginId = child<QLineEdit>(frmLogin.get(), QStringLiteral("edLoginId"));
        edPwd = child<QLineEdit>(frmLogin.get(), QStringLiteral("edPwd"));
    }
    // The click runs the whole check, with its boxes and a possible backup, before this returns.
    // So the expected dialogs must be scripted before the call, and the result can be read right
    // after it.
    void tryLogin(const QString& id, const QString& password)
    {
        edLoginId->setText(id);
        edPwd->setText(password);
        QTest::mouseClick(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin")), Qt::LeftButton);
    }
    // Only the stored digest changes. The password that opens the file stays the same, so a login
    // can be made to fail on the digest alone.
    void setStoredDigest(const QString& digest)
    {
        exec(QStringLiteral("update t_user set pwd=? where login_id='admin'"), {digest});
    }
    QLineEdit* edLoginId = nullptr;
    QLineEdit* edPwd = nullptr;
};

TEST_F(LoginTest, WindowStartsOnThePasswordOfTheAdminLogin)
{
    EXPECT_EQ(frmLogin->windowTitle().toStdString(), "登录");
    EXPECT_EQ(frmLogin->size(), QSize(297, 144));
    EXPECT_EQ(frmLogin->font().pixelSize(), 14);
    EXPECT_EQ(edLoginId->text().toStdString(), "admin");
    EXPECT_EQ(edPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin"))->isDefault());
    // Qt reports a focus widget only for the active window, so the window is made active before
    // the question is asked.
    QApplication::setActiveWindow(frmLogin.get());
    EXPECT_EQ(QApplication::focusWidget(), edPwd);
}

TEST_F(LoginTest, ChecksInOrderWithTheirMessages)
{
    // Each row can meet one box only, the first check that fails: user, then password, then the
    // two together. A wrong password and an unknown id get the same message, so the box does not
    // tell which one was wrong.
    const struct {
        const char* id;
        const char* password;
        BoxKind kind;
        const char* message;
    } cases[] = {
        {"", "", BoxKind::Warning, "请输入用户."}, // both empty: only the first check speaks
        {" \t", "secret", BoxKind::Warning, "请输入用户."},
        {"admin", "   ", BoxKind::Warning, "请输入密码."}, // blanks only count as empty
        {"admin", "wrong", BoxKind::Error, "登录用户或密码错误."},
        {"admin", " secret", BoxKind::Error, "登录用户或密码错误."}, // blanks are part of the password
        {" admin", "secret", BoxKind::Error, "登录用户或密码错误."}, // the id is not trimmed
        {"nobody", "secret", BoxKind::Error, "登录用户或密码错误."},
    };
    for (const auto& c : cases) {
        dialogs.expect(c.kind, QString::fromUtf8(c.message));
        tryLogin(QString::fromUtf8(c.id), QString::fromUtf8(c.password));
        // Checked inside the loop, so that a missing box is blamed on its own row and does not
        // shift the answers of the next.
        dialogs.verifyDone();
        EXPECT_EQ(frmLogin->mainWindow(), nullptr) << c.id << "/" << c.password;
        EXPECT_TRUE(frmLogin->isVisible());
        EXPECT_EQ(edPwd->text().toStdString(), c.password) << "the boxes keep their contents";
    }
}

TEST_F(LoginTest, StoredDigestIsComparedExactly)
{
    // The typed password is right and opens the file, so a refusal can come only from comparing
    // the digests: hexadecimal digits in capitals do not count as equal.
    setStoredDigest(Md5Hex(kTestAdminPassword).toUpper());
    dialogs.expect(BoxKind::Error, QStringLiteral("登录用户或密码错误."));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();

    setStoredDigest(Md5Hex(kTestAdminPassword));
    // A successful login also makes the daily backup, which shows its own progress dialog. A
    // script without it would fail on that dialog; a refused login must not have it.
    expectDailyBackup();
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
}

TEST_F(LoginTest, SuccessShowsTheMainWindowWithIdAndTime)
{
    // Another login id gets in with the password the file is keyed with.
    exec(QStringLiteral("insert into t_user (login_id, pwd) values (?, ?)"),
         {QStringLiteral(" 记账员 "), Md5Hex(kTestAdminPassword)});
    expectDailyBackup();
    tryLogin(QStringLiteral(" 记账员 "), kTestAdminPassword);
    TfrmMain* main = frmLogin->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(frmLogin->isVisible());
    // The blanks around the id are still there, so the id is neither trimmed for the lookup nor
    // for the status bar.
    EXPECT_EQ(main->statusPanelText(0).toStdString(), " 记账员 ");
    // A fixed time can be expected only because the clock the program reads stands still in these
    // tests.
    EXPECT_EQ(main->statusPanelText(1).toStdString(), "2026/12/16 14:05:09");
}

// The file is keyed with the admin password: the password typed at the login must open it, whoever logs in.
TEST_F(LoginTest, ThePasswordTypedMustOpenTheFile)
{
    const QString blanks = m_dir.filePath(QStringLiteral("blanks.mdb"));
    CreateDatabase(blanks, QStringLiteral(" pass 2 "));
    {
        // The connection lives in its own block so that the file is closed again before the logins
        // below open it.
        Connection other(blanks, QStringLiteral(" pass 2 "));
        Query(other).execSql(QStringLiteral("insert into t_user (login_id, pwd) values ('bob', ?)"),
                             {Md5Hex(QStringLiteral("bob's own"))});
    }
    // Both conditions are needed, and bob shows each one failing alone: with "bob's own" the
    // digest matches but the file does not open, and with " pass 2 " the file opens but the digest
    // differs. The password without its outer blanks fails too, since it is used as typed.
    const struct {
        const char* file; // the fixture's, keyed "secret", or one keyed " pass 2 "
        const char* id;
        const char* password;
        bool opens;
    } cases[] = {
        {"fixture", "admin", "secret", true},
        {"fixture", "admin", "wrong", false},
        {"fixture", "admin", " secret", false},
        {"blanks", "admin", " pass 2 ", true},
        {"blanks", "admin", "pass 2", false},
        // bob's digest matches, but his password does not open the file.
        {"blanks", "bob", "bob's own", false},
        {"blanks", "bob", " pass 2 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.id + "/" + c.password);
        TDataModule1 module(std::string_view(c.file) == "fixture" ? dbPath() : blanks, std::nullopt);
        // The global points at a local of this round. The main window, which works on the module,
        // is therefore deleted before the round ends, and the fixture's module is put back after
        // the loop.
        DataModule1 = &module;
        TfrmLogin login;
        login.show();
        login.findChild<QLineEdit*>(QStringLiteral("edLoginId"))->setText(QString::fromUtf8(c.id));
        login.findChild<QLineEdit*>(QStringLiteral("edPwd"))->setText(QString::fromUtf8(c.password));
        if (!c.opens)
            dialogs.expect(BoxKind::Error, QStringLiteral("登录用户或密码错误."));
        else
            expectDailyBackup();
        QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("btnLogin")), Qt::LeftButton);
        dialogs.verifyDone();
        EXPECT_EQ(login.mainWindow() != nullptr, c.opens);
        EXPECT_EQ(login.isVisible(), !c.opens);
        // Null for the refused rows, where deleting does nothing.
        delete login.mainWindow();
    }
    DataModule1 = dataModule.get();
}

// Deriving the key with the real rounds takes about a second: the window keeps painting meanwhile, under
// the busy pointer.
TEST_F(LoginTest, TheWindowKeepsPaintingWhileTheKeyIsDerived)
{
    const QString file = m_dir.filePath(QStringLiteral("real.mdb"));
    // In force until the end of the test, and made before the database, so that the file is
    // created with the real rounds and opening it takes its full time.
    const RealKeyDerivation real;
    CreateDatabase(file, kTestAdminPassword);
    TDataModule1 module(file, std::nullopt);
    DataModule1 = &module;
    TfrmLogin login;
    login.show();
    login.findChild<QLineEdit*>(QStringLiteral("edPwd"))->setText(kTestAdminPassword);

    // Counts paint events on their way to the window. Returning false lets each event go on, so
    // the window still paints itself.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    int busyTicks = 0;
    QTimer ticking;
    // A tick can come only while events are being handled, so counting ticks under the wait cursor
    // shows that the window's thread was free during the derivation. Each tick also asks for a
    // repaint, because an unchanged window would have nothing to paint.
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        busyTicks += cursor && cursor->shape() == Qt::WaitCursor ? 1 : 0;
        login.update();
    });
    // Lets the first painting after show() pass, so that it is not counted as painting during the
    // login.
    QTest::qWait(50);
    expectDailyBackup();
    login.installEventFilter(&counter);
    ticking.start(20);
    QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("btnLogin")), Qt::LeftButton);
    ticking.stop();
    login.removeEventFilter(&counter);
    ASSERT_NE(login.mainWindow(), nullptr);
    // At one tick every 20 ms, 5 ticks stand for about 100 ms of handled events, well below the
    // second the work takes, which leaves room for a slow machine.
    EXPECT_GE(busyTicks, 5) << "the window's thread was held while the key was derived";
    EXPECT_GE(counter.paints, 5);
    // The busy pointer must be taken back by the end of the login, or it would stay over the main
    // window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    delete login.mainWindow();
    DataModule1 = dataModule.get();
}

TEST_F(LoginTest, EarlierFilesOpenAndAreLockedOnlyWhenTheKeeperSaysYes)
{
    const qint64 a = addMember(QStringLiteral("甲"), Yuan("12.5"));
    addDeposit(a, QStringLiteral("甲"), Yuan("12.5"), QStringLiteral("2026-12-01 10:00:00"));
    const struct {
        const char* what;
        const char* key;
        int pageSize;
        const char* setting; // the database password setting, or none
    } cases[] = {
        {"keyed with the earlier default, 1 KiB pages", "kitty_pool_book", 1024, nullptr},
        {"keyed with the setting's password", "chosen 库", 4096, "chosen 库"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set only for the case that has a setting, and withdrawn when the round ends, so the next
        // case does not inherit it. It has to be in place before the modules below ask for the
        // explicit password.
        std::optional<ScopedDatabasePassword> setting;
        if (c.setting)
            setting.emplace(QString::fromUtf8(c.setting));
        const QString file = m_dir.filePath(QStringLiteral("earlier.mdb"));
        QFile::remove(file);
        const Keying earlier{QString::fromUtf8(c.key), 0, c.pageSize};
        WriteEarlierForm(db(), file, earlier.password, c.pageSize);
        const QString before = ShellLedgerView(file, earlier);
        // Makes sure the earlier form was written properly before anything is compared with it:
        // the 12.5 of the member appear as 125000, ten thousand to the yuan.
        ASSERT_TRUE(before.startsWith(u"ok\n1 1 0 0 1 125000\n")) << S(before);
        // Locked, the file is keyed with the login password, or with the setting when there is one.
        const Keying locked =
            CurrentKeying(c.setting ? earlier.password : kTestAdminPassword, KeySource::AdminPassword);

        // No: the file stays as it was and the next run asks again; Yes: it is locked; then nobody asks.
        for (const std::optional<bool> answer :
             {std::optional(false), std::optional(true), std::optional<bool>()}) {
            // Each answer gets a new module and window on the same file, as if the program had
            // been started again. The rounds build on each other: No leaves the file for the
            // second round to ask about, Yes locks it, and the third has no answer because no
            // question may come.
            TDataModule1 module(file, ExplicitDatabasePassword());
            DataModule1 = &module;
            TfrmLogin login;
            login.show();
            login.findChild<QLineEdit*>(QStringLiteral("edPwd"))->setText(kTestAdminPassword);
            std::shared_ptr<const ProgressLog> progress;
            bool copiedFirst = false;
            // The script is used up in order, so these calls spell out the course of the login:
            // daily backup, question, copy of the old file, locking, and the closing notice.
            expectDailyBackup();
            if (answer) {
                dialogs.expectContaining(BoxKind::Confirm, QStringLiteral("登录密码"), *answer);
                if (*answer) {
                    // The file as it was is copied before it is locked.
                    dialogs.expectProgress();
                    copiedFirst = true;
                    // The log kept is that of the second progress dialog, the locking itself; its
                    // first label must speak of encryption, which tells it from the copy before
                    // it.
                    progress = dialogs.expectProgress();
                    dialogs.expect(BoxKind::Information, QStringLiteral("账本文件已重新加密."));
                }
            }
            QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("btnLogin")), Qt::LeftButton);
            dialogs.verifyDone();
            ASSERT_NE(login.mainWindow(), nullptr);
            if (progress) {
                ASSERT_FALSE(progress->steps.isEmpty());
                EXPECT_TRUE(progress->steps.first().label.contains(u"加密"));
            }
            if (copiedFirst) {
                // The copy must open with the earlier key and show the same content, so the keeper
                // can go back if something goes wrong with the locked file.
                const QVector<BackupCopy> copies = ListBackups(BackupFolder(file));
                ASSERT_FALSE(copies.isEmpty());
                EXPECT_EQ(S(ShellLedgerView(copies.first().path, earlier)), S(before))
                    << "the copy before the lock keeps the earlier form";
            }
            // The main window goes on with the file as it is now.
            EXPECT_EQ(module.connection.keying().kdfIter, answer == true || !answer ? kTestKdfIter : 0);
            delete login.mainWindow();
            DataModule1 = dataModule.get();

            // No answer means that the round before has locked the file already, so it counts as
            // locked like a Yes.
            const bool isLocked = !answer || *answer;
            EXPECT_EQ(S(ShellLedgerView(file, isLocked ? locked : earlier)), S(before));
            // The other key must be refused as well; otherwise a file that opened with either key
            // would pass the check above.
            EXPECT_TRUE(ShellRefusesKey(ShellLedgerView(file, isLocked ? earlier : locked)));
            // The pattern also catches names that begin with the file's own, so a temporary file
            // or journal left behind by the locking would be listed here.
            EXPECT_EQ(
                S(QDir(m_dir.path()).entryList({QStringLiteral("earlier.mdb*")}, QDir::Files).join(u' ')),
                "earlier.mdb");
        }
    }
}

TEST_F(LoginTest, EngineErrorsAreShownAndTheCheckCanBeRepeated)
{
    // A wrong database password, then a link to a file that is not there, then the right file: each
    // check tries again.
    TDataModule1 wrongKey(dbPath(), QStringLiteral("wrong"));
    // The same login window is used throughout. It works with whatever module the global points at
    // when the button is pressed, so changing the pointer is enough to change the file.
    DataModule1 = &wrongKey;
    dialogs.expect(BoxKind::Exception, QStringLiteral("file is encrypted or is not a database"));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();

    const QString missing = m_dir.filePath(QStringLiteral("none.mdb"));
    const QString link = m_dir.filePath(QStringLiteral("link.mdb"));
    // The link itself exists but leads nowhere. An engine allowed to create files would make the
    // target through it, and a keeper whose ledger is on a missing drive would get a new empty
    // one.
    ASSERT_EQ(symlink(QFile::encodeName(missing).constData(), QFile::encodeName(link).constData()), 0);
    TDataModule1 noFile(link, std::nullopt);
    DataModule1 = &noFile;
    dialogs.expect(BoxKind::Exception, QStringLiteral("unable to open database file"));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();
    // The refused login must not have created the target.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(frmLogin->isVisible());

    // Now the link leads to a real file. The module is the one that failed before, so a failed
    // opening must not spoil it for the next try.
    CreateDatabase(missing, kTestAdminPassword);
    expectDailyBackup();
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
    // The main window works on the local module, so it goes first, before the module does at the
    // end of the test.
    delete frmLogin->mainWindow();
    DataModule1 = dataModule.get();
}

TEST_F(LoginTest, AFileThatIsNoLedgerIsNamedSo)
{
    // An empty file opens as a database without tables.
    const QString empty = m_dir.filePath(QStringLiteral("empty.mdb"));
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    TDataModule1 emptyFile(empty, std::nullopt);
    DataModule1 = &emptyFile;
    dialogs.expect(BoxKind::Exception, QStringLiteral("文件 %1 不是 Potkit 账本.").arg(empty));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();
    EXPECT_EQ(frmLogin->mainWindow(), nullptr);
    // Still zero bytes: the login must not turn a foreign file into a ledger by writing tables
    // into it.
    EXPECT_EQ(QFile(empty).size(), 0);
    DataModule1 = dataModule.get();
}

// The boxes a login shows to a user who may read the ledger (and may or may not write it and its folder),
// and whether the main window opened, joined by "|". The login runs in a child process that becomes that
// user: root may write any file.
std::string LoginAsAnotherUser(const QString& ledger)
{
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the end it does not use. The parent's copy of the writing end matters
        // most: while it is open, reading would never come to the end.
        close(report[0]);
        QStringList outcome;
        if (!BecomeNobody()) {
            outcome << QStringLiteral("could not become another user");
        } else {
            // A script that failed here would report into the child's copy of the test, where
            // nobody reads it. So the boxes are written down as text and sent to the parent, which
            // does the comparing.
            RecordingDialogs dialogs;
            Dialogs::setHandler(&dialogs);
            TDataModule1 dataModule(ledger, std::nullopt);
            DataModule1 = &dataModule;
            TfrmLogin frmLogin;
            frmLogin.show();
            frmLogin.findChild<QLineEdit*>(QStringLiteral("edPwd"))->setText(kTestAdminPassword);
            frmLogin.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
            outcome << dialogs.shown
                    << (frmLogin.mainWindow() ? QStringLiteral("main window")
                                              : QStringLiteral("login window"));
        }
        const QByteArray text = outcome.join(u'|').toUtf8();
        const ssize_t written = write(report[1], text.constData(), text.size());
        // Leaves at once, without the exit handlers and the fixture's cleanup that the child has
        // copied from the parent; those would remove files the parent still needs.
        _exit(written == text.size() ? 0 : 1);
    }
    close(report[1]);
    QByteArray text;
    char buffer[4096];
    pollfd wait{report[0], POLLIN, 0};
    // The 30 seconds cover the whole exchange and not each wait, because every round asks only for
    // the time that remains.
    const QDeadlineTimer deadline(30000);
    for (;;) {
        // Zero is the time running out and a negative value an error; both end the child, so a
        // login stuck in a window cannot hang the test run.
        if (poll(&wait, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            kill(child, SIGKILL);
            text = "the login did not end";
            break;
        }
        // The text may come in pieces, so reading goes on until the child has closed its end by
        // exiting, which gives 0.
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    close(report[0]);
    // Collects the child in both outcomes, also after it was killed, so that no dead process is
    // left over.
    waitpid(child, nullptr, 0);
    return text.toStdString();
}

TEST_F(LoginTest, ALedgerThatCannotBeWrittenIsToldAtTheLogin)
{
    const QString folder = m_dir.path();
    // The system's own text for a refused access, so the expected messages follow the language of
    // the machine.
    const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
    // The modes are those seen by a user who is neither owner nor group, so the last digit
    // decides. With 0644 the file itself refuses writing. With 0666 in a folder of 0755 the file
    // could be written, but no journal could be made beside it. Only 0777 with 0666 lets the login
    // through.
    const struct {
        mode_t folderMode;
        mode_t fileMode;
        QString expected;
    } cases[] = {
        {0755, 0644,
         QStringLiteral("4:账本文件 %1 不能写入 (%2), 任何记录都无法保存. 请让它可写后再登录.|login window")
             .arg(dbPath(), reason)},
        {0755, 0666,
         QStringLiteral("4:账本文件所在的文件夹 %1 不能写入 (%2), 任何记录都无法保存. 请让它可写后再登录.|"
                        "login window")
             .arg(folder, reason)},
        {0777, 0666, QStringLiteral("progress:正在备份账本...|main window")},
        // A ledger this user may not read, or whose folder it may not search, is no missing one.
        {0755, 0000, QStringLiteral("4:unable to open database file|login window")},
        {0700, 0666, QStringLiteral("4:unable to open database file|login window")},
    };
    for (const auto& c : cases) {
        // chmod sets exactly these bits, while a mode given when creating a file would be cut by
        // the umask.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(dbPath()).constData(), c.fileMode), 0);
        EXPECT_EQ(LoginAsAnotherUser(dbPath()), c.expected.toStdString());
    }
    // Takes back the last modes of the loop, so that the folder belongs to its owner alone again.
    chmod(QFile::encodeName(folder).constData(), 0700);
}

// Whether the process no longer writes core files: its core limit is zero and it is not dumpable, which
// hands the files under its /proc entry to root.
bool DumpsNoCore(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return false;
    QByteArray core;
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            core = line;
    // A line such as "Max core file size 0 0 bytes" splits into seven words: four for the name,
    // then the soft limit at index 4 and the hard one at 5. Both must be zero, because a process
    // may raise its soft limit up to the hard one. If the line was not found there are too few
    // words, and the answer is false.
    const QList<QByteArray> fields = core.simplified().split(' ');
    // An owner of 0 means something only because the program was started as another user; under
    // root the entry would belong to root anyway.
    struct stat entry {};
    return fields.size() >= 6 && fields[4] == "0" && fields[5] == "0" &&
           stat(QStringLiteral("/proc/%1/status").arg(pid).toUtf8().constData(), &entry) == 0 &&
           entry.st_uid == 0;
}

TEST_F(LoginTest, TheProgramWritesNoCoreFile)
{
    // Started as another user with core files allowed, the program must turn them off itself.
    QProcess program;
    QTemporaryDir home;
    // A temporary folder is open to its owner only, so the other user could not enter it as its
    // working folder without this.
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    program.setWorkingDirectory(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    program.setProcessEnvironment(environment);
    // Runs in the new process just before the program replaces it, so the limits and the user of
    // the test itself do not change. The limit comes first, since raising the hard limit takes the
    // rights of root that BecomeNobody gives up.
    program.setChildProcessModifier([] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_CORE, &unlimited) != 0 || !BecomeNobody())
            _exit(3);
    });
    program.start(QStringLiteral(POTKIT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();
    // Asked repeatedly for up to 10 seconds, because the program needs a moment after its start
    // before it has changed its own limits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DumpsNoCore(pid); }, 10000))
        << "the running program may still write a core file";
    // Tells a program that ended early from one that kept its core files on, since both make the
    // check above fail.
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended: " << program.exitCode();
    program.kill();
    // The process must have ended before its object and its folder are destroyed at the end of the
    // test.
    program.waitForFinished();
}

TEST_F(LoginTest, EnterLogsInAndEscapeEndsTheProgram)
{
    edPwd->setText(kTestAdminPassword);
    expectDailyBackup();
    // The key goes to the password box and not to the button, so this relies on the login button
    // being the default one.
    QTest::keyClick(edPwd, Qt::Key_Return);
    ASSERT_NE(frmLogin->mainWindow(), nullptr);
    delete frmLogin->mainWindow();

    auto other = std::make_unique<TfrmLogin>();
    other->show();
    // The key is sent from a timer so that it arrives once ProgramEnds has the event loop running.
    // With the window as context, the timer is dropped if the window is gone by then.
    QTimer::singleShot(0, other.get(), [&] { QTest::keyClick(other.get(), Qt::Key_Escape); });
    EXPECT_TRUE(ProgramEnds()) << "Escape did not end the program";

    // A third window, because the second one was ended by its Escape. Closing it must end the
    // program in the same way.
    auto third = std::make_unique<TfrmLogin>();
    third->show();
    QTimer::singleShot(0, third.get(), [&] { third->close(); });
    EXPECT_TRUE(ProgramEnds()) << "the close box did not end the program";
}

} // namespace
