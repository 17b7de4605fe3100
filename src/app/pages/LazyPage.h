#pragma once

#include <QDate>
#include <QWidget>

// A page of the main window whose controls are made when it is first shown, or first asked to load
// something, so that starting the program builds only the page it opens on.
class TLazyPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Makes the controls now if they are not made yet.
    void ensureBuilt()
    {
        if (m_built)
            return;
        m_built = true;
        build();
        if (m_defaultDay.isValid())
            applyDefaultDates(m_defaultDay);
    }
    bool isBuilt() const { return m_built; }
    // The default dates of the window's creation: kept for the pickers until they are made.
    void setDefaultDates(const QDate& today)
    {
        m_defaultDay = today;
        if (m_built)
            applyDefaultDates(today);
    }
    // The controls are made before the page is shown, so they are shown with it.
    void setVisible(bool visible) override
    {
        if (visible)
            ensureBuilt();
        QWidget::setVisible(visible);
    }

protected:
    virtual void build() = 0;
    // Sets the page's pickers to the default dates; pages without date pickers have none to set.
    virtual void applyDefaultDates(const QDate&) {}

private:
    bool m_built = false;
    QDate m_defaultDay;
};
