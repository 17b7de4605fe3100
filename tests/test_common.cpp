/*
 * Checks the money type and the text helpers for amounts, dates, digests and encodings. Money
 * counts ten-thousandths in a 64-bit integer, so the tests pair a text, a double or a raw count
 * with one exact result. FormatMoney follows the C library's monetary locale and LongTimeText
 * follows Qt's default locale. Both settings are process-wide, so the tests that switch them put
 * the former one back before they end.
 */
#include "Fixture.h"
#include "common/Money.h"
#include "common/Text.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

TEST(Money, ParsesExactlyAndRejectsNonNumbers)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"100", 1000000},        {"0.1", 1000},
        {"-33.3333", -333333},   {" 12.5 ", 125000},
        {"0.00005", 1},          {"-0.00005", -1},
        {"0.00004", 0},          {"1e3", 10000000},
        {"05", 50000},           {"-0", 0},
        {"1.", 10000},           {"", std::nullopt},
        {"-", std::nullopt},     {".", std::nullopt},
        {"-.", std::nullopt},    {"12a", std::nullopt},
        {"1,000", std::nullopt}, {"922337203685478", std::nullopt},
        {"1e20", std::nullopt},  {"899999999999999.9999", 8999999999999999999},
    };
    for (const auto& c : cases) {
        const std::optional<Money> m = Money::parse(QString::fromLatin1(c.text));
        // Stops at a mismatch, so that *c.raw below is read only when it holds a value.
        ASSERT_EQ(m.has_value(), c.raw.has_value()) << c.text;
        if (m) {
            EXPECT_EQ(m->raw(), *c.raw) << c.text;
        }
    }
}

