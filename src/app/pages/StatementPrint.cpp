/*
 * Turns a computed member statement into a printable document. StatementDocument adds the parts in
 * reading order, and for each ledger line KindText supplies the wording and LineColour the text
 * colour, both from the line's reversal flag. The figures are taken from the statement as they
 * are; nothing is summed here.
 */
#include "app/pages/StatementPrint.h"

#include "app/controls/DBGrid.h"
#include "common/Text.h"
#include "report/MemberStatement.h"

namespace {

// The kind is tested first, so a deposit reads 缴费 whatever its flag. For a share, flag 2 marks the
// entry that was reversed and flag 1 the reversing entry; other values give the plain word.
QString KindText(const StatementLine& line)
{
    if (line.kind == StatementLine::Deposit)
        return QStringLiteral("缴费");
    if (line.flag == u"2")
        return QStringLiteral("消费(已冲正)");
    if (line.flag == u"1")
        return QStringLiteral("消费(冲正)");
    return QStringLiteral("消费");
}

// The grid's colours of a reversal, darker, so that they read on paper.
QColor LineColour(const StatementLine& line)
{
    // The kind is not looked at, so a flagged deposit is coloured too. darker(150) divides the
    // brightness by 1.5, so 255 becomes 170; a flag without a colour prints black.
    const std::optional<QColor> colour = ReversalFlagColour(line.flag);
    return colour ? colour->darker(150) : QColor(Qt::black);
}

} // namespace

PrintDocument StatementDocument(const MemberStatement& statement, const QDate& today)
{
    PrintDocument document(QPageLayout::Portrait);
    document.addHeading(QStringLiteral("Potkit 个人对账单"));
    document.addLine(QStringLiteral("人员：") + statement.name);
    document.addLine(QStringLiteral("期间：") + ShortDateText(statement.first) + QStringLiteral(" 至 ") +
                     ShortDateText(statement.last) + QStringLiteral("    打印日期：") + ShortDateText(today));
    document.addLine(QStringLiteral("期初余额：") + FormatMoney(statement.opening), true);

    QVector<PrintRow> rows;
    rows.reserve(statement.lines.size());
    for (const StatementLine& line : statement.lines) {
        // Each line fills one of the two amount columns and leaves the other blank, so a deposit
        // is not mistaken for a share of zero.
        const bool deposit = line.kind == StatementLine::Deposit;
        rows.append({{ShortDateText(line.when.date), KindText(line), line.text, line.voucher,
                      deposit ? FormatGridMoney(line.in) : QString(),
                      deposit ? QString() : FormatGridMoney(line.out), FormatGridMoney(line.balance)},
                     LineColour(line),
                     false});
    }
    // The total row must supply the same seven cells as the lines above, in the order of the
    // table's columns; its last cell is the closing balance, not a sum.
    rows.append({{QStringLiteral("合计"),
                  {},
                  {},
                  {},
                  FormatGridMoney(statement.totalIn),
                  FormatGridMoney(statement.totalOut),
                  FormatGridMoney(statement.closing)},
                 Qt::black,
                 true});
    document.addTable({{QStringLiteral("日期"), 0.3, Qt::AlignLeft, false},
                       {QStringLiteral("类别"), 0.3, Qt::AlignLeft, false},
                       {QStringLiteral("事由/备注"), 4},
                       {QStringLiteral("凭证"), 1.5},
                       {QStringLiteral("缴费"), 0.3, Qt::AlignRight, false},
                       {QStringLiteral("消费"), 0.3, Qt::AlignRight, false},
                       {QStringLiteral("余额"), 0.3, Qt::AlignRight, false}},
                      std::move(rows));

    document.addLine(QStringLiteral("本期缴费：") + FormatMoney(statement.totalIn) +
                     QStringLiteral("    本期消费：") + FormatMoney(statement.totalOut));
    document.addLine(QStringLiteral("期末余额：") + FormatMoney(statement.closing), true);
    // The stored balance is the present one, so it compares with the closing balance only if the
    // period has not ended before today. A period ending 31 March and printed on 5 April leaves
    // the line out. The first test also guards the dereference.
    if (statement.storedBalance && statement.last >= today)
        document.addLine(QStringLiteral("当前账面余额：") + FormatMoney(*statement.storedBalance));
    return document;
}
