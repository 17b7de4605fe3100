/*
 * Returns the system time unless a valid fixed time is set.
 */
#include "Clock.h"

QDateTime Clock::s_fixed;

QDateTime Clock::now()
{
    return s_fixed.isValid() ? s_fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& fixed)
{
    s_fixed = fixed;
}
