#pragma once

#include "common/Money.h"

#include <QChar>
#include <QString>

// The amount boxes: what may be typed into them, and how their text becomes money.

// Whether a character typed into an amount box goes in. text is the box's text, selStart the start of
// its selection (the caret when nothing is selected) and selLength the selection's length; the key
// replaces the selection. Backspace always passes; anything but "-", "." and the digits is refused.
bool AmountKeyPasses(const QString& text, int selStart, int selLength, QChar key);

// The amount an amount box holds. Pasted text is not filtered, so a text that is not a number is still
// possible: it throws std::invalid_argument with the conversion error's message. A number outside the
// money limit throws MoneyRangeError, which names the limit.
Money AmountFromText(const QString& text);
