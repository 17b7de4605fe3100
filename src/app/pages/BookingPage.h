#pragma once

#include "app/pages/LazyPage.h"

#include <QStringList>

#include <functional>

class CheckList;
class Connection;
class QCheckBox;
class QGridLayout;

// What the detail dialog shows before an entry is booked: every chosen member with the amount each is
// booked, under a caption that gives the total, and the texts of its two buttons.
struct DetailConfirmation {
    QString caption;
    QStringList names;
    QString amountText;
    QString okText;
    QString cancelText;
};

// A page whose changes move the balances: it tells the frame so by committed(), and books its entries
// through one transaction each.
class TBookingPage : public TLazyPage {
    Q_OBJECT
public:
    using TLazyPage::TLazyPage;

Q_SIGNALS:
    // A change was stored: the balances have changed.
    void committed();

protected:
    // The entry's members: the required "选择人员" with its select-all box beside it and the three-column
    // pick list below, made in parent and laid out for the entry.
    QGridLayout* makeMemberPick(const QString& selectAllName, QCheckBox*& selectAll, const QString& listName,
                                CheckList*& list, QWidget* parent);
    // Shows the detail dialog; true when the user confirmed the entry.
    bool confirmDetail(const DetailConfirmation& detail);
    // Runs the booking in a transaction of its own on the program's connection and commits it. A failure
    // rolls everything back and is shown as failedText followed by the error's text; false then.
    bool book(const std::function<void(Connection&)>& booking,
              const QString& failedText = QStringLiteral("保存失败,错误信息:"));
};
