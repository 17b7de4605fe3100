#pragma once

#include <QDateTime>

// The one source of "now" and "today"; tests fix it.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Fixes "now" until reset; an invalid value returns to the system clock.
    static void setFixed(const QDateTime& fixed);

private:
    static QDateTime s_fixed;
};
