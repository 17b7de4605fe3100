#pragma once

#include <QString>

class QDialog;

// Every message box of the program goes through here, so that tests can answer them.
enum class BoxKind {
    Warning,     // "Warning", one OK button
    Error,       // "Error", one OK button
    Information, // "Information", one OK button
    Confirm,     // "Confirm", "&Yes" and "&No"
    Exception,   // the default error box of an error no handler caught
};

class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    // Shows a box; returns true when a confirmation was answered with Yes.
    virtual bool messageBox(BoxKind kind, const QString& text) = 0;
    // Shows one of the program's own dialogs modally; returns its result (QDialog::Accepted or Rejected).
    virtual int execModal(QDialog& dialog) = 0;
};

namespace Dialogs {
void warning(const QString& text);
void error(const QString& text);
void information(const QString& text);
bool confirm(const QString& text);
void showException(const QString& text);
int execModal(QDialog& dialog);

// Replaces the real boxes (tests); nullptr brings them back.
void setHandler(DialogHandler* handler);
} // namespace Dialogs
