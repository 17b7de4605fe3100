#include "GuiFixture.h"

#include "app/uDM.h"
#include "app/uLogin.h"
#include "app/uMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

bool ProgramEnds()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
    watchdog.start(5000);
    const int code = QApplication::exec();
    return !timedOut && code == 0;
}

void ScriptedDialogs::expect(BoxKind kind, const QString& text, bool answer)
{
    m_boxes.append({kind, text, answer});
}

void ScriptedDialogs::expectDialog(std::function<int(QDialog&)> fn)
{
    m_dialogs.append(std::move(fn));
}

void ScriptedDialogs::verifyDone()
{
    for (const Box& box : std::as_const(m_boxes))
        ADD_FAILURE() << "expected box never shown: " << box.text.toStdString();
    if (!m_dialogs.isEmpty())
        ADD_FAILURE() << m_dialogs.size() << " expected dialog(s) never shown";
    m_boxes.clear();
    m_dialogs.clear();
}

bool ScriptedDialogs::messageBox(BoxKind kind, const QString& text)
{
    if (m_boxes.isEmpty()) {
        ADD_FAILURE() << "unexpected box (kind " << static_cast<int>(kind) << "): " << text.toStdString();
        return false;
    }
    const Box box = m_boxes.takeFirst();
    EXPECT_EQ(static_cast<int>(box.kind), static_cast<int>(kind)) << text.toStdString();
    EXPECT_EQ(box.text.toStdString(), text.toStdString());
    return box.answer;
}

int ScriptedDialogs::execModal(QDialog& dialog)
{
    if (m_dialogs.isEmpty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
        return QDialog::Rejected;
    }
    return m_dialogs.takeFirst()(dialog);
}

void GuiTest::SetUp()
{
    DbTest::SetUp();
    dataModule = std::make_unique<TDataModule1>(dbPath(), kTestDbPassword);
    DataModule1 = dataModule.get();
    Dialogs::setHandler(&dialogs);
}

void GuiTest::TearDown()
{
    dialogs.verifyDone();
    if (frmLogin)
        delete frmLogin->mainWindow();
    frmLogin.reset();
    Dialogs::setHandler(nullptr);
    DataModule1 = nullptr;
    dataModule.reset();
}

TfrmMain* GuiTest::login()
{
    frmLogin = std::make_unique<TfrmLogin>();
    frmLogin->show();
    child<QLineEdit>(frmLogin.get(), QStringLiteral("edPwd"))->setText(kTestAdminPassword);
    QTest::mouseClick(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin")), Qt::LeftButton);
    TfrmMain* main = frmLogin->mainWindow();
    if (!main)
        ADD_FAILURE() << "login did not open the main window";
    return main;
}

void GuiTest::showPage(TfrmMain* main, int index)
{
    child<QTabWidget>(main, QStringLiteral("PageControl1"))->setCurrentIndex(index);
}
