#include "app/controls/Widgets.h"

#include "common/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>

QDateEdit* MakeDatePicker(const QString& name, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(ShortDateFormat());
    return picker;
}

void SetPickerDates(std::initializer_list<std::pair<QDateEdit*, QDate>> dates)
{
    for (const auto& [picker, date] : dates) {
        const QSignalBlocker quiet(picker);
        picker->setDate(date);
    }
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(size.filePath());
    return icon;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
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
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(text, box));
    auto* star = new QLabel(QStringLiteral("*"), box);
    star->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(star);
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
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QString MemoText(const QPlainTextEdit* memo)
{
    return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

QPlainTextEdit* MakeGuidance(const QString& name, const QStringList& lines, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #f4f8ff; }"));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(lines.join(u'\n'));
    // The lines are broken where they should be, so the box is as wide as the longest one.
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, memo->fontMetrics().horizontalAdvance(line));
    const int margins = 2 * static_cast<int>(memo->document()->documentMargin()) + 6;
    memo->setFixedWidth(widest + margins);
    memo->setMinimumHeight(static_cast<int>(lines.size()) * memo->fontMetrics().lineSpacing() + margins);
    return memo;
}

void ShowTotals(std::initializer_list<QLabel*> labels, const std::function<void()>& show)
{
    try {
        show();
    } catch (const MoneyRangeError&) {
        for (QLabel* label : labels)
            label->setText(QStringLiteral("超出范围"));
        throw;
    }
}
