#include "app/controls/KeyPress.h"

#include "app/controls/Guard.h"
#include "transactions/AmountFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

namespace {

constexpr char16_t kCtrlV = 0x16;
constexpr char16_t kDel = 0x7f;

// Keys that type nothing: they move the caret or the focus, delete, confirm or cancel, whatever text the
// platform attaches to them. Paste keys type what they paste, so they are not among them.
bool TypesNothing(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return true;
    default:
        return event->text().isEmpty() && !event->matches(QKeySequence::Paste);
    }
}

// The character a key types, control characters included. With Ctrl, a letter or one of @ [ \ ] ^ _
// types its control character whatever text the platform reports (Ctrl+V types 0x16) and Backspace types
// DEL; a paste key that reports no text (Shift+Insert) types what Ctrl+V types.
QString TypedText(const QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
    const int key = event->key();
    if (ctrl && key >= Qt::Key_At && key <= Qt::Key_Underscore)
        return QString(QChar(static_cast<char16_t>(key - Qt::Key_At)));
    if (ctrl && key == Qt::Key_Backspace)
        return QString(QChar(kDel));
    if (event->text().isEmpty() && event->matches(QKeySequence::Paste))
        return QString(QChar(kCtrlV));
    return event->text();
}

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
        if (TypesNothing(keyEvent))
            return false;
        const QString text = TypedText(keyEvent);
        // A composed key that types several characters at once cannot be judged one character at a time.
        if (text.size() != 1)
            return true;
        QChar key = text[0];
        RunGuarded([&] { m_handler(key); });
        return key.isNull();
    }

private:
    std::function<void(QChar&)> m_handler;
};

} // namespace

void OnKeyPress(QWidget* box, std::function<void(QChar& key)> handler)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->installEventFilter(new KeyPressFilter(box, std::move(handler)));
}

void FilterAmountKey(const QLineEdit* box, QChar& key)
{
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    if (!AmountKeyPasses(box->text(), start, box->selectionLength(), key))
        key = QChar();
}
