#pragma once

#include "common/Money.h"

#include <QString>

// The equal share of one participant in an expense whose total was typed as totalText: the total
// divided by the number of participants, rounded to the cent, an exact half going to the even cent.
// Every participant gets this same share; what n shares miss of the total is not spread anywhere.
// totalText passes the same checks as every amount box: a text that is not a number throws
// std::invalid_argument, as does an expense without participants.
Money ConsumeShare(const QString& totalText, qsizetype participants);
