/*
 * Small factories that give the pages' controls the same settings and their object names. The
 * widgets are made as children of parent, which then deletes them; placing them in a layout is
 * left to the caller.
 */
#include "Widgets.h"

#include "common/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QDateEdit* MakeDatePicker(const QString& name, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(ShortDateFormat());
    return picker;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog, push buttons are auto-default and Enter could press one merely because it has
    // the focus.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget* MakeRequiredLabel(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    // Without margins the text lines up with plain labels in the same grid.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(text, box));
    auto* star = new QLabel(QStringLiteral("*"), box);
    star->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(star);
    // Takes up spare width, so the star stays right beside the text.
    layout->addStretch();
    return box;
}

QCheckBox* MakeSelectAll(const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(QStringLiteral("全选"), parent);
    box->setObjectName(name);
    return box;
}

QComboBox* MakeNameCombo(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Otherwise Return would append the typed text to the list, and its items would no longer
    // match the members.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}
