#include "Fixture.h"

#include "transactions/Consume.h"

#include <stdexcept>

namespace {

TEST(ConsumeShareTest, RoundsTheExtendedShareToTheCentWithHalvesToEven)
{
    const struct {
        const char* total;
        int participants;
        const char* share;
    } cases[] = {
        {"100", 3, "33.33"},   {"0.25", 2, "0.12"}, // 12.5 cents: the even neighbour is below
        {"0.75", 2, "0.38"},                        // 37.5 cents: the even neighbour is above
        {"0.35", 2, "0.18"}, // an exact half only when the text is read in extended precision
        {"0.59", 2, "0.29"}, // just below a half in extended precision, exactly a half in doubles
        {"2", 3, "0.67"},      {"0.01", 2, "0"},    {"90", 3, "30"},
        {" 12.5 ", 1, "12.5"}, {"1e3", 8, "125"},   {"899999999999999", 1, "899999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsumeShare(QString::fromLatin1(c.total), c.participants), Yuan(c.share))
            << c.total << " for " << c.participants;
}

TEST(ConsumeShareTest, RefusesWhatIsNoAmountAndAnExpenseWithoutParticipants)
{
    for (const char* text : {"", "abc", "1,5", "0x10", "inf", "nan", "1e20"})
        EXPECT_THROW(ConsumeShare(QString::fromLatin1(text), 2), std::invalid_argument) << "'" << text << "'";
    EXPECT_THROW(ConsumeShare(QStringLiteral("10"), 0), std::invalid_argument);
}

} // namespace
