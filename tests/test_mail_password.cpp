/*
 * Covers how the mail account and its password are stored: the password is encrypted with a key
 * from a file, and the result goes into a row of t_config next to the server, port and sender.
 * ProtectPassword makes the key file when there is none, while UnprotectPassword only reads it and
 * gives empty text when it cannot decrypt. SaveMailAccount and LoadMailAccount work on top of the
 * two. Many tests therefore first save once to get a key, then change the key, the stored text or
 * the row and try again.
 */
#include "Fixture.h"
#include "MailServers.h"

#include "mail/MailAccount.h"
#include "mail/ProtectedPassword.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The POSIX calls below need the path as bytes. The array must live as long as the pointer from
// constData(), so callers use both within one expression.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The permission bits of what is at the path itself (a link is not followed); -1 when nothing is there.
int Mode(const QString& path)
{
    struct stat st {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    return ::lstat(Native(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Hidden and System are included so that leftover dot files, broken links and pipes are listed
// too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Sets the umask for the whole process and puts the old one back at the end of the scope. Not
// copyable, since a copy would restore it a second time.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

class PasswordTest : public DbTest {
protected:
    QString keyFile() const { return m_dir.filePath(QStringLiteral("config/mail.key")); }
    QString storedPassword()
    {
        return scalar(QStringLiteral("select cfg_value from t_config where cfg_code='PWD'"));
    }
    QString configRows()
    {
        // The inner select puts the rows in a fixed order, so two results can be compared as text.
        // Without coalesce a null value would make its whole pair null, and group_concat would
        // skip that row.
        return scalar(QStringLiteral("select group_concat(CFG_CODE || '=' || coalesce(CFG_VALUE, ''), '|') "
                                     "from (select * from t_config order by CFG_CODE)"));
    }
};

TEST_F(PasswordTest, ProtectedValuesRoundTripAndNeverHoldThePassword)
{
    // 密 takes three bytes in UTF-8, so this password fills the limit exactly: 124 + 3 = 127. The
    // limit counts bytes, not characters.
    const QString longest = QString(kMaxProtectedPasswordBytes - 3, u'x') + QStringLiteral("密");
    EXPECT_EQ(S(ProtectPassword(QString(), keyFile())), "") << "an empty password is saved as an empty value";
    EXPECT_FALSE(QFile::exists(keyFile()));
    for (const QString& plain : {QStringLiteral("secret"), QStringLiteral(" 密码 with blanks "), longest}) {
        const QString stored = ProtectPassword(plain, keyFile());
        EXPECT_TRUE(stored.startsWith(kProtectedPrefix.toString())) << S(stored);
        EXPECT_LE(stored.size(), 255) << "must fit CFG_VALUE";
        if (!plain.isEmpty()) {
            EXPECT_FALSE(stored.mid(kProtectedPrefix.size()).contains(plain));
        }
        EXPECT_EQ(S(UnprotectPassword(stored, keyFile())), S(plain));
        EXPECT_NE(S(ProtectPassword(plain, keyFile())), S(stored)) << "each value has its own nonce";
    }
    // Padding hides the length: passwords of 1 and 15 bytes give texts of one size.
    EXPECT_EQ(ProtectPassword(QStringLiteral("a"), keyFile()).size(),
              ProtectPassword(QString(15, u'a'), keyFile()).size());

    const QString tooLong = QString(kMaxProtectedPasswordBytes + 1, u'p');
    try {
        ProtectPassword(tooLong, keyFile());
        FAIL() << "a password past the column's room was accepted";
    } catch (const std::runtime_error& e) {
        // The error text must not repeat the refused password.
        EXPECT_EQ(std::string(e.what()).find(S(tooLong)), std::string::npos);
    }
}

TEST_F(PasswordTest, KeyFileIsMadeOnFirstSaveForThisUserOnly)
{
    EXPECT_EQ(S(UnprotectPassword(kProtectedPrefix.toString() + QStringLiteral("AAAA"), keyFile())), "");
    EXPECT_FALSE(QFile::exists(keyFile())) << "reading never makes a key";

    const QString first = ProtectPassword(QStringLiteral("pw"), keyFile());
    ASSERT_TRUE(QFile::exists(keyFile()));
    // Qt reports the owner's rights a second time as the current user's, so mode 0600 shows up as
    // four flags.
    EXPECT_EQ(QFile::permissions(keyFile()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile key(keyFile());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = key.readAll();
    EXPECT_EQ(keyBytes.size(), 32);

    ProtectPassword(QStringLiteral("other"), keyFile());
    QFile again(keyFile());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), keyBytes) << "an existing key is never replaced";
    // A new key on each save would make values stored earlier unreadable.
    EXPECT_EQ(S(UnprotectPassword(first, keyFile())), "pw");
}

TEST_F(PasswordTest, ForeignKeyDamagedValueAndDamagedKeyGiveEmptyText)
{
    const QString stored = ProtectPassword(QStringLiteral("secret"), keyFile());
    const QString foreignKey = m_dir.filePath(QStringLiteral("other/mail.key"));
    // Called for its side effect: it makes a second, valid key in another folder.
    ProtectPassword(QStringLiteral("x"), foreignKey);
    EXPECT_EQ(S(UnprotectPassword(stored, foreignKey)), "") << "another account's key";
    EXPECT_EQ(S(UnprotectPassword(stored, m_dir.filePath(QStringLiteral("missing.key")))), "");

    const QString prefix = kProtectedPrefix.toString();
    QString flipped = stored;
    // Swapping between A and B changes the character whatever it was, and the text keeps its
    // length and alphabet. Just the content is wrong.
    flipped[prefix.size() + 30] = flipped[prefix.size() + 30] == u'A' ? u'B' : u'A';
    // In order: nothing after the prefix, characters that are not base64, a cut end, one changed
    // character, and data too short to be a real value.
    for (const QString& damaged : {prefix, prefix + QStringLiteral("!!!!"), stored.left(stored.size() - 8),
                                   flipped, prefix + QStringLiteral("AAAA")})
        EXPECT_EQ(S(UnprotectPassword(damaged, keyFile())), "") << S(damaged);

    QFile key(keyFile());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("short");
    key.close();
    // With a damaged key, reading gives empty text, but saving throws. A fresh key here would make
    // the stored value unreadable for good.
    EXPECT_EQ(S(UnprotectPassword(stored, keyFile())), "");
    EXPECT_THROW(ProtectPassword(QStringLiteral("new"), keyFile()), std::runtime_error)
        << "a damaged key is reported, not silently replaced";
}

TEST_F(PasswordTest, PlainLegacyValueLoadsAndIsProtectedByTheNextSave)
{
    // The value has no prefix, which marks it as plain text that is loaded unchanged.
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("old plain"), QStringLiteral("PWD")});
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("smtp.x.cn"), QStringLiteral("SMTP")});
    exec(QStringLiteral("update t_config set cfg_code='smtp' where cfg_code='SMTP'"));
    exec(QStringLiteral("delete from t_config where cfg_code='PORT'"));
    // These texts differ from the rows, so the checks can tell a kept value from a loaded one.
    MailAccount account{QStringLiteral("typed host"), QStringLiteral("typed port"), QStringLiteral("u"),
                        QStringLiteral("p")};
    LoadMailAccount(db(), account, keyFile());
    EXPECT_EQ(S(account.password), "old plain");
    EXPECT_EQ(S(account.smtp), "typed host") << "codes match exactly: a lower-case row changes nothing";
    EXPECT_EQ(S(account.port), "typed port") << "a missing row keeps the value";
    // The sender's row exists without text, so it replaces "u"; only a missing row keeps the old
    // value.
    EXPECT_EQ(S(account.user), "");

    account = {QStringLiteral(" smtp "), QStringLiteral("25"), QStringLiteral("me@x.cn"),
               QStringLiteral("old plain")};
    SaveMailAccount(db(), account, keyFile());
    EXPECT_TRUE(storedPassword().startsWith(kProtectedPrefix.toString()));
    EXPECT_FALSE(storedPassword().contains(QStringLiteral("old plain")));
    MailAccount loaded;
    LoadMailAccount(db(), loaded, keyFile());
    EXPECT_EQ(S(loaded.password), "old plain");
    EXPECT_EQ(S(loaded.user), "me@x.cn");
    EXPECT_EQ(S(loaded.smtp), "") << "the renamed row was not updated";
    // Of the four rows PORT was deleted, and saving port 25 did not bring it back.
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_config"))), "3") << "rows are never inserted";
}

