#include "Consume.h"

#include "AmountFilter.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace {

// The share is computed in x86 extended precision. There half of the typed 0.59, in cents, comes out
// just below 29.5 (to 29), where doubles give exactly 29.5 (to the even 30). The text is read straight
// into that precision: through a double, 0.35 would lie just below 0.35 and half of it would no longer
// be an exact half cent (0.17 instead of the even 0.18).
static_assert(std::numeric_limits<long double>::digits == 64, "the share needs the 64-bit mantissa");

// The typed text as an extended value, read with "." as decimal point whatever the user's locale.
long double ExtendedFromText(const QString& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const QByteArray digits = text.trimmed().toLatin1();
    return strtold_l(digits.constData(), nullptr, cLocale);
}

} // namespace

Money ConsumeShare(const QString& totalText, qsizetype participants)
{
    if (participants < 1)
        throw std::invalid_argument("An expense needs at least one participant.");
    AmountFromText(totalText);
    const long double total = ExtendedFromText(totalText);
    const long double cents = roundevenl(total / participants * 100.0L);
    const double share = static_cast<double>(cents / 100.0L);
    return Money::fromDouble(share);
}
