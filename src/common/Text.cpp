#include "Text.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QStringEncoder>

#include <cmath>
#include <cstdio>
#include <cstdlib>

QString FormatMoney(Money amount)
{
    const std::int64_t cents = amount.roundedCents();
    const QLocale locale;
    return locale.toCurrencyString(static_cast<double>(cents) / 100.0, locale.currencySymbol(), 2);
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

QString LongTimeFormat()
{
    // Qt's long time format names the time zone ("t"); the long time text here is the clock time alone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return format.trimmed();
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

QDateTime ParseDbDateTime(const QString& text)
{
    if (text.size() == 10)
        return QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime BookingDateTime(const QDate& chosenDay, const QDateTime& now)
{
    const QTime t = now.time();
    return QDateTime(chosenDay, QTime(t.hour(), t.minute(), t.second()));
}

QString Md5Hex(const QString& text)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
