#pragma once

#include <QMainWindow>
#include <QStringList>

#include <optional>

class CheckList;
class DBGrid;
class Query;
class QCheckBox;
class QColor;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The main window: the summary bar, the six pages and the status bar. Widget members carry the names
// of their controls, which are also their object names.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanelText(int panel, const QString& text);
    QString statusPanelText(int panel) const;

    // Frame
    void PageControl1Change();
    void RefreshSummary();
    void LoadConsumeMembers();
    void LoadDepositMembers();
    void LoadMailMembers();
    void SetDefaultDates();
    void chkConsumeClick();
    void chkDepositClick();
    void chkAccountClick();
    void chkQianFeiClick();

    // Deposits
    // Lets a typed character into an amount box or discards it (sets it to the null character).
    static void FilterAmountKey(const QLineEdit* box, QChar& key);
    void edMountKeyPress(QChar& key);
    void btnSaveMoneyClick();
    void btnQueryClick();

    // Members
    void QueryMembers();
    void btnQueryPersonClick();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSuspendClick();
    void queryPersonAfterScroll();
    void ShowMemberStatement();
    void dpConsume1Change();
    void dpConsume2Change();
    // The text colour of a row of the member's share grid, by its reversal flag.
    std::optional<QColor> DBGrid4DrawColumnCell(int row) const;

    // Member ids parallel to the check-lists (entry i belongs to item i).
    QStringList consumeMemberIds;
    QStringList depositMemberIds;
    QStringList mailMemberIds;
    QStringList arrearsMemberIds;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildSummaryBar();
    void buildConsumePage(QWidget* page);
    void buildDepositPage(QWidget* page);
    void buildMemberPage(QWidget* page);
    void buildQueryPage(QWidget* page);
    void buildOtherPage(QWidget* page);
    void buildAboutPage(QWidget* page);

    bool m_shown = false;
    QList<QLabel*> m_statusPanels;

    QLabel* Label_Balance = nullptr;
    QLabel* Label_Advanced = nullptr;
    QLabel* Label_QianFei = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLabel* labelVersion = nullptr;

    // Consumption page
    CheckList* checkListConsume = nullptr;
    QCheckBox* chkConsume = nullptr;
    QComboBox* cbCName = nullptr;
    QComboBox* cbPayer = nullptr;
    QCheckBox* chkPayDepFlag = nullptr;
    QDateEdit* consumeDatePicker = nullptr;
    QDateEdit* datePicker = nullptr;
    QDateEdit* datePicker2 = nullptr;

    // Deposit page
    CheckList* checkListDeposit = nullptr;
    QCheckBox* chkDeposit = nullptr;
    QComboBox* cbPName = nullptr;
    QDateEdit* depositDatePicker = nullptr;
    QDateEdit* dtPicker = nullptr;
    QDateEdit* dtPicker2 = nullptr;
    QLineEdit* edMount = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QPushButton* btnSaveMoney = nullptr;
    QPlainTextEdit* Memo_Deposit = nullptr;
    QPushButton* btnQuery = nullptr;
    Query* queryDeposit = nullptr;
    DBGrid* DBGrid2 = nullptr;

    // Member page
    QLineEdit* edName = nullptr;
    QLineEdit* edMail = nullptr;
    QPushButton* btnSuspend = nullptr;
    Query* queryPerson = nullptr;
    DBGrid* DBGrid1 = nullptr;
    QDateEdit* dpConsume1 = nullptr;
    QDateEdit* dpConsume2 = nullptr;
    Query* queryPConsume = nullptr;
    Query* queryPDeposit = nullptr;
    DBGrid* DBGrid4 = nullptr;
    DBGrid* DBGrid5 = nullptr;
    QLabel* labelConsumeTotal = nullptr;
    QLabel* labelDepositTotal = nullptr;

    // Other page
    CheckList* checkListAcnt = nullptr;
    QCheckBox* chkAccount = nullptr;
    CheckList* checkList3 = nullptr;
    QCheckBox* chkQianFei = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
};
