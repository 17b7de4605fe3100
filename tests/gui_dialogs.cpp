// The real boxes and dialogs, shown offscreen and answered by clicking their buttons; and the scripted
// answers the window tests use in their place.
#include "GuiFixture.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Guard.h"
#include "store/DbError.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A copy of what a box showed, taken while it was up, so that the checks can run after the call
// that showed it has returned.
struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Once the modal window of type T is up, hands it to answer, which must close it.
template <typename T> void WhenUp(std::function<void(T*)> answer)
{
    // The timer is set before the modal call and fires inside that call's own event loop, the one
    // moment when a test can act on the window, because the call does not return until the window
    // closes. answer is copied into the lambda since WhenUp has long returned by then.
    QTimer::singleShot(0, [answer] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window) {
            // A modal window of another type is closed as well as reported. Left open, it would
            // hold the call that showed it, and the test would hang instead of failing.
            ADD_FAILURE() << "the expected window did not come up";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(window);
    });
}

// The text is compared whole, with its mnemonic mark: a button that reads "&Yes" is not found as
// "Yes". A missing button is recorded as a failure here, so callers only have to cope with the
// null pointer.
QPushButton* ButtonNamed(QWidget* window, const QString& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << S(text);
    return nullptr;
}

// Either way the window goes away: without the button it is closed, so that the modal call waiting
// behind it can return.
void Click(QWidget* window, const QString& text)
{
    if (QPushButton* button = ButtonNamed(window, text))
        button->click();
    else
        window->close();
}

// Shows a box through the interface; when it is up, records it and clicks the button with the given text.
template <typename Show> Seen Answer(const QString& click, Show show)
{
    // The lambda below holds seen and click by reference, which works because show() runs it
    // before returning. So show must bring up a modal box; a call that returns without one would
    // leave the timer to fire after these locals are gone.
    Seen seen;
    WhenUp<QMessageBox>([&](QMessageBox* box) {
        // Everything is read before the click, since the click ends the box and with it the
        // widgets that hold these texts.
        seen = {box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        Click(box, click);
    });
    show();
    return seen;
}

TEST(MessageBoxes, CaptionsIconsAndButtons)
{
    // showException is expected to use this name as its caption, while the other three kinds have
    // fixed captions of their own. That is why the last row of the table says "Potkit".
    QApplication::setApplicationDisplayName(QStringLiteral("Potkit"));
    const struct {
        void (*show)(const QString&);
        const char* title;
        QMessageBox::Icon icon;
    } kinds[] = {
        {Dialogs::warning, "Warning", QMessageBox::Warning},
        {Dialogs::error, "Error", QMessageBox::Critical},
        {Dialogs::information, "Information", QMessageBox::Information},
        {Dialogs::showException, "Potkit", QMessageBox::Critical},
    };
    for (const auto& k : kinds) {
        const Seen seen = Answer(QStringLiteral("OK"), [&] { k.show(QStringLiteral("文字")); });
        EXPECT_EQ(seen.title.toStdString(), k.title);
        EXPECT_EQ(seen.text.toStdString(), "文字");
        EXPECT_EQ(seen.icon, k.icon);
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    }

    for (const bool yes : {true, false}) {
        // Starts as the opposite of what is expected, so the final check passes only if confirm
        // really returned the right value: for the Yes round it begins false and must become true.
        bool answer = !yes;
        const Seen seen = Answer(yes ? QStringLiteral("&Yes") : QStringLiteral("&No"),
                                 [&] { answer = Dialogs::confirm(QStringLiteral("确定要删除吗?")); });
        EXPECT_EQ(seen.title.toStdString(), "Confirm");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.buttons.join(u'|').toStdString(), "&Yes|&No");
        EXPECT_EQ(answer, yes);
    }
}

// Here the caller chooses both caption and icon, so caption and text stay the same through the
// rows and only the icon changes. NoIcon has a row too: it must give a box without a symbol, not
// fall back to one of the others.
TEST(MessageBoxes, BoxesWithTheirOwnCaption)
{
    const struct {
        BoxIcon icon;
        QMessageBox::Icon shown;
    } icons[] = {
        {BoxIcon::Information, QMessageBox::Information},
        {BoxIcon::Warning, QMessageBox::Warning},
        {BoxIcon::Critical, QMessageBox::Critical},
        {BoxIcon::NoIcon, QMessageBox::NoIcon},
    };
    for (const auto& i : icons) {
        const Seen seen = Answer(QStringLiteral("OK"), [&] {
            Dialogs::message(QStringLiteral("提示信息"), QStringLiteral("Excel没有安装！"), i.icon);
        });
        EXPECT_EQ(S(seen.title), "提示信息");
        EXPECT_EQ(S(seen.text), "Excel没有安装！");
        EXPECT_EQ(seen.icon, i.shown);
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    }
}

