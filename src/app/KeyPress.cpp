/*
 * Lets a handler judge typed characters before a widget sees them. OnKeyPress installs an event
 * filter that hands the single character to the handler by reference and swallows the key press if
 * it comes back null.
 */
#include "KeyPress.h"

#include "Guard.h"
#include "transactions/AmountFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

namespace {

constexpr char16_t kBackspace = 8;

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* box, std::function<void(QChar&)> handler)
        : QObject(box), m_handler(std::move(handler))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        if (text.isEmpty() ||
            (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // Backspace is a control character too, but unlike Tab, Return or Escape it goes on to the
        // handler.
        if (text.size() == 1 && text[0].category() == QChar::Other_Control && text[0] != kBackspace)
            return false;
        // A composed key that types several characters at once cannot be judged one character at a time.
        if (text.size() != 1)
            return true;
        QChar key = text[0];
        RunGuarded([&] { m_handler(key); });
        // Only a null result counts; changing the key to another character does not change what is
        // typed.
        return key.isNull();
    }

private:
    std::function<void(QChar&)> m_handler;
};

} // namespace

void OnKeyPress(QWidget* box, std::function<void(QChar& key)> handler)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The box is the filter's parent, so the filter is deleted with it.
    box->installEventFilter(new KeyPressFilter(box, std::move(handler)));
}

void FilterAmountKey(const QLineEdit* box, QChar& key)
{
    // Typing replaces a selection, so the character lands at the selection's start, while the
    // cursor may stand at its end.
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    if (!AmountKeyPasses(box->text(), start, box->selectionLength(), key))
        key = QChar();
}