// The two large values are whole numbers a double holds exactly, but their product with 10000 is
// not: near 5e18 neighbouring doubles lie 1024 apart. Scaling in plain double arithmetic would
// therefore miss the expected raw count.
TEST(Money, FromDoubleIsTheNearestTenThousandth)
{
    const struct {
        double value;
        std::int64_t raw;
    } cases[] = {
        {33.33, 333300},
        {0.29, 2900},
        {-0.125, -1250},
        {0.00005, 1},
        {-0.00005, -1},
        {899999999999999.0, 8999999999999990000},
        {-500000000000001.0, -5000000000000010000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromDouble(c.value).raw(), c.raw) << c.value;
}

// In raw units 1000000 - 333300 - 333300 - 333400 is exactly 0. Binary fractions cannot hold
// 33.33, so a balance kept in doubles could end a hair beside zero and show up as arrears.
TEST(Money, PaidInAndSharedOutLeavesExactlyZero)
{
    Money balance = *Money::parse(QStringLiteral("100"));
    for (const char* share : {"33.33", "33.33", "33.34"})
        balance -= *Money::parse(QString::fromLatin1(share));
    EXPECT_TRUE(balance.isZero());
    EXPECT_FALSE(balance < Money());
    EXPECT_EQ(S(FormatMoney(balance)), "￥0.00");
}

TEST(Money, ArithmeticPastTheRangeThrowsInsteadOfWrapping)
{
    const Money top = Money::fromRaw(std::numeric_limits<std::int64_t>::max());
    const Money bottom = Money::fromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(top + Money::fromRaw(1), MoneyRangeError);
    EXPECT_THROW(bottom - Money::fromRaw(1), MoneyRangeError);
    EXPECT_THROW(top * 2, MoneyRangeError);
    Money sum = top;
    EXPECT_THROW(sum += Money::fromRaw(1), MoneyRangeError);
    EXPECT_EQ(sum, top) << "a failed sum leaves the amount as it was";
    // The end of the integer range can be reached exactly. It lies above Money::kLimitRaw, so
    // addition guards only against overflow and leaves that limit to other code.
    EXPECT_EQ((top - Money::fromRaw(1)) + Money::fromRaw(1), top);
}

// Raw amounts are rounded to cents: -49 is 0.49 of a cent and loses its minus with its value,
// while -50 is half a cent and becomes -0.01.
TEST(Text, FormatMoneyFollowsTheSystemMonetarySettings)
{
    // The tests run under zh_CN.UTF-8: the fullwidth yuan sign with the minus right after it.
    const struct {
        std::int64_t raw;
        const char* expected;
    } cases[] = {
        {0, "￥0.00"},
        {-1, "￥0.00"}, // rounds to zero: the positive zero
        {-49, "￥0.00"},
        {-50, "￥-0.01"},
        {12345678, "￥1,234.57"}, // half away from zero
        {-300000, "￥-30.00"},
        {-12345000, "￥-1,234.50"},
        {1500000, "￥150.00"},
        {1234567890123456700, "￥123,456,789,012,345.67"}, // exact past a double's 15 digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(FormatMoney(Money::fromRaw(c.raw))), c.expected) << c.raw;

    // Without monetary settings there is no symbol and a plain leading minus.
    const std::string saved = std::setlocale(LC_MONETARY, nullptr);
    ASSERT_NE(std::setlocale(LC_MONETARY, "C"), nullptr);
    EXPECT_EQ(S(FormatMoney(Money::fromRaw(-300000))), "-30.00");
    EXPECT_EQ(S(FormatMoney(Money::fromRaw(12345678))), "1234.57");
    // Restored from a copy, because a later setlocale() call may overwrite the text its earlier
    // result pointed to.
    std::setlocale(LC_MONETARY, saved.c_str());
}

// The grid form has no currency symbol whatever the locale. Rounding can carry into a new digit
// group: -999.995 becomes -1,000.00.
TEST(Text, GridMoneyPattern)
{
    EXPECT_EQ(S(FormatGridMoney(Money::fromRaw(0))), "0.00");
    EXPECT_EQ(S(FormatGridMoney(Money::fromRaw(12345678912345))), "1,234,567,891.23");
    EXPECT_EQ(S(FormatGridMoney(Money::fromRaw(-9999950))), "-1,000.00");
    EXPECT_EQ(S(FormatGridMoney(Money::fromRaw(-40))), "0.00");
}

// At most 15 significant digits are written, which turns 0.1 + 0.2 into 0.3 and cuts 100 / 3 after
// 13 decimals. Neither large nor small values switch to an exponent, and negative zero loses its
// sign.
TEST(Text, NumberTextIsShortestPlainDecimal)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {100, "100"},
        {12.5, "12.5"},
        {-33.3333, "-33.3333"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1e15, "1000000000000000"},
        {0.00001, "0.00001"},
        {100.0 / 3, "33.3333333333333"},
        {-1234567.125, "-1234567.125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(NumberText(c.value)), c.expected) << c.value;
    EXPECT_EQ(S(Money::fromRaw(-333333).toString()), "-33.3333");
    EXPECT_EQ(S(Money::fromRaw(1000000).toString()), "100");
}

// QString::trimmed() would take the ideographic space as well, so it cannot replace TrimText.
TEST(Text, TrimRemovesControlCodesAndBlanksOnly)
{
    EXPECT_EQ(S(TrimText(QStringLiteral("\t\r\n a b \x01"))), "a b");
    EXPECT_EQ(S(TrimText(QStringLiteral("   "))), "");
    EXPECT_EQ(S(TrimText(QStringLiteral("\u3000x\u3000"))), "\u3000x\u3000"); // an ideographic space is kept
}

// The digest depends on the bytes the text is encoded to: hashing UTF-8 instead would leave "abc"
// unchanged but alter the Chinese cases. A null string gives the digest of no bytes.
TEST(Text, Md5HexOverCodePage936Bytes)
{
    const struct {
        QString text;
        const char* digest;
    } cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("中文"), "bcce109775e8e1972e9f5fcda3e12895"},
        {QStringLiteral("记账 密码 "), "159e2731f91360b30e6ea75a0c5b5b2e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(Md5Hex(c.text)), c.digest) << S(c.text);
}

TEST(Text, EncodingRefusesAMissingCodecInsteadOfGivingNoBytes)
{
    EXPECT_EQ(EncodeText(QStringLiteral("中文"), "GBK"), QByteArray("\xd6\xd0\xce\xc4"));
    EXPECT_EQ(EncodeText(QStringLiteral("中文"), "GB2312"), QByteArray("\xd6\xd0\xce\xc4"));
    EXPECT_THROW(EncodeText(QStringLiteral("abc"), "no-such-code-page"), std::runtime_error);
}

TEST(Text, DateTexts)
{
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 4, 5));
    EXPECT_EQ(S(ShortDateText(at.date())), "2026/3/7");
    EXPECT_EQ(S(ShortDateTimeText(at)), "2026/3/7 09:04:05");
    EXPECT_EQ(S(ReportDateText(at.date())), "2026-03-07");
    EXPECT_EQ(S(DbDateTimeText(at)), "2026-03-07 09:04:05");
    EXPECT_EQ(ParseDbDateTime(QStringLiteral("2026-03-07 09:04:05")), at);
    // Stored texts are read by hand; anything not in the stored form is no date at all.
    const struct {
        const char* stored;
        // An empty value means the text must be refused. Accepted texts may lack the time, which
        // gives midnight, or carry a fraction of a second, which is dropped.
        QDateTime expected;
    } parsed[] = {
        {"2026-03-07", QDateTime(QDate(2026, 3, 7), QTime(0, 0))},
        {"2026-03-07 23:59:59.500", QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59))},
        {"2024-02-29 00:00:00", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2026-02-29 00:00:00", {}},
        {"2026-03-07 24:00:00", {}},
        {"2026-03-07 09:04", {}},
        {"2026/03/07 09:04:05", {}},
        {"2026-03-07T09:04:05", {}},
        {"-026-03-07", {}},
        {"２０２６-03-07", {}},
        {"", {}},
    };
    for (const auto& t : parsed)
        EXPECT_EQ(ParseDbDateTime(QString::fromUtf8(t.stored)), t.expected) << t.stored;
    EXPECT_EQ(S(StoredDateTimeText(ParseStoredDateTime(u"2026-03-07 09:04:05"))), "2026/3/7 09:04:05");
    // A time of exactly midnight is left out of the displayed text.
    EXPECT_EQ(S(StoredDateTimeText(ParseStoredDateTime(u"2026-03-07 00:00:00"))), "2026/3/7");
    // The day comes from the first argument and the time from the second, cut to whole seconds:
    // 09:04:05.987 becomes 09:04:05.
    EXPECT_EQ(BookingDateTime(QDate(2025, 1, 2), QDateTime(QDate(2026, 3, 7), QTime(9, 4, 5, 987))),
              QDateTime(QDate(2025, 1, 2), QTime(9, 4, 5)));
}