TEST(InputBox, CaptionPromptDefaultLimitAndCancel)
{
    // Longer than the limit of 255 on purpose. The default text already takes 2 characters, so 253
    // of these 300 fit and the result must be those 255 characters, with the rest cut off.
    const QString longText(300, u'因');
    const struct {
        const char* name;
        QString typed; // appended to the default text
        const char* click;
        // Empty means cancelled, which is something else than an empty text; the "x" typed before
        // Cancel must not come back.
        std::optional<QString> result;
        InputEcho echo = InputEcho::Normal;
    } cases[] = {
        {"default kept", {}, "OK", QStringLiteral("聚餐")},
        {"typed past the limit", longText, "OK", QStringLiteral("聚餐") + longText.left(253)},
        {"cancelled", QStringLiteral("x"), "Cancel", std::nullopt},
        {"masked", QStringLiteral("pw"), "OK", QStringLiteral("聚餐pw"), InputEcho::Masked},
    };
    for (const auto& c : cases) {
        QString title, label, buttons;
        int maxLength = 0;
        QString shown, held;
        WhenUp<QInputDialog>([&](QInputDialog* dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            auto* edit = dialog->findChild<QLineEdit*>();
            maxLength = edit->maxLength();
            EXPECT_EQ(S(edit->text()), "聚餐") << c.name;
            // Each text gets a bar behind it, so the check further down can look for "OK|" as a
            // whole button text without relying on the order in which the children are found.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                buttons += button->text() + u'|';
            // insert replaces whatever is selected. Moving to the end without selecting keeps the
            // default text, so that the typed part is appended to it.
            edit->end(false);
            edit->insert(c.typed);
            // displayText is what a person would see, text is what the box holds; the two differ
            // only when the echo is masked.
            shown = edit->displayText();
            held = edit->text();
            Click(dialog, QString::fromLatin1(c.click));
        });
        const std::optional<QString> result =
            Dialogs::input(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"),
                           QStringLiteral("聚餐"), 255, c.echo);
        EXPECT_EQ(result, c.result) << c.name;
        // For the masked case the box holds "聚餐pw", 4 characters, so "****" must be seen. In the
        // other cases the shown text must equal the held one.
        EXPECT_EQ(S(shown), S(c.echo == InputEcho::Masked ? QString(held.size(), u'*') : held)) << c.name;
        EXPECT_EQ(S(title), "输入框");
        EXPECT_EQ(S(label), "请输入消费事由名称");
        EXPECT_EQ(maxLength, 255);
        EXPECT_TRUE(buttons.contains(QStringLiteral("OK|")) && buttons.contains(QStringLiteral("Cancel|")))
            << S(buttons);
    }
}

TEST(FolderChooser, DirectoriesOnlyFromTheStartFolderOrTheDefault)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString start = root.filePath(QStringLiteral("账单"));
    const QString chosen = root.filePath(QStringLiteral("账单/2026"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // No start folder: where the dialog opens by itself (the folder last visited, or the working folder).
    const QString byDefault;
    // pick says whether the chooser is accepted or cancelled. The third row starts from a folder
    // that was never made, which must count like no start folder at all: the chooser opens at its
    // default place instead of failing.
    const struct {
        QString start;
        QString opensAt;
        bool pick;
        std::optional<QString> result;
    } cases[] = {
        {start, start, true, chosen},
        {start, start, false, std::nullopt},
        {root.filePath(QStringLiteral("none")), byDefault, false, std::nullopt},
        {QString(), byDefault, true, chosen},
    };
    for (const auto& c : cases) {
        // Asked again for each case right before the chooser opens, because the default place can
        // move once a folder has been picked in an earlier case.
        const QString opensAt = c.opensAt.isEmpty() ? QFileDialog().directory().absolutePath() : c.opensAt;
        QString title, opened;
        // The mode and the flag below start with values the checks refuse, so a chooser that never
        // came up cannot pass by accident.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool dirsOnly = false;
        WhenUp<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            opened = dialog->directory().absolutePath();
            mode = dialog->fileMode();
            dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            if (c.pick) {
                // The chosen folder lies one level below the start folder, so a result equal to
                // the start folder would show that the selection was ignored.
                dialog->selectFile(chosen);
                // What the dialog's own accept button does.
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        const std::optional<QString> result = Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), c.start);
        EXPECT_EQ(result, c.result) << S(c.start);
        EXPECT_EQ(S(title), "选择存储目录:");
        EXPECT_EQ(S(opened), S(opensAt));
        EXPECT_EQ(mode, QFileDialog::Directory);
        EXPECT_TRUE(dirsOnly);
    }
}

