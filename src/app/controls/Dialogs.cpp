#include "app/controls/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <limits>

namespace {

void ShowOkBox(const QString& caption, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(text);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

QMessageBox::Icon MessageBoxIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Critical:
        return QMessageBox::Critical;
    case BoxIcon::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

bool AskYesNo(const QString& text)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Confirm"));
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// Window-modal, so the window behind it keeps painting but takes no clicks while the work runs.
class DialogProgress : public Progress {
public:
    DialogProgress(const QString& labelText, int maximum)
        : m_dialog(labelText, QStringLiteral("Cancel"), 0, maximum, QApplication::activeWindow())
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        // The owner closes it by letting go of it; reaching the maximum must not hide it or end a cancel.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setMinimumDuration(0);
        // Only a click or Escape cancels: the Enter that started the work (a login), held until it
        // repeats, would otherwise press Cancel as the dialog's default button.
        for (QPushButton* button : m_dialog.findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        m_dialog.setValue(0);
        m_dialog.show();
        QCoreApplication::processEvents();
    }

    void setLabelText(const QString& text) override { m_dialog.setLabelText(text); }
    void setMaximum(int maximum) override { m_dialog.setMaximum(maximum); }
    void setValue(int value) override
    {
        m_dialog.setValue(value);
        QCoreApplication::processEvents();
    }
    bool wasCanceled() const override { return m_dialog.wasCanceled(); }
    void setCancelHandler(std::function<void()> handler) override
    {
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, std::move(handler));
    }

private:
    QProgressDialog m_dialog;
};

class RealDialogs : public DialogHandler {
public:
    bool messageBox(BoxKind kind, const QString& text) override
    {
        switch (kind) {
        case BoxKind::Warning:
            ShowOkBox(QStringLiteral("Warning"), text, QMessageBox::Warning);
            break;
        case BoxKind::Error:
            ShowOkBox(QStringLiteral("Error"), text, QMessageBox::Critical);
            break;
        case BoxKind::Information:
            ShowOkBox(QStringLiteral("Information"), text, QMessageBox::Information);
            break;
        case BoxKind::Confirm:
            return AskYesNo(text);
        case BoxKind::Exception:
            ShowOkBox(QApplication::applicationDisplayName(), text, QMessageBox::Critical);
            break;
        }
        return false;
    }

    void captionedBox(const QString& caption, const QString& text, BoxIcon icon) override
    {
        ShowOkBox(caption, text, MessageBoxIcon(icon));
    }

    int execModal(QDialog& dialog) override { return dialog.exec(); }

    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& text,
                                    int maxLength, InputEcho echo) override
    {
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(text);
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Cancel"));
        // Setting the text made the dialog's one line edit.
        auto* edit = dialog.findChild<QLineEdit*>();
        edit->setMaxLength(maxLength);
        if (echo == InputEcho::Masked) {
            edit->setEchoMode(QLineEdit::Password);
            // The mask is "*", not the style's dot.
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        }
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder) override
    {
        QFileDialog dialog(QApplication::activeWindow(), caption);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (QFileInfo(startFolder).isDir())
            dialog.setDirectory(startFolder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::unique_ptr<Progress> progress(const QString& labelText, int maximum) override
    {
        return std::make_unique<DialogProgress>(labelText, maximum);
    }
};

RealDialogs g_realDialogs;
DialogHandler* g_handler = &g_realDialogs;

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

void message(const QString& caption, const QString& text, BoxIcon icon)
{
    g_handler->captionedBox(caption, text, icon);
}

int execModal(QDialog& dialog)
{
    return g_handler->execModal(dialog);
}

std::optional<QString> input(const QString& caption, const QString& prompt, const QString& text,
                             int maxLength, InputEcho echo)
{
    return g_handler->inputBox(caption, prompt, text, maxLength, echo);
}

std::optional<QString> chooseFolder(const QString& caption, const QString& startFolder)
{
    return g_handler->chooseFolder(caption, startFolder);
}

std::unique_ptr<Progress> progress(const QString& labelText, int maximum)
{
    return g_handler->progress(labelText, maximum);
}

bool advance(Progress& progress, qint64 done, qint64 total)
{
    const qint64 most = std::numeric_limits<int>::max();
    progress.setMaximum(static_cast<int>(qMin(total, most)));
    progress.setValue(static_cast<int>(qMin(done, most)));
    return !progress.wasCanceled();
}

void setHandler(DialogHandler* handler)
{
    g_handler = handler ? handler : &g_realDialogs;
}

} // namespace Dialogs
