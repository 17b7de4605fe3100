#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QIcon;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The program's own icon, in every size it is drawn in.
QIcon ProgramIcon();

// Small factories for the controls every page uses; each control gets its name as its object name.
QDateEdit* MakeDatePicker(const QString& name, QWidget* parent);
// Gives date pickers their values; setting a value in code runs none of the pickers' change handlers.
void SetPickerDates(std::initializer_list<std::pair<QDateEdit*, QDate>> dates);
QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent);
QLabel* MakeLabel(const QString& text, QWidget* parent, const QString& name = {});
// A label with the red "*" of a required input after it.
QWidget* MakeRequiredLabel(const QString& text, QWidget* parent);
// A select-all box: caption "全选", unticked.
QCheckBox* MakeSelectAll(const QString& name, QWidget* parent);
// A combo box that also takes typed text.
QComboBox* MakeNameCombo(const QString& name, QWidget* parent);
// The text of a memo box with its lines joined by CR LF, the line break memos are stored, checked against
// their column's length, mailed and exported with (the box itself joins them with LF).
QString MemoText(const QPlainTextEdit* memo);
// A borderless, read-only guidance text on a light background, one given line per line.
QPlainTextEdit* MakeGuidance(const QString& name, const QStringList& lines, QWidget* parent);

// Runs show, which fills total labels. When a total lies past the money limit (a file written by another
// program), the labels say so instead of keeping an old or showing a wrong amount, and the error goes on
// to the error box.
void ShowTotals(std::initializer_list<QLabel*> labels, const std::function<void()>& show);
