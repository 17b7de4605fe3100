/*
 * Drives the program's windows in tests without a user. GuiTest::SetUp installs a ScriptedDialogs
 * object as the dialog handler, and a test queues what it expects before it triggers an action. A
 * box, dialog or progress display the program then asks for takes the front entry of the queue, is
 * checked against it and gets the scripted answer. TearDown reports leftover entries before it
 * takes the windows and the data module apart.
 */
#include "GuiFixture.h"

#include "admin/Backup.h"
#include "app/controls/CheckList.h"
#include "app/controls/DBGrid.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmDetail.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "common/Clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <limits>

// True needs both an end within the 5 s and exit code 0; a program that ends in time with another
// code gives false too.
bool ProgramEnds()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
    // The timer fires from within the loop that exec runs, so it is started first. Being local, it
    // cannot end a later loop.
    watchdog.start(5000);
    const int code = QApplication::exec();
    return !timedOut && code == 0;
}

namespace {

class ScriptedProgress : public Progress {
public:
    ScriptedProgress(std::shared_ptr<ProgressLog> log, const QString& label, int maximum,
                     std::optional<int> cancelAtStep)
        : m_log(std::move(log)), m_label(label), m_maximum(maximum), m_cancelAtStep(cancelAtStep)
    {
        // The closure holds a bare this, so the destructor takes it out of the log, which can live
        // on in the test. Calling the emptied function would throw std::bad_function_call.
        m_log->pressCancel = [this] {
            m_pressed = true;
            if (m_cancelHandler)
                m_cancelHandler();
        };
    }
    ~ScriptedProgress() override
    {
        m_log->closed = true;
        m_log->pressCancel = nullptr;
    }

    void setLabelText(const QString& text) override { m_label = text; }
    void setMaximum(int maximum) override { m_maximum = maximum; }
    void setValue(int value) override { m_log->steps.append({m_label, value, m_maximum}); }
    bool wasCanceled() const override
    {
        // With m_cancelAtStep 2 this is false after the first setValue and true from the second
        // on. Cancelling by step does not run m_cancelHandler; pressCancel does.
        return m_pressed || (m_cancelAtStep && m_log->steps.size() >= *m_cancelAtStep);
    }
    void setCancelHandler(std::function<void()> handler) override { m_cancelHandler = std::move(handler); }

private:
    std::shared_ptr<ProgressLog> m_log;
    QString m_label;
    int m_maximum;
    std::optional<int> m_cancelAtStep;
    bool m_pressed = false;
    std::function<void()> m_cancelHandler;
};

} // namespace

void ScriptedDialogs::expect(BoxKind kind, const QString& text, bool answer)
{
    m_expected.append(Box{kind, text, answer, false});
}

void ScriptedDialogs::expectContaining(BoxKind kind, const QString& part, bool answer)
{
    m_expected.append(Box{kind, part, answer, true});
}

void ScriptedDialogs::expectBox(const QString& caption, const QString& text, BoxIcon icon)
{
    m_expected.append(CaptionedBox{caption, text, icon});
}

void ScriptedDialogs::expectDialog(std::function<int(QDialog&)> fn)
{
    m_expected.append(Dialog{std::move(fn)});
}

void ScriptedDialogs::expectInput(const QString& caption, const QString& prompt, const QString& text,
                                  int maxLength, std::optional<QString> answer, InputEcho echo)
{
    // An answer the user could not type is not queued: "abcd" with maxLength 3 fails here, and the
    // input box then finds no entry of its own.
    if (answer && answer->size() > maxLength) {
        ADD_FAILURE() << "the input box takes no more than " << maxLength << " characters";
        return;
    }
    m_expected.append(Input{caption, prompt, text, maxLength, std::move(answer), echo});
}

void ScriptedDialogs::expectFolder(const QString& caption, const QString& startFolder,
                                   std::optional<QString> answer)
{
    m_expected.append(Folder{caption, startFolder, std::move(answer)});
}

std::shared_ptr<const ProgressLog> ScriptedDialogs::expectProgress(std::optional<int> cancelAtStep)
{
    auto log = std::make_shared<ProgressLog>();
    m_expected.append(ProgressRun{cancelAtStep, log});
    return log;
}

void ScriptedDialogs::verifyDone()
{
    for (const Expected& expected : std::as_const(m_expected))
        ADD_FAILURE() << "expected but never shown: " << describe(expected);
    m_expected.clear();
}