TEST(ProgressDialog, WindowModalKeepsEventsFlowingAndTakesCancel)
{
    QWidget window;
    window.show();
    // The dialog is expected to take the active window as its parent, so there has to be one
    // before progress is called; no window is passed to it.
    QApplication::setActiveWindow(&window);
    auto progress = Dialogs::progress(QStringLiteral("正在发送账单"), 4);
    // The pointer turns null by itself when the dialog is destroyed, which the last check of this
    // test relies on. The dialog is found as the active modal widget because the returned object
    // offers only the Progress interface.
    QPointer<QProgressDialog> dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(S(dialog->labelText()), "正在发送账单");
    EXPECT_EQ(dialog->maximum(), 4);

    // Events queued while the work runs are handled at its next step.
    bool handled = false;
    // No event loop runs in the test itself, so this timer can fire only if a step of the progress
    // handles events. The flag is checked right after setValue for that reason.
    QTimer::singleShot(0, [&] { handled = true; });
    progress->setLabelText(QStringLiteral("张三"));
    progress->setValue(1);
    EXPECT_TRUE(handled);
    EXPECT_EQ(S(dialog->labelText()), "张三");
    EXPECT_EQ(dialog->value(), 1);
    EXPECT_FALSE(progress->wasCanceled());

    progress->setMaximum(3);
    // A plain QProgressDialog resets and hides itself at its maximum unless told otherwise. Here
    // it must stay up, since the owner may still have work to do after the last step.
    progress->setValue(3);
    EXPECT_TRUE(dialog->isVisible()) << "reaching the maximum leaves closing to the owner";
    EXPECT_FALSE(progress->wasCanceled());

    // The Enter that started the work, held until it repeats, lands in the dialog: it is no Cancel.
    QTest::keyClick(dialog, Qt::Key_Return);
    // The key goes to the dialog and then to its button, because either may have the focus when a
    // held Enter repeats.
    QTest::keyClick(dialog->findChild<QPushButton*>(), Qt::Key_Enter);
    // Another step gives any cancel that was only queued by the keys the chance to arrive before
    // the check.
    progress->setValue(2);
    EXPECT_FALSE(progress->wasCanceled());

    int cancelCalls = 0;
    // The handler checks wasCanceled from inside, so the flag has to be set before the handler is
    // called, not after it.
    progress->setCancelHandler([&] {
        ++cancelCalls;
        EXPECT_TRUE(progress->wasCanceled());
    });
    // The click waits in the queue until the next setValue handles events, so Cancel arrives in
    // the middle of a step, as it would from a user.
    QTimer::singleShot(0, [&] { Click(dialog, QStringLiteral("Cancel")); });
    progress->setValue(2);
    EXPECT_TRUE(progress->wasCanceled());
    EXPECT_EQ(cancelCalls, 1) << "the handler hears Cancel from the event loop";
    progress->setValue(3);
    EXPECT_TRUE(progress->wasCanceled()) << "a cancel stays until the run ends";
    // Giving up the Progress object is what closes the dialog; the guarded pointer must now be
    // null, so the dialog is destroyed and not just hidden.
    progress.reset();
    EXPECT_FALSE(dialog);
}

// The scripted answers, through the same interface the program calls.
class ScriptedAnswers : public ::testing::Test {
protected:
    // The program keeps a plain pointer to this fixture's member, so TearDown must take it back
    // before the fixture is destroyed, or a later box would be sent to a script that is gone.
    void SetUp() override { Dialogs::setHandler(&scripted); }
    void TearDown() override { Dialogs::setHandler(nullptr); }
    ScriptedDialogs scripted;
};

TEST_F(ScriptedAnswers, AnswerInTheOrderExpected)
{
    // Inputs are matched by caption, prompt, default text and limit, and the last argument is the
    // answer. The blanks around it must come back untouched: trimming is not the business of the
    // input box.
    scripted.expectInput(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255,
                         QStringLiteral(" 聚餐 "));
    scripted.expectInput(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255,
                         std::nullopt);
    scripted.expectFolder(QStringLiteral("选择存储目录:"), QStringLiteral("/tmp"),
                          QStringLiteral("/srv/账单"));
    scripted.expectFolder(QStringLiteral("选择存储目录:"), QStringLiteral("/tmp"), std::nullopt);
    scripted.expectBox(QStringLiteral("提示信息"), QStringLiteral("导出"), BoxIcon::Information);
    scripted.expect(BoxKind::Confirm, QStringLiteral("确定?"), false);

    // Called twice with the same arguments: the first call gets the text and the second the
    // cancel, so the answers are used up in order and not looked up by prompt.
    const auto reason = [] {
        return Dialogs::input(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255);
    };
    EXPECT_EQ(reason(), QStringLiteral(" 聚餐 "));
    EXPECT_EQ(reason(), std::nullopt);
    EXPECT_EQ(Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), QStringLiteral("/tmp")),
              QStringLiteral("/srv/账单"));
    EXPECT_EQ(Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), QStringLiteral("/tmp")), std::nullopt);
    Dialogs::message(QStringLiteral("提示信息"), QStringLiteral("导出"), BoxIcon::Information);
    EXPECT_FALSE(Dialogs::confirm(QStringLiteral("确定?")));
    scripted.verifyDone();
}

