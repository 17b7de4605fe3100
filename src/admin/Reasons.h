#pragma once

#include <QString>
#include <QStringList>

class Connection;

// The keeper's list of usual expense reasons: dictionary rows of the reason class. The text is the only
// key, so two rows may hold the same text.

// Every reason text in the engine's row order (the order they were added in), for the reason list on the
// settings page and the reason box of the consumption page.
QStringList LoadReasons(Connection& connection);
// Stores the text as given, blanks included. A text past the column's 255 characters fails with the
// engine's error and stores nothing.
void AddReason(Connection& connection, const QString& text);
// Deletes every reason row holding exactly this text; other texts and other dictionary classes stay.
void DeleteReason(Connection& connection, const QString& text);
