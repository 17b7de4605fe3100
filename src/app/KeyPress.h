#pragma once

#include <QChar>

#include <functional>

class QLineEdit;
class QWidget;

// Runs handler for every character typed into box before the box sees it; a handler that sets the
// character to the null character discards it. Shortcuts (copy, paste, undo) and keys that type no
// character (Tab, Return, Escape, Delete, the arrows) keep their usual meaning and never reach the handler.
// The box takes no input-method text, since that would arrive without key presses.
void OnKeyPress(QWidget* box, std::function<void(QChar& key)> handler);

// The amount boxes' key filter: lets a character typed into box through or discards it (sets it to the
// null character).
void FilterAmountKey(const QLineEdit* box, QChar& key);
