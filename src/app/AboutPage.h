#pragma once

#include <QWidget>

class QLabel;

// The about page "关于" (TabSheet5): the program's title and version.
class TAboutPage : public QWidget {
    Q_OBJECT
public:
    explicit TAboutPage(QWidget* parent = nullptr);

    void setVersion(const QString& version);

private:
    QLabel* labelVersion = nullptr;
};
