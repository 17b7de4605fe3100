#include "Members.h"

#include "common/Text.h"
#include "store/Filter.h"
#include "store/Query.h"

Summary ComputeSummary(Connection& connection)
{
    Query query(connection);
    Summary summary;
    query.open(QStringLiteral("select sum(balance) as balance from t_person"), {});
    const Money total = query.fieldMoney(QStringLiteral("balance"));
    if (total >= Money())
        summary.balance = total;
    else
        summary.advanced = -total;

    query.open(QStringLiteral("select sum(balance) as balance from t_person where balance<0"), {});
    summary.arrears = -query.fieldMoney(QStringLiteral("balance"));
    return summary;
}

QVector<MemberItem> ActiveMembers(Connection& connection)
{
    Query query(connection);
    query.open(QStringLiteral("select * from t_person where close_date is null"), {});
    QVector<MemberItem> members;
    const int count = query.recordCount();
    members.reserve(count);
    const int id = query.fieldIndex(QStringLiteral("id"));
    const int name = query.fieldIndex(QStringLiteral("p_name"));
    for (int row = 0; row < count; ++row)
        members.append({query.intAt(row, id), query.textAt(row, name)});
    return members;
}

void OpenMembers(Query& query, const QString& nameContains, const QString& mailContains)
{
    // The condition that is always true keeps the statement valid when both filters are empty.
    FilteredStatement(QStringLiteral("select * from t_person where 1=1"))
        .contains(QStringLiteral("P_NAME"), nameContains)
        .contains(QStringLiteral("MAIL"), mailContains)
        .open(query);
}

void AddMember(Connection& connection, const QString& name, const QString& mail, const QDate& openDate)
{
    Query(connection)
        .execSql(QStringLiteral("insert into t_person (P_NAME, OPEN_DATE, MAIL) values (?, ?, ?)"),
                 {name, DbDateText(openDate), mail});
}

void UpdateMember(Connection& connection, qint64 id, const QString& name, const QString& mail)
{
    Query(connection)
        .execSql(QStringLiteral("update t_person set P_NAME=?, MAIL=? where id=?"), {name, mail, id});
}

void DeleteMember(Connection& connection, qint64 id)
{
    Query(connection).execSql(QStringLiteral("delete from t_person where id=?"), {id});
}

void SuspendMember(Connection& connection, qint64 id, const QDate& closeDate)
{
    Query(connection)
        .execSql(QStringLiteral("update t_person set close_date=? where id=?"), {DbDateText(closeDate), id});
}

void EnableMember(Connection& connection, qint64 id)
{
    Query(connection).execSql(QStringLiteral("update t_person set close_date=null where id=?"), {id});
}

QVector<ArrearsMember> ArrearsMembers(Connection& connection)
{
    Query query(connection);
    query.open(QStringLiteral("select * from t_person where close_date is null and balance<0"), {});
    QVector<ArrearsMember> members;
    for (; !query.eof(); query.next())
        members.append({query.fieldText(QStringLiteral("ID")).toLongLong(),
                        query.fieldText(QStringLiteral("P_NAME")) + u'|' +
                            FormatMoney(-query.fieldMoney(QStringLiteral("BALANCE")))});
    return members;
}

namespace {

// Adds up AMOUNT without stepping through the rows (a grid follows the current row), then makes the
// last row current, as a walk to the end would have left it.
Money SumAndGoToLast(Query& query)
{
    const Money total = query.columnTotal(QStringLiteral("amount"));
    query.last();
    return total;
}

} // namespace

// The inner join leaves out a share whose consume_id has no row in t_consume_total, so such a
// share is missing from the sum as well.
Money OpenMemberShares(Query& query, qint64 id, const QDate& from, const QDate& to)
{
    // The reversed share ("2") sorts before its reversal ("1") when both carry the same time.
    FilteredStatement(QStringLiteral("select a.*,b.PERSON_LIST_NAME from t_consume a,t_consume_total b "
                                     "where a.person_id=? and a.consume_id=b.consume_id"),
                      {id})
        .dayRange(QStringLiteral("a.con_date"), from, to)
        .then(QStringLiteral("order by a.con_date asc,a.F_FLAG DESC"))
        .open(query);
    return SumAndGoToLast(query);
}

Money OpenMemberDeposits(Query& query, qint64 id, const QDate& from, const QDate& to)
{
    // The column is spelled persion_id in t_deposit, unlike person_id in t_consume.
    FilteredStatement(QStringLiteral("select * from t_deposit where persion_id=?"), {id})
        .dayRange(QStringLiteral("dep_date"), from, to)
        .then(QStringLiteral("order by dep_date asc"))
        .open(query);
    return SumAndGoToLast(query);
}
