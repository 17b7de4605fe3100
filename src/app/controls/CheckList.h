#pragma once

#include <QList>
#include <QListWidget>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
struct MemberItem;

// A list of check boxes laid out in columns, one item per member.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    CheckList(const QString& name, int columns, QWidget* parent = nullptr);

    void addName(const QString& text);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    QString itemText(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_columns;
};

// The ticked members of a pick list in list order, each as a Member ({id, name}): the id from the parallel
// ids (entry i belongs to item i), the name as the list shows it.
template <typename Member> QVector<Member> TickedMembers(const CheckList* list, const QStringList& ids)
{
    QVector<Member> members;
    for (int i = 0; i < list->count(); ++i)
        if (list->isChecked(i))
            members.append({ids.at(i).toLongLong(), list->itemText(i)});
    return members;
}

template <typename Member> QStringList MemberNames(const QVector<Member>& members)
{
    QStringList names;
    for (const Member& member : members)
        names.append(member.name);
    return names;
}

// Refills a member pick list: the parallel ids (entry i belongs to item i), the check-list, and each combo
// box with an empty first item before the names; last, the list's select-all box is unticked.
void FillPickList(const QVector<MemberItem>& members, QStringList& ids, CheckList* list,
                  const QList<QComboBox*>& combos, QCheckBox* selectAll);

// The select-all box's handler. Ticked: "全不选" and every item ticked; unticked: "全选" and every item
// unticked.
void ApplySelectAll(QCheckBox* box, CheckList* list);
