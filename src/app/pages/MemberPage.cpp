/*
 * Shows the member list and, for the member in its current row, the expenses and deposits between
 * two dates with their totals. Each move in queryPerson updates the suspend button and reloads
 * both lists, and a changed date reloads them too. Adding, changing, deleting or suspending a
 * member ends by running the member query again, which brings the rest of the page up to date. The
 * export, the preview and the PDF take the member from the same current row and the period from
 * the same two pickers, but read their data from the store and not from the lists.
 */
#include "app/pages/MemberPage.h"

#include "app/controls/DBGrid.h"
#include "app/controls/Dialogs.h"
#include "app/controls/Fonts.h"
#include "app/controls/Guard.h"
#include "app/controls/PrintDocument.h"
#include "app/controls/Widgets.h"
#include "app/frame/DataModule.h"
#include "app/frame/frmAddPerson.h"
#include "app/pages/StatementPrint.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "export/ExportFile.h"
#include "export/StatementExport.h"
#include "export/XlsWriter.h"
#include "members/Members.h"
#include "report/MemberStatement.h"
#include "store/Query.h"
#include "store/Settings.h"

#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

// Makes no controls; they follow when the page is first shown or when QueryMembers() is called.
TMemberPage::TMemberPage(QWidget* parent) : TBookingPage(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
}

