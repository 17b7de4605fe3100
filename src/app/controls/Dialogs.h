#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;

// Every message box, input box, folder chooser and progress dialog of the program goes through here, so
// that tests can answer them.
enum class BoxKind {
    Warning,     // "Warning", one OK button
    Error,       // "Error", one OK button
    Information, // "Information", one OK button
    Confirm,     // "Confirm", "&Yes" and "&No"
    Exception,   // the default error box of an error no handler caught
};

// The icon of a box that carries its own caption.
enum class BoxIcon {
    NoIcon,
    Information,
    Warning,
    Critical,
};

// What an input box shows of the text typed: the text, or a "*" for every character (a password).
enum class InputEcho {
    Normal,
    Masked,
};

// A progress dialog for work that takes seconds; it is up while the object lives.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setLabelText(const QString& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    // Moves the bar (0 to the maximum). The windows repaint and Cancel can be pressed meanwhile, so a
    // long run calls this at every step and asks wasCanceled() after it.
    virtual void setValue(int value) = 0;
    virtual bool wasCanceled() const = 0;
    // Called from the event loop when Cancel is pressed, so that work waiting inside that loop (a mail
    // waiting for its server) ends the wait at once instead of at its next step.
    virtual void setCancelHandler(std::function<void()> handler) = 0;
};

class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    // Shows a box; returns true when a confirmation was answered with Yes.
    virtual bool messageBox(BoxKind kind, const QString& text) = 0;
    // A box with one OK button under its own caption.
    virtual void captionedBox(const QString& caption, const QString& text, BoxIcon icon) = 0;
    // Shows one of the program's own dialogs modally; returns its result (QDialog::Accepted or Rejected).
    virtual int execModal(QDialog& dialog) = 0;
    // One line of text, at most maxLength characters, starting as text; nothing when cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                            const QString& text, int maxLength, InputEcho echo) = 0;
    // A directory, starting at startFolder; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder) = 0;
    virtual std::unique_ptr<Progress> progress(const QString& labelText, int maximum) = 0;
};

namespace Dialogs {
void warning(const QString& text);
void error(const QString& text);
void information(const QString& text);
bool confirm(const QString& text);
void showException(const QString& text);
void message(const QString& caption, const QString& text, BoxIcon icon);
int execModal(QDialog& dialog);
std::optional<QString> input(const QString& caption, const QString& prompt, const QString& text,
                             int maxLength, InputEcho echo = InputEcho::Normal);
// Where startFolder names no existing directory, the chooser opens at its default.
std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder);
std::unique_ptr<Progress> progress(const QString& labelText, int maximum);
// Moves the bar to done of total, each cut to what the bar holds; false when Cancel was pressed.
bool advance(Progress& progress, qint64 done, qint64 total);

// Replaces the real boxes (tests); nullptr brings them back.
void setHandler(DialogHandler* handler);
} // namespace Dialogs
