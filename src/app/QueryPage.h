#pragma once

#include <QWidget>

// The query page "查询" (TabSheet8), searching the whole ledger; its controls come with the combined query.
class TQueryPage : public QWidget {
    Q_OBJECT
public:
    explicit TQueryPage(QWidget* parent = nullptr);
};