// Saving is all or nothing: a password that cannot be protected, or a row the engine refuses, leaves all
// four settings as they were.
TEST_F(PasswordTest, AFailedSaveLeavesAllFourSettingsAsTheyWere)
{
    const MailAccount before{QStringLiteral("old.host"), QStringLiteral("25"), QStringLiteral("old@x.cn"),
                             QStringLiteral("old pw")};
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString password;
        const char* message; // a part of the error text
    } cases[] = {
        {"a password too long to store", [] {}, QString(kMaxProtectedPasswordBytes + 1, u'p'),
         "longer than 127 bytes"},
        {"a damaged key file",
         [this] {
             QFile key(keyFile());
             ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
             key.write("short");
         },
         QStringLiteral("new pw"), "damaged"},
        {"a row the engine refuses",
         [this] {
             // Refuses just the PWD row, so the updates of the other rows succeed on their own and
             // have to be undone with it.
             exec(
                 QStringLiteral("create trigger refuse_pwd before update on t_config when new.CFG_CODE='PWD' "
                                "begin select raise(abort, 'refused by the test'); end"));
         },
         QStringLiteral("new pw"), "refused by the test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before arranged. With the trigger or the damaged key still there,
        // the first save below would already fail.
        exec(QStringLiteral("drop trigger if exists refuse_pwd"));
        QFile::remove(keyFile());
        SaveMailAccount(db(), before, keyFile());
        // Taken as stored, with the encrypted password. Each encryption has its own nonce, so even
        // saving the same password again would change this text.
        const QString rows = configRows();
        c.arrange();
        const MailAccount typed{QStringLiteral("new.host"), QStringLiteral("465"), QStringLiteral("new@x.cn"),
                                c.password};
        try {
            SaveMailAccount(db(), typed, keyFile());
            ADD_FAILURE() << "the save went through";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(S(configRows()), S(rows));
    }
}
// A key file cut short (a full disk) is not left behind to fail every later save: with room again, the next
// save makes a whole key.
TEST_F(PasswordTest, AKeyFileThatCannotBeWrittenWholeLeavesNothingBehind)
{
    const QString folder = QFileInfo(keyFile()).absolutePath();
    {
        // The key has 32 bytes, so a limit of 10 stops the write partway. The inner scope lifts
        // the limit before the second save.
        const FileSizeLimit full(10);
        EXPECT_THROW(ProtectPassword(QStringLiteral("pw"), keyFile()), std::runtime_error);
    }
    EXPECT_EQ(S(Entries(folder).join(u' ')), "");
    const QString stored = ProtectPassword(QStringLiteral("pw"), keyFile());
    EXPECT_EQ(S(UnprotectPassword(stored, keyFile())), "pw");
    EXPECT_EQ(S(Entries(folder).join(u' ')), "mail.key");
}

// The key is read only from a regular file of this user that no other user can read or change. Anything
// else at its name is refused, for reading and for saving alike, and left as it is.
TEST_F(PasswordTest, AKeyFileThatIsNotThisUsersAloneIsRefused)
{
    // The mode is captured by value because the returned function runs after this call has ended.
    const auto chmodTo = [](mode_t mode) {
        return [mode](const QString& key) { ASSERT_EQ(::chmod(Native(key).constData(), mode), 0); };
    };
    const struct {
        const char* name;
        std::function<void(const QString& key)> arrange;
        const char* reason; // a part of the error text of a save
        bool needsRoot = false;
    } cases[] = {
        {"a symbolic link to a key",
         [](const QString& key) {
             // The target is relative to the link's own folder, so the link leads to the intact
             // key. It is refused for being a link, not for its content.
             ASSERT_TRUE(QFile::rename(key, key + QStringLiteral(".real")));
             ASSERT_EQ(::symlink("mail.key.real", Native(key).constData()), 0);
         },
         "symbolic link"},
        {"readable by others", chmodTo(0604), "other users"},
        {"readable by the group", chmodTo(0640), "other users"},
        {"writable by the group", chmodTo(0620), "other users"},
        {"another user's file",
         [](const QString& key) { ASSERT_EQ(::chown(Native(key).constData(), 65534, 65534), 0); },
         "another user", true},
        {"a named pipe",
         [](const QString& key) {
             // Opening a pipe for reading normally waits for a writer, so code that opened it
             // without a check would hang here. Mode 0600 leaves the file type as the one thing
             // wrong.
             ASSERT_TRUE(QFile::remove(key));
             ASSERT_EQ(::mkfifo(Native(key).constData(), 0600), 0);
         },
         "not a regular file"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("Skipped \"%s\": giving a file to another user takes root.\n", c.name);
            continue;
        }
        // Each case gets its own folder and so a fresh key; the first save there makes both.
        const QString key = m_dir.filePath(QStringLiteral("case%1/mail.key").arg(++number));
        const QString stored = ProtectPassword(QStringLiteral("secret"), key);
        c.arrange(key);
        const int mode = Mode(key);
        // Reading reports no reason, just empty text; the reason is in the error of the save
        // below.
        EXPECT_EQ(S(UnprotectPassword(stored, key)), "");
        try {
            ProtectPassword(QStringLiteral("new"), key);
            ADD_FAILURE() << "the key file was used";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(Mode(key), mode) << "what is at the key's name is left as it is";
    }
}

TEST(MailAccountCheck, ReportsEveryFailingCheckInOrder)
{
    // Fields with nothing but blanks count as empty, and blanks around the address are ignored.
    // The address needs an @, but a port such as "abc" brings no problem here. An empty address
    // gives the message for empty fields and not the one for a wrong format as well.
    const struct {
        MailAccount account;
        QStringList problems;
    } cases[] = {
        {{},
         {QStringLiteral("邮箱账户配置中[SMTP]不能为空"), QStringLiteral("邮箱账户配置中[端口]不能为空"),
          QStringLiteral("邮箱账户配置中[发送邮箱]不能为空"),
          QStringLiteral("邮箱账户配置中[密码]不能为空")}},
        {{QStringLiteral("h"), QStringLiteral("abc"), QStringLiteral("me.x.cn"), QStringLiteral("p")},
         {QStringLiteral("邮箱账户配置中[发送邮箱]格式不正确,必须是完整邮箱地址")}},
        {{QStringLiteral("\t"), QStringLiteral(" 25"), QStringLiteral("  "), QStringLiteral(" \n")},
         {QStringLiteral("邮箱账户配置中[SMTP]不能为空"), QStringLiteral("邮箱账户配置中[发送邮箱]不能为空"),
          QStringLiteral("邮箱账户配置中[密码]不能为空")}},
        {{QStringLiteral("h"), QStringLiteral("x"), QStringLiteral(" me@x.cn "), QStringLiteral("p")}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(MailAccountProblems(c.account).join(u'|')), S(c.problems.join(u'|')));
}

TEST(MailSettings, KeyFileAndCertificateSettingLiveInTheUserSettingsFolder)
{
    const ScopedSettingsFolder config;
    EXPECT_EQ(S(MailKeyFilePath()), S(config.path() + QStringLiteral("/Potkit/mail.key")));
    // Without the setting the path is empty. The value set below has Chinese characters, which
    // must survive the settings file.
    EXPECT_EQ(S(MailCaCertificatesFile()), "");
    config.setValue(QStringLiteral("mail/caCertificates"), QStringLiteral("/etc/ca/我的.pem"));
    EXPECT_EQ(S(MailCaCertificatesFile()), "/etc/ca/我的.pem");
}

// Under an open umask every folder made for the key, the settings folder first, is this user's alone.
TEST(MailSettings, UnderAnOpenUmaskTheFirstSaveMakesFoldersAndKeyForThisUserOnly)
{
    const ScopedSettingsFolder config;
    const QTemporaryDir elsewhere;
    // A umask of 0 removes no rights, so the modes below come from the code that makes the folders
    // and the key, not from the user's environment.
    const ScopedUmask open(0);
    // Without a path the key goes to MailKeyFilePath().
    ProtectPassword(QStringLiteral("pw"));
    EXPECT_EQ(Mode(config.path() + QStringLiteral("/Potkit")), 0700);
    EXPECT_EQ(Mode(MailKeyFilePath()), 0600);

    // Two folder levels are missing here, and the upper one must be private as well.
    ProtectPassword(QStringLiteral("pw"), elsewhere.filePath(QStringLiteral("a/b/mail.key")));
    EXPECT_EQ(Mode(elsewhere.filePath(QStringLiteral("a"))), 0700);
    EXPECT_EQ(Mode(elsewhere.filePath(QStringLiteral("a/b"))), 0700);
    EXPECT_EQ(Mode(elsewhere.filePath(QStringLiteral("a/b/mail.key"))), 0600);
}

} // namespace
