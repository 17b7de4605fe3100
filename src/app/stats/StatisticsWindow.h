#pragma once

#include <QWidget>

#include <optional>

class Connection;
class FigureTable;
class QChartView;
class QComboBox;
class QDateEdit;
class QTabWidget;
struct PotReport;

// The statistics window "统计": where the pot's money went, month by month, for a period of whole
// months. Three tabs, each a chart over a table of the same figures: the pot (deposits, shares and the
// balance at each month's end), spending per reason, and one member. A tab computes its figures when it
// is shown and again only after the period or the member changed. Not modal; one at a time.
class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window, or raises it when it is open already; returns it.
    static StatisticsWindow* showFor(QWidget* parent);

    StatisticsWindow(Connection& connection, QWidget* parent = nullptr);

    // Recomputes the shown tab when its figures are out of date.
    void refreshCurrentTab();
    // The pot's report of the window's period: in the print preview, or as a PDF file in a folder the
    // user chooses.
    void btnPrintReportClick();
    void btnPdfReportClick();

private:
    enum Tab { PotTab, ReasonTab, MemberTab, TabCount };

    void periodChanged(QDateEdit* moved);
    void invalidate(Tab tab);
    void fillPot();
    void fillReasons();
    void fillMember();
    // The report's figures under a progress dialog; none when cancelled.
    std::optional<PotReport> computeReport();

    Connection& m_connection;
    bool m_stale[TabCount] = {true, true, true};

    QDateEdit* dtpStatsFrom;
    QDateEdit* dtpStatsTo;
    QComboBox* cbStatsMember;
    QTabWidget* tabStats;
    QChartView* chartPot;
    QChartView* chartReason;
    QChartView* chartMember;
    FigureTable* gridPot;
    FigureTable* gridReason;
    FigureTable* gridMember;
};
