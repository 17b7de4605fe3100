#include "Money.h"

#include "Text.h"

#include <cmath>

namespace {
// The limit in whole yuan, for reading texts.
constexpr std::int64_t kLimit = Money::kLimitRaw / Money::kScale;
[[noreturn]] void OutOfRange()
{
    throw MoneyRangeError(SumOutOfRangeText());
}

} // namespace

Money Money::operator+(Money o) const
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(m_raw, o.m_raw, &sum))
        OutOfRange();
    return Money(sum);
}

Money Money::operator-(Money o) const
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(m_raw, o.m_raw, &difference))
        OutOfRange();
    return Money(difference);
}

Money Money::operator*(std::int64_t n) const
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(m_raw, n, &product))
        OutOfRange();
    return Money(product);
}

Money Money::fromDouble(double value)
{
    // Scaled in extended precision: in doubles, amounts from some hundred million on would land up to
    // several hundredths away from the nearest ten-thousandth.
    return Money(std::llroundl(static_cast<long double>(value) * kScale));
}

std::optional<Money> Money::parse(const QString& text)
{
    const QString t = text.trimmed();
    // Plain decimals are read digit by digit so that "0.1" is exactly one tenth.
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    std::int64_t whole = 0;
    qsizetype digits = 0;
    bool plain = true;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + (t[i].unicode() - u'0');
        if (whole >= kLimit) {
            plain = false;
            break;
        }
    }
    std::int64_t fraction = 0;
    if (plain && i < t.size() && t[i] == u'.') {
        ++i;
        std::int64_t weight = kScale / 10;
        int roundDigit = -1;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
            const int d = t[i].unicode() - u'0';
            if (weight > 0) {
                fraction += d * weight;
                weight /= 10;
            } else if (roundDigit < 0) {
                roundDigit = d;
            }
        }
        if (roundDigit >= 5)
            ++fraction;
    }
    if (plain && digits > 0 && i == t.size()) {
        // The rounded fraction can carry a whole yuan up to the limit.
        const Money amount(negative ? -(whole * kScale + fraction) : whole * kScale + fraction);
        return amount.withinLimit() ? std::optional<Money>(amount) : std::nullopt;
    }
    // Anything else that is still a number (an exponent, say) goes through a double.
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) >= static_cast<double>(kLimit))
        return std::nullopt;
    const Money amount = fromDouble(d);
    return amount.withinLimit() ? std::optional<Money>(amount) : std::nullopt;
}

QString MoneyLimitText()
{
    return QStringLiteral("金额与合计的绝对值都须小于") + FormatMoney(Money::limit());
}

QString SumOutOfRangeText()
{
    return QStringLiteral("合计超出了金额范围, 无法算出 (") + MoneyLimitText() + u')';
}

std::int64_t Money::roundedCents() const
{
    constexpr std::int64_t perCent = kScale / 100;
    const std::int64_t magnitude = (m_raw < 0 ? -m_raw : m_raw);
    const std::int64_t cents = (magnitude + perCent / 2) / perCent;
    return m_raw < 0 ? -cents : cents;
}

QString Money::toString() const
{
    const std::int64_t magnitude = m_raw < 0 ? -m_raw : m_raw;
    QString text = QString::number(magnitude / kScale);
    std::int64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return m_raw < 0 ? u'-' + text : text;
}
