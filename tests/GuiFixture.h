#pragma once

#include "Fixture.h"
#include "app/Dialogs.h"
#include "app/uDM.h"
#include "app/uLogin.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class TfrmMain;

// Answers the program's boxes and dialogs from a script; a box or dialog the test did not expect, or
// an expected one that never came, fails the test.
class ScriptedDialogs : public DialogHandler {
public:
    void expect(BoxKind kind, const QString& text, bool answer = true);
    // The next modal dialog is handed to fn, which fills or reads it and returns its result.
    void expectDialog(std::function<int(QDialog&)> fn);
    void verifyDone();

    bool messageBox(BoxKind kind, const QString& text) override;
    int execModal(QDialog& dialog) override;

private:
    struct Box {
        BoxKind kind;
        QString text;
        bool answer;
    };
    QList<Box> m_boxes;
    QList<std::function<int(QDialog&)>> m_dialogs;
};

// Runs the application's event loop until the program ends; false when it had not ended after 5 s.
bool ProgramEnds();

// A data module on a fresh database, scripted dialogs, and the windows driven offscreen.
class GuiTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs in as admin with the fixture's password and returns the main window.
    TfrmMain* login();
    // Makes a page of the main window active, as a click on its tab does.
    void showPage(TfrmMain* main, int index);

    template <typename T> T* child(QWidget* parent, const QString& name)
    {
        T* found = parent->findChild<T*>(name);
        if (!found)
            ADD_FAILURE() << "no child " << name.toStdString();
        return found;
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TfrmLogin> frmLogin;
};