std::string ScriptedDialogs::describe(const Expected& expected)
{
    if (const auto* box = std::get_if<Box>(&expected))
        return "box (kind " + std::to_string(static_cast<int>(box->kind)) + "): " + S(box->text);
    if (const auto* box = std::get_if<CaptionedBox>(&expected))
        return "box captioned " + S(box->caption) + ": " + S(box->text);
    if (std::holds_alternative<Dialog>(expected))
        return "a modal dialog";
    if (const auto* input = std::get_if<Input>(&expected))
        return "input box " + S(input->caption) + ": " + S(input->prompt);
    if (const auto* folder = std::get_if<Folder>(&expected))
        return "folder chooser " + S(folder->caption);
    // The branches above cover the other alternatives, leaving ProgressRun; a new alternative in
    // Expected needs its own branch before this.
    return "a progress dialog";
}

// The front entry is used up even when its kind is wrong. With an Input and then a Box queued, a
// Box shown first fails and consumes the Input, so the next Box finds its own entry again.
template <typename T> std::optional<T> ScriptedDialogs::next(const std::string& shown)
{
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected " << shown;
        return std::nullopt;
    }
    // Taken out as a copy, because the caller may run a script that shows or queues more dialogs
    // while it still uses this entry.
    const Expected expected = m_expected.takeFirst();
    if (const T* step = std::get_if<T>(&expected))
        return *step;
    ADD_FAILURE() << "expected " << describe(expected) << ", but came " << shown;
    return std::nullopt;
}

bool ScriptedDialogs::messageBox(BoxKind kind, const QString& text)
{
    const std::optional<Box> box =
        next<Box>("box (kind " + std::to_string(static_cast<int>(kind)) + "): " + S(text));
    if (!box)
        return false;
    EXPECT_EQ(static_cast<int>(box->kind), static_cast<int>(kind)) << S(text);
    if (box->part)
        EXPECT_TRUE(text.contains(box->text)) << S(text) << " does not say " << S(box->text);
    else
        EXPECT_EQ(S(box->text), S(text));
    return box->answer;
}

void ScriptedDialogs::captionedBox(const QString& caption, const QString& text, BoxIcon icon)
{
    const std::optional<CaptionedBox> box =
        next<CaptionedBox>("box captioned " + S(caption) + ": " + S(text));
    if (!box)
        return;
    EXPECT_EQ(S(box->caption), S(caption));
    EXPECT_EQ(S(box->text), S(text));
    EXPECT_EQ(static_cast<int>(box->icon), static_cast<int>(icon)) << S(text);
}

// The dialog is not executed here: fn works on the object directly, and its return value stands
// for the result. Without a matching entry the program gets Rejected.
int ScriptedDialogs::execModal(QDialog& dialog)
{
    const std::optional<Dialog> expected = next<Dialog>("dialog " + S(dialog.objectName()));
    return expected ? expected->fn(dialog) : QDialog::Rejected;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& caption, const QString& prompt,
                                                 const QString& text, int maxLength, InputEcho echo)
{
    const std::optional<Input> input = next<Input>("input box " + S(caption) + ": " + S(prompt));
    if (!input)
        return std::nullopt;
    EXPECT_EQ(S(input->caption), S(caption));
    EXPECT_EQ(S(input->prompt), S(prompt));
    EXPECT_EQ(S(input->text), S(text));
    EXPECT_EQ(input->maxLength, maxLength);
    EXPECT_EQ(input->echo == InputEcho::Masked, echo == InputEcho::Masked) << "masked: " << S(prompt);
    return input->answer;
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& caption, const QString& startFolder)
{
    const std::optional<Folder> folder = next<Folder>("folder chooser " + S(caption));
    if (!folder)
        return std::nullopt;
    EXPECT_EQ(S(folder->caption), S(caption));
    EXPECT_EQ(S(folder->startFolder), S(startFolder));
    return folder->answer;
}

std::unique_ptr<Progress> ScriptedDialogs::progress(const QString& labelText, int maximum)
{
    const std::optional<ProgressRun> run = next<ProgressRun>("a progress dialog: " + S(labelText));
    // The work runs on either way; an unexpected dialog's steps go nowhere.
    return std::make_unique<ScriptedProgress>(run ? run->log : std::make_shared<ProgressLog>(), labelText,
                                              maximum, run ? run->cancelAtStep : std::nullopt);
}

// The base goes first because it creates the file. The data module opens its own connection beside
// the fixture's, so both work on the same ledger.
void GuiTest::SetUp()
{
    DbTest::SetUp();
    // As the program makes it without a database password setting: the login keys the file.
    dataModule = std::make_unique<TDataModule1>(dbPath(), std::nullopt);
    // Open as a login leaves it, for the windows that tests show without one.
    dataModule->connection.openWith({CurrentKeying(kTestAdminPassword, KeySource::AdminPassword)});
    DataModule1 = dataModule.get();
    Dialogs::setHandler(&dialogs);
}

