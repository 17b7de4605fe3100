#pragma once

#include "app/pages/LazyPage.h"

#include <optional>

class DBGrid;
class Query;
class QButtonGroup;
class QCheckBox;
class QColor;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The query page "查询" (TabSheet8): shares or deposits of the whole ledger, filtered, with their total.
// It only reads. Widget members carry the names of their controls, which are also their object names.
class TQueryPage : public TLazyPage {
    Q_OBJECT
public:
    explicit TQueryPage(QWidget* parent = nullptr);

    // Entering the page: fresh reason and member lists, the last 30 days, an empty grid; the total stays.
    void LoadQueryFilters();
    void rgClassClick();
    void btnQueryAllClick();
    void btnStatsClick();
    // The text colour of a result row, by its reversal flag.
    std::optional<QColor> DBGrid6DrawColumnCell(int row) const;

protected:
    void build() override;

private:
    // The index of the chosen class: 0 consumption, 1 deposits.
    int classIndex() const;

    QGroupBox* GroupBox13 = nullptr;
    QGroupBox* rgClass = nullptr;
    QButtonGroup* m_classItems = nullptr;
    QComboBox* cbQName = nullptr;
    QLabel* Label60 = nullptr;
    QComboBox* cbQReason = nullptr;
    QCheckBox* cbFlush = nullptr;
    QDateEdit* qDTP1 = nullptr;
    QDateEdit* qDTP2 = nullptr;
    QLineEdit* edQMemo = nullptr;
    QLabel* Label63 = nullptr;
    QLineEdit* edQVoucher = nullptr;
    QLineEdit* edAmount1 = nullptr;
    QLineEdit* edAmount2 = nullptr;
    QPushButton* btnQueryAll = nullptr;
    QPushButton* btnStats = nullptr;
    Query* queryCD = nullptr;
    DBGrid* DBGrid6 = nullptr;
    QWidget* Panel8 = nullptr;
    QLabel* labelTotalAmount = nullptr;
};
