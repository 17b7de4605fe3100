#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class CheckList;
class QCheckBox;
class QDate;
class QDateEdit;
struct MemberItem;

// The page "其它" (TabSheet4): login password, data management and reasons on the left; mail account,
// statement mail and arrears notice on the right. Widget members carry the names of their controls, which
// are also their object names.
class TOtherPage : public QWidget {
    Q_OBJECT
public:
    explicit TOtherPage(QWidget* parent = nullptr);

    void setMailMembers(const QVector<MemberItem>& members);
    void setDefaultDates(const QDate& today);

    void chkAccountClick();
    void chkQianFeiClick();

    // Member ids parallel to checkListAcnt and checkList3 (entry i belongs to item i).
    QStringList mailMemberIds;
    QStringList arrearsMemberIds;

private:
    CheckList* checkListAcnt = nullptr;
    QCheckBox* chkAccount = nullptr;
    CheckList* checkList3 = nullptr;
    QCheckBox* chkQianFei = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
};
