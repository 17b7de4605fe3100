/*
 * Implements the check-box list and the helpers that tie it to a page's ids, name boxes and
 * select-all box. FillPickList adds each member to all of them in one pass, so a list index also
 * finds the id. ApplySelectAll copies the box's state to every item.
 */
#include "app/controls/CheckList.h"

#include "members/Members.h"

#include <QCheckBox>
#include <QComboBox>
#include <QResizeEvent>
#include <QScrollBar>

CheckList::CheckList(const QString& name, int columns, QWidget* parent)
    : QListWidget(parent), m_columns(columns)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (columns > 1) {
        // Items run down the first column, then on into the next, as a multi-column check-list does.
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
    }
}

void CheckList::addName(const QString& text)
{
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // An item shows a check box only once it has a check state, so unticked must be set
    // explicitly.
    item->setCheckState(Qt::Unchecked);
}

bool CheckList::isChecked(int index) const
{
    // item returns null for an index outside the list, which counts as unticked here and is
    // ignored by setChecked.
    const QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void CheckList::setChecked(int index, bool checked)
{
    if (QListWidgetItem* it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckList::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, checked);
}

QString CheckList::itemText(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

void CheckList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    if (m_columns > 1) {
        // A viewport 302 pixels wide with three columns gives cells of 100 pixels; a very narrow
        // one still gets 20.
        const int width = (viewport()->width() - 2) / m_columns;
        setGridSize(QSize(qMax(width, 20), fontMetrics().height() + 4));
    }
}

void FillPickList(const QVector<MemberItem>& members, QStringList& ids, CheckList* list,
                  const QList<QComboBox*>& combos, QCheckBox* selectAll)
{
    ids.clear();
    list->clear();
    for (QComboBox* combo : combos) {
        combo->clear();
        // The empty item shifts the names by one: member i is at index i + 1 of a combo box.
        combo->addItem(QString());
    }
    for (const MemberItem& member : members) {
        ids.append(QString::number(member.id));
        list->addName(member.name);
        for (QComboBox* combo : combos)
            combo->addItem(member.name);
    }
    // If the box was ticked, this emits toggled, and a connected handler then resets the caption;
    // it comes after the new items are in place.
    selectAll->setChecked(false);
}

void ApplySelectAll(QCheckBox* box, CheckList* list)
{
    const bool ticked = box->isChecked();
    box->setText(ticked ? QStringLiteral("全不选") : QStringLiteral("全选"));
    list->setAllChecked(ticked);
}