TEST(Text, LongTimeTextLeavesOutTheZoneInEveryForm)
{
    const struct {
        const char* locale;
        const char* format; // the locale's long time format, for the reader
        const char* expected;
    } cases[] = {
        {"zh_CN", "t HH:mm:ss", "14:03:09"},        {"de_DE", "HH:mm:ss t", "14:03:09"},
        {"ca_ES", "H:mm:ss (t)", "14:03:09"},       {"hr_HR", "HH:mm:ss (t)", "14:03:09"},
        {"zh_HK", "APh:mm:ss [t]", "下午2:03:09"},  {"zh_SG", "t APh:mm:ss", "下午2:03:09"},
        {"be_BY", "HH:mm:ss, t", "14:03:09"},       {"sq_AL", "h:mm:ss AP, t", "2:03:09 E PASDITES"},
        {"en_US", "h:mm:ss AP t", "2:03:09 PM"},    {"nds_DE", "'Klock' H.mm:ss (t)", "Klock 14.03:09"},
        {"bg_BG", "H:mm:ss 'ч'. t", "14:03:09 ч."}, {"fr_CA", "HH 'h' mm 'min' ss 's' t", "14 h 03 min 09 s"},
    };
    const QLocale pinned;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Checks Qt's own locale data first, so that a changed format there is not mistaken for an
        // error in LongTimeText. The zone goes together with its brackets or comma, but quoted
        // text such as 'Klock' stays.
        EXPECT_EQ(S(QLocale().timeFormat(QLocale::LongFormat)), c.format) << c.locale;
        EXPECT_EQ(S(LongTimeText(QTime(14, 3, 9))), c.expected) << c.locale;
    }
    QLocale::setDefault(pinned);
}

} // namespace
