#include "Members.h"

#include "common/Text.h"
#include "store/Query.h"

Summary ComputeSummary(Query& query)
{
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

QVector<MemberItem> ActiveMembers(Query& query)
{
    query.open(QStringLiteral("select * from t_person where close_date is null"), {});
    QVector<MemberItem> members;
    const int count = query.recordCount();
    for (int i = 0; i < count; ++i) {
        members.append({query.fieldText(QStringLiteral("id")), query.fieldText(QStringLiteral("p_name"))});
        query.next();
    }
    return members;
}

void OpenMembers(Query& query, const QString& nameContains, const QString& mailContains)
{
    QString sql = QStringLiteral("select * from t_person where 1=1");
    QVariantList params;
    if (!nameContains.isEmpty()) {
        sql += QStringLiteral(" and P_NAME like ?");
        params.append(u'%' + nameContains + u'%');
    }
    if (!mailContains.isEmpty()) {
        sql += QStringLiteral(" and MAIL like ?");
        params.append(u'%' + mailContains + u'%');
    }
    query.open(sql, params);
}

void AddMember(Query& query, const QString& name, const QString& mail, const QDate& openDate)
{
    query.execSql(QStringLiteral("insert into t_person (P_NAME, OPEN_DATE, MAIL) values (?, ?, ?)"),
                  {name, DbDateText(openDate), mail});
}

void UpdateMember(Query& query, const QString& id, const QString& name, const QString& mail)
{
    query.execSql(QStringLiteral("update t_person set P_NAME=?, MAIL=? where id=?"), {name, mail, id});
}

void DeleteMember(Query& query, const QString& id)
{
    query.execSql(QStringLiteral("delete from t_person where id=?"), {id});
}

void SuspendMember(Query& query, const QString& id, const QDate& closeDate)
{
    query.execSql(QStringLiteral("update t_person set close_date=? where id=?"), {DbDateText(closeDate), id});
}

void EnableMember(Query& query, const QString& id)
{
    query.execSql(QStringLiteral("update t_person set close_date=null where id=?"), {id});
}

namespace {

// Opens the statement with the member id and the day range bound, then walks it adding up AMOUNT.
Money OpenAndSum(Query& query, const QString& sql, const QString& id, const QDate& from, const QDate& to)
{
    query.open(sql, {id, DbDateText(from), DbDateText(to.addDays(1))});
    Money total;
    while (!query.eof()) {
        total += query.fieldMoney(QStringLiteral("amount"));
        query.next();
    }
    return total;
}

} // namespace

Money OpenMemberShares(Query& query, const QString& id, const QDate& from, const QDate& to)
{
    // The reversed share ("2") sorts before its reversal ("1") when both carry the same time.
    return OpenAndSum(query,
                      QStringLiteral("select a.*,b.PERSON_LIST_NAME from t_consume a,t_consume_total b "
                                     "where a.person_id=? and a.consume_id=b.consume_id "
                                     "and a.con_date>=? and a.con_date<? "
                                     "order by a.con_date asc,a.F_FLAG DESC"),
                      id, from, to);
}

Money OpenMemberDeposits(Query& query, const QString& id, const QDate& from, const QDate& to)
{
    return OpenAndSum(query,
                      QStringLiteral("select * from t_deposit where persion_id=? "
                                     "and dep_date>=? and dep_date<? order by dep_date asc"),
                      id, from, to);
}
