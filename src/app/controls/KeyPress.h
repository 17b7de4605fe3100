#pragma once

#include <QChar>

#include <functional>

class QLineEdit;
class QWidget;

// Runs handler for every character typed into box before the box sees it; a handler that sets the
// character to the null character discards it. Control characters are typed characters too: Ctrl+V
// reaches the handler as 0x16 and Backspace as 0x08, so a discarded Ctrl+V does not paste. Keys that type
// nothing (the arrows, Home, End, Delete, Tab, Return, Escape) keep their usual meaning and never reach
// the handler; the context menu's paste types no key at all. The box takes no input-method text, since
// that would arrive without key presses.
void OnKeyPress(QWidget* box, std::function<void(QChar& key)> handler);

// The amount boxes' key filter: lets a character typed into box through or discards it (sets it to the
// null character).
void FilterAmountKey(const QLineEdit* box, QChar& key);