// Runs once, from ensureBuilt(), and needs DataModule1 for its three queries. Controls that later
// code reads or changes are kept in members; the others stay local and belong to their Qt parents.
void TMemberPage::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* details = new QGroupBox(QStringLiteral("详细信息"), this);
    auto* band = new QHBoxLayout(details);
    edName = new QLineEdit(details);
    edName->setObjectName(QStringLiteral("edName"));
    edMail = new QLineEdit(details);
    edMail->setObjectName(QStringLiteral("edMail"));
    auto* btnQueryPerson = MakeButton(QStringLiteral("btnQueryPerson"), QStringLiteral("查询(&Q)"), details);
    auto* btnAdd = MakeButton(QStringLiteral("btnAdd"), QStringLiteral("增加(&A)"), details);
    auto* btnModify = MakeButton(QStringLiteral("btnModify"), QStringLiteral("修改(&M)"), details);
    auto* btnDelete = MakeButton(QStringLiteral("btnDelete"), QStringLiteral("删除(&D)"), details);
    // Kept in a member, unlike the other buttons of this row, because its caption changes with the
    // current member and btnSuspendClick() reads it back.
    btnSuspend = MakeButton(QStringLiteral("btnSuspend"), QStringLiteral("停用"), details);
    band->addWidget(MakeLabel(QStringLiteral("姓名"), details));
    band->addWidget(edName);
    band->addWidget(MakeLabel(QStringLiteral("邮箱地址"), details));
    band->addWidget(edMail);
    for (QPushButton* button : {btnQueryPerson, btnAdd, btnModify, btnDelete, btnSuspend})
        band->addWidget(button);
    layout->addWidget(details);

    // Three queries share one connection but each has its own rows and position, so the lists
    // below can be loaded while the member list stays where it is.
    queryPerson = new Query(DataModule1->connection, this);
    queryPerson->setObjectName(QStringLiteral("queryPerson"));
    queryPConsume = new Query(DataModule1->connection, this);
    queryPConsume->setObjectName(QStringLiteral("queryPConsume"));
    queryPDeposit = new Query(DataModule1->connection, this);
    queryPDeposit->setObjectName(QStringLiteral("queryPDeposit"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    DBGrid1 = new DBGrid(QStringLiteral("DBGrid1"), splitter);
    DBGrid1->bind(queryPerson,
                  {{QStringLiteral("P_NAME"), QStringLiteral("姓名"), 120},
                   {QStringLiteral("BALANCE"), QStringLiteral("余额"), 80, GridColumn::Money},
                   {QStringLiteral("OPEN_DATE"), QStringLiteral("开户日期"), 90, GridColumn::ShortDate},
                   {QStringLiteral("MAIL"), QStringLiteral("邮箱地址"), 180},
                   {QStringLiteral("CLOSE_DATE"), QStringLiteral("停用日期"), 90, GridColumn::ShortDate}},
                  true);

    auto* panel = new QWidget(splitter);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    dpConsume1 = MakeDatePicker(QStringLiteral("dpConsume1"), panel);
    dpConsume2 = MakeDatePicker(QStringLiteral("dpConsume2"), panel);
    bar->addWidget(MakeLabel(QStringLiteral("消费/缴费列表"), panel));
    bar->addWidget(dpConsume1);
    bar->addWidget(MakeLabel(QStringLiteral("至"), panel));
    bar->addWidget(dpConsume2);
    auto* btnExportExcel = MakeButton(QStringLiteral("btnExportExcel"), QStringLiteral("导出"), panel);
    bar->addWidget(btnExportExcel);
    auto* btnPrintStatement = MakeButton(QStringLiteral("btnPrintStatement"), QStringLiteral("打印"), panel);
    auto* btnPdfStatement = MakeButton(QStringLiteral("btnPdfStatement"), QStringLiteral("PDF"), panel);
    bar->addWidget(btnPrintStatement);
    bar->addWidget(btnPdfStatement);
    bar->addStretch();
    panelLayout->addLayout(bar);

    auto* lists = new QSplitter(Qt::Horizontal, panel);
    DBGrid4 = new DBGrid(QStringLiteral("DBGrid4"), lists);
    DBGrid4->bind(queryPConsume,
                  {{QStringLiteral("CON_DATE"), QStringLiteral("消费日期"), 80, GridColumn::ReportDate},
                   {QStringLiteral("AMOUNT"), QStringLiteral("消费金额"), 80, GridColumn::Money},
                   {QStringLiteral("CON_BALANCE"), QStringLiteral("消费后余额"), 80, GridColumn::Money},
                   {QStringLiteral("VOUCHER_NO"), QStringLiteral("凭证"), 100},
                   {QStringLiteral("CON_REASON"), QStringLiteral("消费事由"), 100},
                   {QStringLiteral("PERSON_LIST_NAME"), QStringLiteral("相关参与人"), 120},
                   {QStringLiteral("CON_MEMO"), QStringLiteral("备注"), 150}},
                  false);
    // Set for the expense list alone: it is the list here that marks reversals.
    DBGrid4->queryModel()->setRowColour([this](int row) { return DBGrid4DrawColumnCell(row); });
    DBGrid5 = new DBGrid(QStringLiteral("DBGrid5"), lists);
    DBGrid5->bind(queryPDeposit,
                  {{QStringLiteral("DEP_DATE"), QStringLiteral("缴费日期"), 80, GridColumn::ReportDate},
                   {QStringLiteral("AMOUNT"), QStringLiteral("缴费金额"), 80, GridColumn::Money},
                   {QStringLiteral("DEP_BALANCE"), QStringLiteral("缴费后余额"), 80, GridColumn::Money},
                   {QStringLiteral("DEP_MEMO"), QStringLiteral("备注"), 150}},
                  false);
    panelLayout->addWidget(lists, 1);

    auto* totals = new QHBoxLayout;
    // Adds a fixed caption and an empty value label to the totals row, and returns the value label
    // so that its text can be set later. It captures by reference and is used only within build().
    auto addTotal = [&](const QString& name) {
        auto* caption = MakeLabel(QStringLiteral("合计:"), panel);
        caption->setFont(SongFont(14, true));
        auto* value = MakeLabel(QString(), panel, name);
        totals->addWidget(caption);
        totals->addWidget(value, 1);
        return value;
    };
    // Added in the same order as the lists above, expenses on the left and deposits on the right,
    // so each total stands on the side of its list.
    labelConsumeTotal = addTotal(QStringLiteral("labelConsumeTotal"));
    labelDepositTotal = addTotal(QStringLiteral("labelDepositTotal"));
    panelLayout->addLayout(totals);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    ConnectGuarded(btnQueryPerson, &QPushButton::clicked, this, [this] { btnQueryPersonClick(); });
    ConnectGuarded(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    ConnectGuarded(btnModify, &QPushButton::clicked, this, [this] { btnModifyClick(); });
    ConnectGuarded(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    ConnectGuarded(btnSuspend, &QPushButton::clicked, this, [this] { btnSuspendClick(); });
    // Within a running handler the guard of that handler applies; a row picked by the user has its own.
    connect(queryPerson, &Query::afterScroll, this,
            [this] { RunGuarded([this] { queryPersonAfterScroll(); }); });
    ConnectGuarded(btnExportExcel, &QPushButton::clicked, this, [this] { btnExportExcelClick(); });
    ConnectGuarded(btnPrintStatement, &QPushButton::clicked, this, [this] { btnPrintStatementClick(); });
    ConnectGuarded(btnPdfStatement, &QPushButton::clicked, this, [this] { btnPdfStatementClick(); });
    ConnectGuarded(dpConsume1, &QDateEdit::dateChanged, this, [this] { dpConsume1Change(); });
    ConnectGuarded(dpConsume2, &QDateEdit::dateChanged, this, [this] { dpConsume2Change(); });
}

// The statement covers the last 30 days up to today: for 10 May it starts on 10 April.
void TMemberPage::applyDefaultDates(const QDate& today)
{
    SetPickerDates({{dpConsume1, today.addDays(-30)}, {dpConsume2, today}});
}

// Other code may call this before the page was ever shown, so the controls are made before the two
// filters are read. Every change to a member below ends here, and the current name and mail
// filters apply again each time.
void TMemberPage::QueryMembers()
{
    ensureBuilt();
    OpenMembers(*queryPerson, TrimText(edName->text()), TrimText(edMail->text()));
}

void TMemberPage::btnQueryPersonClick()
{
    QueryMembers();
}

// The dialog lives on the stack until the method returns, so its fields can still be read after it
// has closed.
void TMemberPage::btnAddClick()
{
    TfrmAddPerson frmAddPerson(this);
    frmAddPerson.setWindowTitle(QStringLiteral("增加人员"));
    if (Dialogs::execModal(frmAddPerson) != QDialog::Accepted)
        return;
    // Trimmed before the test, so a name made up of spaces counts as empty and no member is added.
    const QString name = TrimText(frmAddPerson.edName->text());
    if (name.isEmpty()) {
        Dialogs::warning(QStringLiteral("姓名不能为空"));
        return;
    }
    // Runs directly on the shared connection, not through book(). Were it to throw, QueryMembers()
    // would be skipped and the guard around the handler would take over.
    AddMember(DataModule1->connection, name, TrimText(frmAddPerson.edMail->text()), Clock::today());
    QueryMembers();
}

// Does nothing without a current member. The dialog opens with that member's stored name and mail,
// so accepting it unchanged writes back the same values, trimmed.
void TMemberPage::btnModifyClick()
{
    if (queryPerson->isEmpty())
        return;
    TfrmAddPerson frmAddPerson(this);
    frmAddPerson.setWindowTitle(QStringLiteral("修改人员"));
    frmAddPerson.edName->setText(queryPerson->fieldText(QStringLiteral("P_NAME")));
    frmAddPerson.edMail->setText(queryPerson->fieldText(QStringLiteral("MAIL")));
    // Read before the dialog opens, along with the name and the mail, so the update goes to the
    // member whose data was shown.
    const qint64 id = queryPerson->fieldInt(QStringLiteral("ID"));
    if (Dialogs::execModal(frmAddPerson) != QDialog::Accepted)
        return;
    UpdateMember(DataModule1->connection, id, TrimText(frmAddPerson.edName->text()),
                 TrimText(frmAddPerson.edMail->text()));
    QueryMembers();
}

// Asks first and looks for a row afterwards, so with an empty list the question still appears and
// a yes has no effect.
void TMemberPage::btnDeleteClick()
{
    if (!Dialogs::confirm(QStringLiteral("确定要删除吗?")))
        return;
    if (queryPerson->isEmpty())
        return;
    const qint64 id = queryPerson->fieldInt(QStringLiteral("ID"));
    DeleteMember(DataModule1->connection, id);
    QueryMembers();
    // Of the member changes on this page this is the one that emits committed(); adding, modifying
    // and suspending only reload the list.
    Q_EMIT committed();
}

void TMemberPage::btnSuspendClick()
{
    // The caption serves as the state: it tells whether this click suspends or enables. The text
    // compared here must stay identical to the one set in build() and queryPersonAfterScroll(); if
    // it were changed in one place only, a click could do the opposite of what the button says.
    const bool suspending = btnSuspend->text() == QStringLiteral("停用");
    if (!Dialogs::confirm(suspending ? QStringLiteral("确定要停用吗?") : QStringLiteral("确定要启用吗?")))
        return;
    if (queryPerson->isEmpty())
        return;
    const qint64 id = queryPerson->fieldInt(QStringLiteral("ID"));
    if (suspending)
        SuspendMember(DataModule1->connection, id, Clock::today());
    else
        EnableMember(DataModule1->connection, id);
    // Reloads the list with the new closing date; when the query then moves to a row,
    // queryPersonAfterScroll() sets the caption to match.
    QueryMembers();
}

// A filled CLOSE_DATE means the member is suspended, so the button offers enabling; an empty one
// means active, and it offers suspending. The caption is set before the statement is loaded, so it
// is already right if loading fails.
void TMemberPage::queryPersonAfterScroll()
{
    const bool suspended = !queryPerson->fieldText(QStringLiteral("CLOSE_DATE")).isEmpty();
    btnSuspend->setText(suspended ? QStringLiteral("启用") : QStringLiteral("停用"));
    ShowMemberStatement();
}

// Shared by the row change and both date changes. Id and dates are read once, so both lists and
// both totals cover the same member and period.
void TMemberPage::ShowMemberStatement()
{
    if (queryPerson->isEmpty())
        return;
    const qint64 id = queryPerson->fieldInt(QStringLiteral("ID"));
    const QDate from = dpConsume1->date();
    const QDate to = dpConsume2->date();
    // Each of the two calls opens the query behind its list and returns the amount shown beneath
    // it, so list and total come from the same step. ShowTotals() receives both labels along with
    // the work that fills them.
    ShowTotals({labelConsumeTotal, labelDepositTotal}, [&] {
        labelConsumeTotal->setText(FormatMoney(OpenMemberShares(*queryPConsume, id, from, to)));
        labelDepositTotal->setText(FormatMoney(OpenMemberDeposits(*queryPDeposit, id, from, to)));
    });
}

void TMemberPage::dpConsume1Change()
{
    ShowMemberStatement();
}

void TMemberPage::dpConsume2Change()
{
    ShowMemberStatement();
}

// Takes id, name and dates before any dialog opens. Title, file name and rows are thus built from
// one set of values, even if the page changes while the folder is being chosen.
void TMemberPage::btnExportExcelClick()
{
    if (queryPerson->isEmpty())
        return;
    const qint64 id = queryPerson->fieldInt(QStringLiteral("ID"));
    const QString name = queryPerson->fieldText(QStringLiteral("P_NAME"));
    const QDate first = dpConsume1->date();
    const QDate last = dpConsume2->date();
    ExportMemberStatement(MemberStatementTitle(name, first, last), MemberStatementBaseName(name, first, last),
                          id, first, last);
}

// Depends only on its parameters and not on the page's current row or pickers, so the caller
// decides which member and period are written.
void TMemberPage::ExportMemberStatement(const QString& title, const QString& baseName, qint64 memberId,
                                        const QDate& first, const QDate& last)
{
    // The chooser starts at the top of the file system (in the ledger's folder when the program works in
    // the user data folder); cancelled, nothing is written and nothing shown.
    const std::optional<QString> folder =
        Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), ExportStartFolder(QDir::rootPath()));
    if (!folder)
        return;
    const QString path = ExportFilePath(*folder, baseName + QStringLiteral(".xls"));
    // A file that could not be written is reported with the system's reason; an engine error goes to the
    // default error box. Either way, as when Cancel is pressed, no file is left behind.
    bool done = false;
    // The progress window is owned inside the try block. It is therefore gone before the error box
    // in the catch or the success message below appears, whether the block ends normally or by an
    // exception.
    try {
        const std::unique_ptr<Progress> progress = Dialogs::progress(QStringLiteral("正在导出数据..."), 0);
        // The lambda returns the answer of advance() to the writer, which is how a press of Cancel
        // gets there. It holds the progress pointer by reference, so it must not outlive this
        // call. The success message depends on the result kept in done.
        done = WriteMemberStatement(DataModule1->connection, path, title, memberId, first, last,
                                    [&progress](qint64 written, qint64 total) {
                                        return Dialogs::advance(*progress, written, total);
                                    });
    } catch (const XlsError& e) {
        Dialogs::error(e.message());
        return;
    }
    if (done)
        Dialogs::information(QStringLiteral("导出Excel成功"));
}

// Gives nothing when no member is selected, which callers have to handle. Otherwise the statement
// is computed anew from the store for the current row and the two dates.
std::optional<MemberStatement> TMemberPage::currentStatement() const
{
    if (queryPerson->isEmpty())
        return std::nullopt;
    return ComputeMemberStatement(DataModule1->connection, queryPerson->fieldInt(QStringLiteral("ID")),
                                  dpConsume1->date(), dpConsume2->date());
}

// Without a current member no preview opens. The document is made from the computed statement and
// today's date, so later changes on the page do not affect it.
void TMemberPage::btnPrintStatementClick()
{
    const std::optional<MemberStatement> statement = currentStatement();
    if (!statement)
        return;
    PreviewDocument(StatementDocument(*statement, Clock::today()), QStringLiteral("正在生成对账单..."), this);
}

void TMemberPage::btnPdfStatementClick()
{
    if (queryPerson->isEmpty())
        return;
    // The folder first, so that a cancelled chooser reads no rows.
    const std::optional<QString> folder =
        Dialogs::chooseFolder(QStringLiteral("选择存储目录:"), ExportStartFolder(QDir::rootPath()));
    if (!folder)
        return;
    // Dereferenced without a test of its own: currentStatement() is empty only when there is no
    // member row, and the check at the top has already returned in that case. That check has to
    // stay ahead of this line.
    const MemberStatement statement = *currentStatement();
    // Name and period come from the computed statement and not from the widgets, so the file name
    // and the title agree with what the document contains.
    const QString baseName = MemberStatementBaseName(statement.name, statement.first, statement.last);
    const QString path = ExportFilePath(*folder, baseName + QStringLiteral(".pdf"));
    SavePdf(StatementDocument(statement, Clock::today()), path,
            MemberStatementTitle(statement.name, statement.first, statement.last));
}

// Looks at the given row of the member's expenses, not at the member list or at the current row of
// either.
std::optional<QColor> TMemberPage::DBGrid4DrawColumnCell(int row) const
{
    return ReversalRowColour(*queryPConsume, row, QStringLiteral("F_FLAG"));
}
