// The real message boxes, shown offscreen and answered by clicking their buttons.
#include "app/Dialogs.h"
#include "app/Guard.h"
#include "store/DbError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Shows a box through the interface; when it is up, records it and clicks the button with the given text.
template <typename Show> Seen Answer(const QString& click, Show show)
{
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box came up";
            return;
        }
        seen = {box->windowTitle(), box->text(), box->icon(), {}};
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (b->text() == click)
                target = b;
        }
        if (target)
            target->click();
        else
            box->close();
    });
    show();
    return seen;
}

TEST(MessageBoxes, CaptionsIconsAndButtons)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Potkit"));
    const struct {
        void (*show)(const QString&);
        const char* title;
        QMessageBox::Icon icon;
    } kinds[] = {
        {Dialogs::warning, "Warning", QMessageBox::Warning},
        {Dialogs::error, "Error", QMessageBox::Critical},
        {Dialogs::information, "Information", QMessageBox::Information},
        {Dialogs::showException, "Potkit", QMessageBox::Critical},
    };
    for (const auto& k : kinds) {
        const Seen seen = Answer(QStringLiteral("OK"), [&] { k.show(QStringLiteral("文字")); });
        EXPECT_EQ(seen.title.toStdString(), k.title);
        EXPECT_EQ(seen.text.toStdString(), "文字");
        EXPECT_EQ(seen.icon, k.icon);
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    }

    for (const bool yes : {true, false}) {
        bool answer = !yes;
        const Seen seen = Answer(yes ? QStringLiteral("&Yes") : QStringLiteral("&No"),
                                 [&] { answer = Dialogs::confirm(QStringLiteral("确定要删除吗?")); });
        EXPECT_EQ(seen.title.toStdString(), "Confirm");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.buttons.join(u'|').toStdString(), "&Yes|&No");
        EXPECT_EQ(answer, yes);
    }
}

TEST(MessageBoxes, AnUncaughtErrorEndsTheOperationInTheDefaultErrorBox)
{
    bool finished = false;
    const Seen seen = Answer(QStringLiteral("OK"), [&] {
        RunGuarded([&] {
            throw DbError(QStringLiteral("no such table: t_person"));
            finished = true;
        });
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(seen.text.toStdString(), "no such table: t_person");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

} // namespace