// Reporting leftovers also empties the queue, so a box shown while the windows close fails as
// unexpected. The windows go while the handler and the data module still exist, and the global
// pointer is cleared before its object is destroyed.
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
    // Queued before the click, because the login runs inside it. Entries the test queued before
    // calling login come ahead of this one.
    expectDailyBackup();
    QTest::mouseClick(child<QPushButton>(frmLogin.get(), QStringLiteral("btnLogin")), Qt::LeftButton);
    TfrmMain* main = frmLogin->mainWindow();
    if (!main)
        ADD_FAILURE() << "login did not open the main window";
    return main;
}

// On a day that already has an automatic backup no progress is queued, since the unused entry
// would fail in verifyDone. The folder has to be looked at before the login adds its backup.
void GuiTest::expectDailyBackup()
{
    if (!HasAutomaticBackupOn(BackupFolder(dbPath()), Clock::today()))
        dialogs.expectProgress();
}

void GuiTest::showPage(TfrmMain* main, int index)
{
    child<QTabWidget>(main, QStringLiteral("PageControl1"))->setCurrentIndex(index);
}

// Selecting the tab that is already current changes nothing, so the page must be left first: page
// 2 is re-entered by way of 5, and page 5 by way of 0.
QWidget* GuiTest::reenterPage(TfrmMain* main, int index)
{
    // The about page reloads nothing when it is entered.
    showPage(main, index == 5 ? 0 : 5);
    showPage(main, index);
    return child<QTabWidget>(main, QStringLiteral("PageControl1"))->currentWidget();
}

void GuiTest::tick(CheckList* list, std::initializer_list<int> items)
{
    for (int i : items)
        list->setChecked(i, true);
}

std::string GuiTest::ticks(const CheckList* list)
{
    std::string marks;
    for (int i = 0; i < list->count(); ++i)
        marks += list->isChecked(i) ? '1' : '0';
    return marks;
}

void GuiTest::answerDetail(bool ok, std::function<void(TfrmDetail&)> look)
{
    // Captured by value: the lambda runs after this function has returned, when references to ok
    // and look would dangle.
    dialogs.expectDialog([=](QDialog& d) {
        // The reference cast throws std::bad_cast if another modal dialog comes up.
        auto& frmDetail = dynamic_cast<TfrmDetail&>(d);
        if (look)
            look(frmDetail);
        QTest::mouseClick(ok ? frmDetail.btnOk : frmDetail.btnCancel, Qt::LeftButton);
        return frmDetail.result();
    });
}

// QTableWidget::item gives null for a cell that was not set, so each row needs its first three
// cells filled.
std::string GuiTest::detailRows(const TfrmDetail& frmDetail)
{
    const QTableWidget* grid = frmDetail.StringGrid1;
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        EXPECT_EQ(grid->rowHeight(row), 18) << "row " << row;
        rows << grid->item(row, 0)->text() + u' ' + grid->item(row, 1)->text() + u' ' +
                    grid->item(row, 2)->text();
    }
    return rows.join(u'|').toStdString();
}

std::pair<std::string, QList<int>> GuiTest::gridColumns(const DBGrid* grid)
{
    QStringList titles;
    QList<int> widths;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        titles << grid->model()->headerData(column, Qt::Horizontal).toString();
        widths << grid->columnWidth(column);
    }
    return {titles.join(u',').toStdString(), widths};
}

void GuiTest::expectInsidePage(QWidget* page, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        QWidget* w = child<QWidget>(page, QString::fromLatin1(name));
        // child has already reported the missing control; going on still checks the remaining
        // names.
        if (!w)
            continue;
        // Mapped to the page because a control may sit in a nested container, where its own
        // position is relative to that container.
        const QRect onPage(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(page->rect().contains(onPage)) << name;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
        // A minimum height set on the control overrides its hint, as it does for the layout.
        EXPECT_GE(w->height(), w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height())
            << name;
    }
}

void GuiTest::breakTheSummary()
{
    // This is 2^62 = 4611686018427387904. One such balance fits a signed 64-bit integer, but two
    // make 2^63, one more than the maximum, and SQLite's sum over integers then fails with an
    // overflow error.
    const Money half = Money::fromRaw(std::numeric_limits<std::int64_t>::max() / 2 + 1);
    exec(QStringLiteral("insert into t_person (P_NAME, BALANCE, CLOSE_DATE) values "
                        "('甲', ?, '2026-01-01 00:00:00'), ('乙', ?, '2026-01-01 00:00:00')"),
         {MoneyParam(half), MoneyParam(half)});
}
