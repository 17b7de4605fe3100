#pragma once

#include "Fixture.h"
#include "app/controls/Dialogs.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmLogin.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

class CheckList;
class DBGrid;
class TfrmDetail;
class TfrmMain;

// What a scripted progress dialog was told: one step per value set, with the label and maximum of the
// moment, and whether its owner has let go of it.
struct ProgressStep {
    QString label;
    int value = 0;
    int maximum = 0;
    bool operator==(const ProgressStep&) const = default;
};
struct ProgressLog {
    QList<ProgressStep> steps;
    bool closed = false;
    // Presses Cancel while the dialog is up, in the middle of a step, as the user does; empty before the
    // dialog comes up and after it is gone.
    std::function<void()> pressCancel;
};

// Answers the program's boxes and dialogs from a script, in the order expected; a box or dialog the test
// did not expect, one of another kind than the next expected, or an expected one that never came, fails
// the test.
class ScriptedDialogs : public DialogHandler {
public:
    void expect(BoxKind kind, const QString& text, bool answer = true);
    // A box whose text says part somewhere.
    void expectContaining(BoxKind kind, const QString& part, bool answer = true);
    void expectBox(const QString& caption, const QString& text, BoxIcon icon);
    // The next modal dialog is handed to fn, which fills or reads it and returns its result.
    void expectDialog(std::function<int(QDialog&)> fn);
    // answer: the text entered with OK, or nothing for Cancel.
    void expectInput(const QString& caption, const QString& prompt, const QString& text, int maxLength,
                     std::optional<QString> answer, InputEcho echo = InputEcho::Normal);
    void expectFolder(const QString& caption, const QString& startFolder, std::optional<QString> answer);
    // With cancelAtStep n, Cancel counts as pressed from the n-th value set (from 1) on.
    std::shared_ptr<const ProgressLog> expectProgress(std::optional<int> cancelAtStep = std::nullopt);
    void verifyDone();

    bool messageBox(BoxKind kind, const QString& text) override;
    void captionedBox(const QString& caption, const QString& text, BoxIcon icon) override;
    int execModal(QDialog& dialog) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& text,
                                    int maxLength, InputEcho echo) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder) override;
    std::unique_ptr<Progress> progress(const QString& labelText, int maximum) override;

private:
    struct Box {
        BoxKind kind;
        QString text;
        bool answer;
        bool part; // text is only a part of the box's text
    };
    struct CaptionedBox {
        QString caption;
        QString text;
        BoxIcon icon;
    };
    struct Dialog {
        std::function<int(QDialog&)> fn;
    };
    struct Input {
        QString caption;
        QString prompt;
        QString text;
        int maxLength;
        std::optional<QString> answer;
        InputEcho echo;
    };
    struct Folder {
        QString caption;
        QString startFolder;
        std::optional<QString> answer;
    };
    struct ProgressRun {
        std::optional<int> cancelAtStep;
        std::shared_ptr<ProgressLog> log;
    };
    using Expected = std::variant<Box, CaptionedBox, Dialog, Input, Folder, ProgressRun>;

    static std::string describe(const Expected& expected);
    // The next expected step when it is of kind T; otherwise the test fails and there is none.
    template <typename T> std::optional<T> next(const std::string& shown);

    QList<Expected> m_expected;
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
    // The first login of a day backs the ledger up behind a progress dialog.
    void expectDailyBackup();
    // Makes a page of the main window active, as a click on its tab does.
    void showPage(TfrmMain* main, int index);
    // Leaves the page for another and makes it active again, as the user coming back to it does; returns
    // the page.
    QWidget* reenterPage(TfrmMain* main, int index);

    // Ticks items of a member pick list, as the user does.
    static void tick(CheckList* list, std::initializer_list<int> items);
    // The items' ticks as "101".
    static std::string ticks(const CheckList* list);
    // Answers the next entry confirmation (TfrmDetail) with one of its buttons, after an optional look at it.
    void answerDetail(bool ok, std::function<void(TfrmDetail&)> look = {});
    // The confirmation's rows as "number name amount" joined by "|", the header row first; every row must
    // be 18 pixels high.
    static std::string detailRows(const TfrmDetail& frmDetail);
    // The grid's column titles joined by ",", and its column widths.
    static std::pair<std::string, QList<int>> gridColumns(const DBGrid* grid);
    // Each named control lies inside the page, none cut off at its edge or squeezed below its minimum.
    void expectInsidePage(QWidget* page, std::initializer_list<const char*> names);
    // Two suspended members whose balances the engine cannot add up: the summary fails from here on.
    void breakTheSummary();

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
