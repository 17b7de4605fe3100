#pragma once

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
    }
    bool isBuilt() const { return m_built; }
    // The controls are made before the page is shown, so they are shown with it.
    void setVisible(bool visible) override
    {
        if (visible)
            ensureBuilt();
        QWidget::setVisible(visible);
    }

protected:
    virtual void build() = 0;

private:
    bool m_built = false;
};