TEST_F(ScriptedAnswers, ProgressRecordsEveryStepAndCancelsAtTheOneAsked)
{
    // Without a number the run reaches step 3. With 2, the second setValue turns wasCanceled true,
    // the loop stops before step 3, and done is 2, so the log must hold the first two steps only.
    for (const std::optional<int> cancelAt : {std::optional<int>(), std::optional<int>(2)}) {
        const auto log = scripted.expectProgress(cancelAt);
        int done = 0;
        {
            const auto progress = Dialogs::progress(QStringLiteral("正在导出"), 3);
            for (int step = 1; step <= 3 && !progress->wasCanceled(); ++step) {
                // The label comes before the value because a log entry is expected for each value,
                // carrying the label and maximum in force at that moment: {"表1", 1, 3} and so on.
                progress->setLabelText(QStringLiteral("表%1").arg(step));
                progress->setValue(step);
                done = step;
            }
            // The log outlives the progress object, so it can be read on both sides of the block's
            // end, where the object is destroyed and closed must change.
            EXPECT_FALSE(log->closed);
        }
        EXPECT_TRUE(log->closed);
        const QList<ProgressStep> all = {
            {QStringLiteral("表1"), 1, 3}, {QStringLiteral("表2"), 2, 3}, {QStringLiteral("表3"), 3, 3}};
        EXPECT_EQ(done, cancelAt.value_or(3));
        EXPECT_EQ(log->steps, all.first(done));
    }
    scripted.verifyDone();
}

TEST_F(ScriptedAnswers, FailWhatTheScriptDidNotSay)
{
    // The macro catches the failure the script raises and demands exactly one, containing the
    // given words. The test therefore passes because the script complains, and fails if it stays
    // silent.
    EXPECT_NONFATAL_FAILURE(Dialogs::warning(QStringLiteral("意外")), "unexpected box");
    EXPECT_NONFATAL_FAILURE(
        {
            scripted.expectFolder(QStringLiteral("选择存储目录:"), QString(), std::nullopt);
            Dialogs::message(QStringLiteral("提示信息"), QStringLiteral("x"), BoxIcon::Information);
        },
        "expected folder chooser");
    // Caption and text agree and only the icon differs, so this shows that the icon is part of the
    // match.
    EXPECT_NONFATAL_FAILURE(
        {
            scripted.expectBox(QStringLiteral("提示信息"), QStringLiteral("x"), BoxIcon::Information);
            Dialogs::message(QStringLiteral("提示信息"), QStringLiteral("x"), BoxIcon::Warning);
        },
        "x");
    EXPECT_NONFATAL_FAILURE(
        {
            scripted.expectInput(QStringLiteral("输入框"), QStringLiteral("p"), QString(), 255, std::nullopt);
            Dialogs::input(QStringLiteral("输入框"), QStringLiteral("p"), QString(), 60);
        },
        "maxLength");
    // A scripted answer of 4 characters under a limit of 3 could never come from the real box,
    // which cuts at its limit. It is refused when the script is written, before any input is
    // shown.
    EXPECT_NONFATAL_FAILURE(scripted.expectInput(QStringLiteral("输入框"), QStringLiteral("p"), QString(), 3,
                                                 QStringLiteral("四个字符")),
                            "no more than 3");
    // Nothing may be left over: a mismatched expectation counts as used, and the refused input was
    // never queued.
    scripted.verifyDone();
    EXPECT_NONFATAL_FAILURE(
        {
            scripted.expectProgress();
            scripted.verifyDone();
        },
        "never shown: a progress dialog");
}

TEST(MessageBoxes, AnUncaughtErrorEndsTheOperationInTheDefaultErrorBox)
{
    bool finished = false;
    // RunGuarded has to catch the error and show its text itself. If the error went through, it
    // would leave Answer before any box was up to be answered.
    const Seen seen = Answer(QStringLiteral("OK"), [&] {
        RunGuarded([&] {
            throw DbError(QStringLiteral("no such table: t_person"));
            finished = true;
        });
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(seen.text.toStdString(), "no such table: t_person");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

} // namespace
