#include "GuiFixture.h"

#include "app/uLogin.h"
#include "app/uMain.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "store/Schema.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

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
    void tryLogin(const QString& id, const QString& password)
    {
        edLoginId->setText(id);
        edPwd->setText(password);
        QTest::mouseClick(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin")), Qt::LeftButton);
    }
    void setStoredDigest(const QString& digest)
    {
        exec(QStringLiteral("update t_user set pwd=? where login_id='admin'"), {digest});
    }
    QLineEdit* edLoginId = nullptr;
    QLineEdit* edPwd = nullptr;
};

TEST_F(LoginTest, WindowAsDesigned)
{
    EXPECT_EQ(frmLogin->windowTitle().toStdString(), "登录");
    EXPECT_EQ(frmLogin->size(), QSize(297, 144));
    EXPECT_EQ(frmLogin->font().pixelSize(), 14);
    EXPECT_EQ(edLoginId->text().toStdString(), "admin");
    EXPECT_EQ(edPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin"))->isDefault());
    QApplication::setActiveWindow(frmLogin.get());
    EXPECT_EQ(QApplication::focusWidget(), edPwd);
}

TEST_F(LoginTest, ChecksInOrderWithTheirMessages)
{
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
        dialogs.verifyDone();
        EXPECT_EQ(frmLogin->mainWindow(), nullptr) << c.id << "/" << c.password;
        EXPECT_TRUE(frmLogin->isVisible());
        EXPECT_EQ(edPwd->text().toStdString(), c.password) << "the boxes keep their contents";
    }
}

TEST_F(LoginTest, StoredDigestIsComparedExactly)
{
    setStoredDigest(Md5Hex(QStringLiteral(" pass word ")).toUpper());
    dialogs.expect(BoxKind::Error, QStringLiteral("登录用户或密码错误."));
    tryLogin(QStringLiteral("admin"), QStringLiteral(" pass word "));
    dialogs.verifyDone();

    setStoredDigest(Md5Hex(QStringLiteral(" pass word ")));
    tryLogin(QStringLiteral("admin"), QStringLiteral(" pass word "));
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
}

TEST_F(LoginTest, SuccessShowsTheMainWindowWithIdAndTime)
{
    exec(QStringLiteral("insert into t_user (login_id, pwd) values (?, ?)"),
         {QStringLiteral(" 记账员 "), Md5Hex(QStringLiteral("密码"))});
    tryLogin(QStringLiteral(" 记账员 "), QStringLiteral("密码"));
    TfrmMain* main = frmLogin->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(frmLogin->isVisible());
    EXPECT_EQ(main->statusPanelText(0).toStdString(), " 记账员 ");
    EXPECT_EQ(main->statusPanelText(1).toStdString(), "2026/12/16 14:05:09");
}

TEST_F(LoginTest, EngineErrorsAreShownAndTheCheckCanBeRepeated)
{
    // A wrong database password, then a missing file, then the right file: each check tries again.
    TDataModule1 wrongKey(dbPath(), QStringLiteral("wrong"));
    DataModule1 = &wrongKey;
    dialogs.expect(BoxKind::Exception, QStringLiteral("file is encrypted or is not a database"));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();

    const QString missing = m_dir.filePath(QStringLiteral("none.mdb"));
    TDataModule1 noFile(missing, kTestDbPassword);
    DataModule1 = &noFile;
    dialogs.expect(BoxKind::Exception, QStringLiteral("unable to open database file"));
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    dialogs.verifyDone();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(frmLogin->isVisible());

    CreateDatabase(missing, kTestDbPassword, kTestAdminPassword);
    tryLogin(QStringLiteral("admin"), kTestAdminPassword);
    EXPECT_NE(frmLogin->mainWindow(), nullptr);
    delete frmLogin->mainWindow();
    DataModule1 = dataModule.get();
}

TEST_F(LoginTest, EnterLogsInAndEscapeEndsTheProgram)
{
    edPwd->setText(kTestAdminPassword);
    QTest::keyClick(edPwd, Qt::Key_Return);
    ASSERT_NE(frmLogin->mainWindow(), nullptr);
    delete frmLogin->mainWindow();

    auto other = std::make_unique<TfrmLogin>();
    other->show();
    QTimer::singleShot(0, other.get(), [&] { QTest::keyClick(other.get(), Qt::Key_Escape); });
    EXPECT_TRUE(ProgramEnds()) << "Escape did not end the program";

    auto third = std::make_unique<TfrmLogin>();
    third->show();
    QTimer::singleShot(0, third.get(), [&] { third->close(); });
    EXPECT_TRUE(ProgramEnds()) << "the close box did not end the program";
}

} // namespace
