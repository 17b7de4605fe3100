#include "Text.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QStringEncoder>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

QString LocaleText(const char* text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

// Whole units with the thousands separator placed by the grouping rule of the monetary settings (a list
// of group sizes, the last one repeating, CHAR_MAX or 0 ending the grouping).
QString GroupDigits(QString digits, const char* grouping, const QString& separator)
{
    if (separator.isEmpty() || !grouping)
        return digits;
    qsizetype pos = digits.size();
    int size = 0;
    for (const char* g = grouping;;) {
        if (*g == CHAR_MAX)
            break;
        if (*g > 0)
            size = *g++;
        if (size <= 0 || pos - size <= 0)
            break;
        pos -= size;
        digits.insert(pos, separator);
    }
    return digits;
}

} // namespace

QString FormatMoney(Money amount)
{
    // Rounded to cents first, from the exact count, so that anything that rounds to zero is the positive
    // zero and no digit is lost to a double.
    const std::int64_t cents = amount.roundedCents();
    const bool negative = cents < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);

    // The currency form is the system's monetary setting (the C library's locale data), as the keeper's
    // other programs write money: its symbol and where it stands, and where the sign goes.
    const lconv* lc = localeconv();
    QString point = LocaleText(lc->mon_decimal_point);
    if (point.isEmpty())
        point = QStringLiteral(".");
    const QString number =
        GroupDigits(QString::number(magnitude / 100), lc->mon_grouping, LocaleText(lc->mon_thousands_sep)) +
        point + QString::number(magnitude % 100).rightJustified(2, u'0');
    const QString symbol = LocaleText(lc->currency_symbol);
    QString sign = LocaleText(negative ? lc->negative_sign : lc->positive_sign);
    const char precedesSetting = negative ? lc->n_cs_precedes : lc->p_cs_precedes;
    const char separation = negative ? lc->n_sep_by_space : lc->p_sep_by_space;
    char position = negative ? lc->n_sign_posn : lc->p_sign_posn;
    if (negative && sign.isEmpty() && position != 0)
        sign = QStringLiteral("-");
    if (position == CHAR_MAX)
        position = 1;
    const bool precedes = precedesSetting == 1;
    if (symbol.isEmpty()) {
        if (position == 0)
            return negative ? u'(' + number + u')' : number;
        return (position == 2 || position == 4 ? number + sign : sign + number);
    }

    // The symbol with a sign that stands right beside it, and the number with a sign that stands there.
    QString symbolPart = symbol;
    QString numberPart = number;
    const QString space = QStringLiteral(" ");
    bool signBesideSymbol = false;
    if (position == 3) {
        symbolPart = sign + (separation == 2 ? space : QString()) + symbol;
        signBesideSymbol = true;
    } else if (position == 4) {
        symbolPart = symbol + (separation == 2 ? space : QString()) + sign;
        signBesideSymbol = true;
    }
    const QString gap = separation == 1 || (separation == 2 && !signBesideSymbol) ? space : QString();
    QString text = precedes ? symbolPart + gap + numberPart : numberPart + gap + symbolPart;
    switch (position) {
    case 0:
        return negative ? u'(' + text + u')' : text;
    case 1:
        return sign + text;
    case 2:
        return text + sign;
    default:
        return text;
    }
}

QString FormatGridMoney(Money amount)
{
    const std::int64_t cents = amount.roundedCents();
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    QString whole = QString::number(magnitude / 100);
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    const QString text = whole + u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');
    return cents < 0 ? u'-' + text : text;
}

QString NumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Round to 15 significant digits first, then lay the digits out without an exponent.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    QString digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString text;
    const int pointAfter = exponent + 1; // digits before the decimal point
    if (pointAfter <= 0)
        text = QStringLiteral("0.") + QString(-pointAfter, u'0') + digits;
    else if (pointAfter >= digits.size())
        text = digits + QString(pointAfter - digits.size(), u'0');
    else
        text = digits.left(pointAfter) + u'.' + digits.mid(pointAfter);
    return value < 0 ? u'-' + text : text;
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString ShortDateFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

namespace {

// What parts the time zone from the clock time in a format: blanks of any width and a comma.
bool IsZoneSeparator(QChar c)
{
    return c.isSpace() || c == u',';
}

} // namespace

QString LongTimeFormat()
{
    // Qt's long time format names the time zone, in many forms: "HH:mm:ss t", "H:mm:ss (t)",
    // "APh:mm:ss [t]", "HH:mm:ss, t", "t HH:mm:ss". The long time text here is the clock time alone, so the
    // zone field goes with its brackets and what parts it from the time; quoted text is literal and stays.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'')
            quoted = !quoted;
        if (quoted || format[i] != u't') {
            ++i;
            continue;
        }
        qsizetype begin = i;
        qsizetype end = i;
        while (end < format.size() && format[end] == u't')
            ++end;
        if (begin > 0 && end < format.size() &&
            ((format[begin - 1] == u'(' && format[end] == u')') ||
             (format[begin - 1] == u'[' && format[end] == u']'))) {
            --begin;
            ++end;
        }
        while (begin > 0 && IsZoneSeparator(format[begin - 1]))
            --begin;
        if (begin == 0)
            while (end < format.size() && IsZoneSeparator(format[end]))
                ++end;
        format.remove(begin, end - begin);
        i = begin;
    }
    return format;
}

QString ShortDateText(const QDate& date)
{
    return QLocale().toString(date, ShortDateFormat());
}

QString LongTimeText(const QTime& time)
{
    return QLocale().toString(time, LongTimeFormat());
}

QString ShortDateTimeText(const QDateTime& dateTime)
{
    return ShortDateText(dateTime.date()) + u' ' + LongTimeText(dateTime.time());
}

QString ReportDateText(const QDate& date)
{
    return date.toString(QStringView(kReportDateFormat));
}

QString DbDateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DbDateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

namespace {

// The number written in `count` digits at `at`, or -1 when one of them is not a digit.
int Digits(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

StoredDateTime ParseStoredDateTime(QStringView text)
{
    // "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" followed by anything (fractions of a second are ignored).
    if (text.size() != 10 && text.size() < 19)
        return {};
    if (text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    // A year that is no number would be read as the year -1 (1 BC), a valid day.
    if (year < 0 || month < 0 || day < 0)
        return {};
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    if (text.size() == 10)
        return {date, QTime(0, 0)};
    if (text[10] != u' ' || text[13] != u':' || text[16] != u':')
        return {};
    const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
    if (!time.isValid())
        return {};
    return {date, time};
}

QDateTime ParseDbDateTime(const QString& text)
{
    const StoredDateTime value = ParseStoredDateTime(text);
    return value.date.isValid() ? QDateTime(value.date, value.time) : QDateTime();
}

QString StoredDateTimeText(const StoredDateTime& value)
{
    return value.time == QTime(0, 0) ? ShortDateText(value.date)
                                     : ShortDateText(value.date) + u' ' + LongTimeText(value.time);
}

QDateTime BookingDateTime(const QDate& chosenDay, const QDateTime& now)
{
    const QTime t = now.time();
    return QDateTime(chosenDay, QTime(t.hour(), t.minute(), t.second()));
}

QByteArray EncodeText(const QString& text, const char* codePage)
{
    QStringEncoder encoder(codePage);
    // An encoder that is not there gives no bytes at all: every text would look like the empty one.
    if (!encoder.isValid())
        throw std::runtime_error(std::string("The code page ") + codePage + " is not available.");
    return encoder.encode(text);
}

QString Md5Hex(const QString& text)
{
    const QByteArray bytes = EncodeText(text, "GBK");
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
