/*
 * Passes message boxes and modal dialogs to one replaceable handler. The functions in Dialogs
 * choose a BoxKind and forward the text to g_handler, which starts out as the built-in
 * MessageBoxes and is changed by setHandler.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class MessageBoxes : public DialogHandler {
public:
    bool messageBox(BoxKind kind, const QString& text) override
    {
        // The active window becomes the parent, so the box opens over the window in use; with no
        // active window it has no parent.
        QMessageBox box(QApplication::activeWindow());
        box.setText(text);
        switch (kind) {
        case BoxKind::Warning:
            box.setWindowTitle(QStringLiteral("Warning"));
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxKind::Error:
            box.setWindowTitle(QStringLiteral("Error"));
            box.setIcon(QMessageBox::Critical);
            break;
        case BoxKind::Information:
            box.setWindowTitle(QStringLiteral("Information"));
            box.setIcon(QMessageBox::Information);
            break;
        case BoxKind::Confirm:
            box.setWindowTitle(QStringLiteral("Confirm"));
            box.setIcon(QMessageBox::Question);
            break;
        case BoxKind::Exception:
            box.setWindowTitle(QApplication::applicationDisplayName());
            box.setIcon(QMessageBox::Critical);
            break;
        }
        if (kind == BoxKind::Confirm) {
            QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            // Escape or closing the box counts as No, while Enter takes the default, Yes.
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        // The kinds with a single OK button return false, so the result means something only for
        // Confirm.
        return false;
    }

    int execModal(QDialog& dialog) override { return dialog.exec(); }
};

MessageBoxes g_messageBoxes;
// The functions below call through this pointer without a check, so it must never be null;
// setHandler keeps to that by falling back to g_messageBoxes.
DialogHandler* g_handler = &g_messageBoxes;

} // namespace

namespace Dialogs {

void warning(const QString& text)
{
    g_handler->messageBox(BoxKind::Warning, text);
}

void error(const QString& text)
{
    g_handler->messageBox(BoxKind::Error, text);
}

void information(const QString& text)
{
    g_handler->messageBox(BoxKind::Information, text);
}

bool confirm(const QString& text)
{
    return g_handler->messageBox(BoxKind::Confirm, text);
}

void showException(const QString& text)
{
    g_handler->messageBox(BoxKind::Exception, text);
}

int execModal(QDialog& dialog)
{
    return g_handler->execModal(dialog);
}

void setHandler(DialogHandler* handler)
{
    // The handler is not owned: the caller keeps it alive until another call replaces it.
    g_handler = handler ? handler : &g_messageBoxes;
}

} // namespace Dialogs
