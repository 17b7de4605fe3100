#include "Members.h"

#include "store/Query.h"

Summary ComputeSummary(Query& query)
{
    Summary summary;
    query.close();
    query.setSql(QStringLiteral("select sum(balance) as balance from t_person"));
    query.open();
    const Money total = query.fieldMoney(QStringLiteral("balance"));
    if (total >= Money())
        summary.balance = total;
    else
        summary.advanced = -total;

    query.close();
    query.setSql(QStringLiteral("select sum(balance) as balance from t_person where balance<0"));
    query.open();
    summary.arrears = -query.fieldMoney(QStringLiteral("balance"));
    return summary;
}

QVector<MemberItem> ActiveMembers(Query& query)
{
    query.close();
    query.setSql(QStringLiteral("select * from t_person where close_date is null"));
    query.open();
    QVector<MemberItem> members;
    const int count = query.recordCount();
    for (int i = 0; i < count; ++i) {
        members.append({query.fieldText(QStringLiteral("id")), query.fieldText(QStringLiteral("p_name"))});
        query.next();
    }
    return members;
}
