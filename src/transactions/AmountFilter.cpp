#include "AmountFilter.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr char16_t kBackspace = 8;

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool AmountKeyPasses(const QString& text, int selStart, int selLength, QChar key)
{
    if (key == kBackspace)
        return true;
    if (!IsAsciiDigit(key) && key != u'-' && key != u'.')
        return false;
    // What stays of the text once the key has replaced the selection.
    const QString rest = selLength > 0 ? text.left(selStart) + text.mid(selStart + selLength) : text;
    if (key == u'.')
        return selStart != 0 && !rest.contains(u'.');
    if (key == u'-')
        return selStart == 0 && !rest.startsWith(u'-');
    if (key == u'0' && selStart == 0 && !rest.isEmpty())
        return false;
    // "00" says nothing "0" does not; other digits after a leading zero are let through.
    if (key == u'0' && rest.startsWith(u'0') && !rest.contains(u'.'))
        return false;
    return true;
}

Money AmountFromText(const QString& text)
{
    if (const std::optional<Money> amount = Money::parse(text))
        return *amount;
    // Every finite number the money form refuses lies outside the limit, and so does one past a
    // double's range (no number, but infinite).
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    if (number ? std::isfinite(value) : std::isinf(value))
        throw MoneyRangeError(QStringLiteral("金额 %1 超出范围 (").arg(text.trimmed()) + MoneyLimitText() +
                              u')');
    throw std::invalid_argument(
        QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
}
