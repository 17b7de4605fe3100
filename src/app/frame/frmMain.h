#pragma once

#include <QMainWindow>

#include <memory>

class LedgerSumsReader;
class QLabel;
class QTabWidget;
class QTimer;
class TAboutPage;
class TConsumePage;
class TDepositPage;
class TMemberPage;
class TOtherPage;
class TQueryPage;

// The main window's frame: the summary bar, the page control with its six pages and the status bar. Each
// page holds its own controls and handlers; the frame reloads a page's lists when the page is entered and
// refreshes the summary when a page reports a committed change. Members carry the names of their controls,
// which are also their object names.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanelText(int panel, const QString& text);
    QString statusPanelText(int panel) const;

    // The consumption pick list and the reasons, once the login has passed.
    void LoadLists();
    void PageControl1Change();
    void RefreshSummary();
    // After the ledger file was replaced: the summary, the pick lists and the lists of the current page.
    void ReloadAll();
    void LoadConsumeMembers();
    void LoadDepositMembers();
    void LoadMailMembers();
    void SetDefaultDates();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildSummaryBar();

    bool m_shown = false;
    QList<QLabel*> m_statusPanels;
    // Reads the ledger's sums in idle time after the window shows, so that the first booking finds them.
    std::unique_ptr<LedgerSumsReader> m_sumsReader;
    QTimer* m_sumsTimer = nullptr;

    QLabel* Label_Balance = nullptr;
    QLabel* Label_Advanced = nullptr;
    QLabel* Label_QianFei = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TConsumePage* TabSheet2 = nullptr;
    TDepositPage* TabSheet1 = nullptr;
    TMemberPage* TabSheet3 = nullptr;
    TQueryPage* TabSheet8 = nullptr;
    TOtherPage* TabSheet4 = nullptr;
    TAboutPage* TabSheet5 = nullptr;
};
