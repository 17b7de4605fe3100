#pragma once

#include "common/Error.h"

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// An amount of money: a signed count of ten-thousandths, exactly as the money columns store it.
// Sums and differences are exact; every rounding is an explicit call.
class Money {
public:
    static constexpr std::int64_t kScale = 10000;
    // Every amount the program takes and every total it computes lies strictly between -limit and limit:
    // 900 million million, far past any pot and just inside the 64-bit range of ten-thousandths.
    static constexpr std::int64_t kLimitRaw = 900'000'000'000'000 * kScale;
    static constexpr Money limit() { return Money(kLimitRaw); }

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    // The nearest amount in ten-thousandths, halves away from zero.
    static Money fromDouble(double value);
    // Reads a plain decimal text ("12", "-0.5", " 3.25 ", "1e3"); digits past the fourth decimal round
    // half away from zero. No value for anything that is not a number or lies outside the limit.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / kScale; }
    // Rounded to whole cents, halves away from zero, as a count of cents.
    std::int64_t roundedCents() const;
    // The general number text: shortest plain decimal, no trailing zeros ("100", "12.5", "-33.3333").
    QString toString() const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool withinLimit() const { return -kLimitRaw < m_raw && m_raw < kLimitRaw; }
    constexpr Money operator-() const { return Money(-m_raw); }
    // Sums, differences and multiples are checked: past the 64-bit range they throw MoneyRangeError
    // rather than wrap into a wrong amount.
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator*(std::int64_t n) const;
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

// An amount or a total outside the money limit. The message says which, and names the limit.
class MoneyRangeError : public PotkitError {
public:
    using PotkitError::PotkitError;
};

// "金额与合计的绝对值都须小于..." with the limit as a money text: the closing words of every message of a
// MoneyRangeError.
QString MoneyLimitText();
// The message of a sum that left the range: one the program added up, or the engine.
QString SumOutOfRangeText();
