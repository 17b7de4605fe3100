#pragma once

#include "Money.h"

#include <QDateTime>
#include <QString>

// The money text of an amount in the current locale's currency form, always two decimals.
// Anything that rounds to zero cents prints as the positive zero.
QString FormatMoney(Money amount);
// The grid form of money: thousands separators, two decimals, a leading minus ("###,###,##0.00").
QString FormatGridMoney(Money amount);
// A computed number in its shortest plain decimal form with at most 15 significant digits.
QString NumberText(double value);

// Removes every character with a code from 0 to 32 at both ends.
QString TrimText(const QString& text);

// The locale's short date format, and its long time format without a time-zone part.
QString ShortDateFormat();
QString LongTimeFormat();
QString ShortDateText(const QDate& date);
QString LongTimeText(const QTime& time);
// The short date text, a blank and the long time text.
QString ShortDateTimeText(const QDateTime& dateTime);
// The fixed yyyy-mm-dd form of report dates and of the date columns in grids.
inline constexpr char16_t kReportDateFormat[] = u"yyyy-MM-dd";
QString ReportDateText(const QDate& date);

// How date-times are stored: "yyyy-MM-dd HH:mm:ss", so that text order is time order.
QString DbDateTimeText(const QDateTime& dateTime);
QString DbDateText(const QDate& date);
QDateTime ParseDbDateTime(const QString& text);
// A stored date-time as its day and time of day, read without making a QDateTime: the toolkit's
// parser and its local-time conversion (a look at the system's time zone file per value) would cost a
// grid more than all else it draws. An invalid day when the text is not in the stored form.
struct StoredDateTime {
    QDate date;
    QTime time;
};
StoredDateTime ParseStoredDateTime(QStringView text);
// The short date, and the long time unless it is midnight.
QString StoredDateTimeText(const StoredDateTime& value);

// The day chosen in a picker with the current time of day to the second.
QDateTime BookingDateTime(const QDate& chosenDay, const QDateTime& now);

// The text's bytes in a code page ("GBK", "GB2312"); throws std::runtime_error when the code page is
// not available, rather than giving no bytes.
QByteArray EncodeText(const QString& text, const char* codePage);
// MD5 of the text's code page 936 bytes as 32 lower-case hexadecimal digits.
QString Md5Hex(const QString& text);
