/*
 * Pins down the two halves of entering an amount: which keystrokes the box accepts, and how the
 * finished text becomes exact money. The first half is a table of text, selection and key, judged
 * by AmountKeyPasses one keystroke at a time. The second feeds whole texts to AmountFromText and
 * compares raw values or the exact words of the exception. They belong together because the key
 * filter lets unfinished texts such as "-" through, so the conversion has to refuse them.
 */
#include "transactions/AmountFilter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr char16_t kBackspace = 8;

TEST(AmountFilter, KeysAgainstTextAndSelection)
{
    // A key is judged by the text that remains once the selection is taken out. In "1.5" with the
    // point selected, "15" remains and a new point at place 1 passes; with the 5 selected, "1."
    // remains and a second point is refused.
    const struct {
        const char* text;
        // Counted from 0 in characters; with a selLength of 0 it is simply the caret, so 0 means
        // in front of the text.
        int selStart;
        int selLength;
        char16_t key;
        bool passes;
        const char* why;
    } cases[] = {
        {"", 0, 0, u'5', true, "a digit into an empty box"},
        {"", 0, 0, u'0', true, "a first zero"},
        {"0", 1, 0, u'0', false, "0 then 0"},
        {"0", 1, 0, u'5', true, "0 then 5 gives 05"},
        {"05", 2, 0, u'0', false, "a zero after a leading zero without a point"},
        {"0", 1, 0, u'.', true, "0."},
        {"0.", 2, 0, u'0', true, "0.0"},
        {"0.0", 3, 0, u'5', true, "0.05"},
        {"10", 2, 0, u'0', true, "a zero after other digits"},
        {"5", 0, 0, u'0', false, "a zero in front of existing text"},
        {"-5", 0, 0, u'0', false, "a zero in front of a minus"},
        {"", 0, 0, u'-', true, "a minus in first place"},
        {"5", 0, 0, u'-', true, "a minus put in front"},
        {"5", 1, 0, u'-', false, "a minus after the first place"},
        {"-5", 0, 0, u'-', false, "a second minus"},
        {"-", 1, 0, u'0', true, "-0"},
        {"-0", 2, 0, u'0', true, "-00: the text begins with the minus, not the zero"},
        {"-", 1, 0, u'.', true, "-."},
        {"", 0, 0, u'.', false, "a leading point"},
        {"5", 0, 0, u'.', false, "a point in first place before text"},
        {"1.5", 3, 0, u'.', false, "a second point"},
        {"1.5", 1, 1, u'.', true, "a point replacing the selected point"},
        {"1.5", 2, 1, u'.', false, "a point while another stays outside the selection"},
        {"12.5", 0, 4, u'-', true, "a minus over the whole text"},
        {"12.5", 0, 4, u'0', true, "a zero over the whole text"},
        {"12.5", 0, 4, u'.', false, "a point over the whole text lands in first place"},
        {"-12", 0, 1, u'-', true, "a minus replacing the selected minus"},
        {"-12", 0, 1, u'0', false, "a zero replacing the minus, in front of text"},
        {"5", 1, 0, u'a', false, "a letter"},
        {"5", 1, 0, u'+', false, "a plus sign"},
        {"5", 1, 0, u' ', false, "a blank"},
        {"5", 1, 0, u'\x0663', false, "a digit of another script"},
        {"5", 1, 0, u'５', false, "a full-width digit"},
        {"5", 1, 0, u'\r', false, "a control character other than backspace"},
        {"5", 1, 0, kBackspace, true, "backspace"},
        {"", 0, 0, kBackspace, true, "backspace in an empty box"},
        {"0", 0, 0, kBackspace, true, "backspace at the start"},
    };
    // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it; the message
    // rebuilds the row.
    for (const auto& c : cases)
        EXPECT_EQ(AmountKeyPasses(QString::fromUtf8(c.text), c.selStart, c.selLength, QChar(c.key)), c.passes)
            << c.why << ": \"" << c.text << "\" at " << c.selStart << "+" << c.selLength;
}

TEST(AmountFilter, TextBecomesExactMoneyOrTheConversionError)
{
    // Raw values count ten-thousandths: 0.1 is 1000 and -50 is -500000.
    EXPECT_EQ(AmountFromText(QStringLiteral("0.1")).raw(), 1000);
    EXPECT_EQ(AmountFromText(QStringLiteral("-50")).raw(), -500000);
    EXPECT_EQ(AmountFromText(QStringLiteral("05")).raw(), 50000);
    EXPECT_TRUE(AmountFromText(QStringLiteral("-00")).isZero());
    // "-" and "-." can be typed; the rest only pasted.
    for (const char* text : {"abc", "-", "-.", "1.2.3", "12元"}) {
        // ADD_FAILURE lets the loop go on to the next text. An exception of another type isn't
        // caught here and fails the test.
        try {
            AmountFromText(QString::fromUtf8(text));
            ADD_FAILURE() << text << " was read as a number";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

TEST(AmountFilter, ANumberOutsideTheMoneyLimitSaysSoAndNamesTheLimit)
{
    // Amounts stay strictly inside 900 million million, so no total of them wraps or leaves the range.
    const struct {
        // Digits beyond the fourth decimal are rounded before the limit is tested, which is why
        // 899999999999999.99995 counts as the limit itself.
        const char* text;
        std::int64_t raw; // 0: refused
    } cases[] = {
        {"899999999999999.9999", Money::kLimitRaw - 1},
        {"-899999999999999.9999", -(Money::kLimitRaw - 1)},
        {"899999999999999.99995", 0}, // the rounding carries to the limit
        {"900000000000000", 0},
        {"-900000000000000", 0},
        {"1e20", 0},
        {"1e400", 0}, // past a double, too
        {"99999999999999999999999", 0},
    };
    // Both outcomes are checked against the same field. A number accepted where 0 stands fails in
    // the try, as its raw value isn't 0; a number refused where a raw value stands fails in the
    // catch.
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        try {
            EXPECT_EQ(AmountFromText(text).raw(), c.raw) << c.text;
        } catch (const MoneyRangeError& e) {
            EXPECT_EQ(c.raw, 0) << c.text;
            // The message repeats the text as entered, so "1e20" must appear as such and not
            // written out in digits.
            EXPECT_EQ(std::string(e.what()),
                      "金额 " + std::string(c.text) +
                          " 超出范围 (金额与合计的绝对值都须小于￥900,000,000,000,000.00)");
        }
    }
}

} // namespace
