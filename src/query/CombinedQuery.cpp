#include "CombinedQuery.h"

#include "common/Text.h"
#include "store/Filter.h"
#include "store/Query.h"
#include "transactions/AmountFilter.h"

namespace {

// The columns of one form: a share joined with its member's current name, or a deposit on the name stored
// with it.
struct Form {
    const char16_t* select;
    const char16_t* date;
    const char16_t* name;
    const char16_t* memo;
    const char16_t* amount;
    const char16_t* order;
};

constexpr Form kConsumption{
    u"select '消费' as clsType, c.ID as id, c.PERSON_ID as pid, p.P_NAME as pname, c.AMOUNT as amount, "
    u"c.CON_BALANCE as balance, c.CON_DATE as sdate, c.CON_REASON as reason, c.CON_MEMO as smemo, "
    u"c.F_FLAG as fflag, c.VOUCHER_NO as voucherNo from t_consume c inner join t_person p on "
    u"c.PERSON_ID=p.ID "
    u"where 1=1",
    u"c.CON_DATE",
    u"p.P_NAME",
    u"c.CON_MEMO",
    u"c.AMOUNT",
    u"order by c.CON_DATE asc, c.PERSON_ID asc, c.F_FLAG desc"};

constexpr Form kDeposits{
    u"select '缴费' as clsType, ID as id, PERSION_ID as pid, PERSION_NAME as pname, AMOUNT as amount, "
    u"DEP_BALANCE as balance, DEP_DATE as sdate, '' as reason, DEP_MEMO as smemo, '' as fflag, "
    u"'' as voucherNo from t_deposit where 1=1",
    u"DEP_DATE",
    u"PERSION_NAME",
    u"DEP_MEMO",
    u"AMOUNT",
    u"order by DEP_DATE asc"};

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The conditions in the page's order, on a base statement; amount bounds are checked before anything runs.
FilteredStatement Conditions(const Form& form, const QString& base, const CombinedFilters& f)
{
    const QString low = TrimText(f.lowestAmount);
    const QString high = TrimText(f.highestAmount);
    const Money lowest = low.isEmpty() ? Money() : AmountFromText(low);
    const Money highest = high.isEmpty() ? Money() : AmountFromText(high);
    const bool consumption = f.cls == CombinedFilters::Consumption;

    FilteredStatement statement(base);
    statement.dayRange(S(form.date), f.from, f.to).contains(S(form.name), TrimText(f.name));
    if (consumption)
        statement.contains(QStringLiteral("c.CON_REASON"), TrimText(f.reason))
            .contains(QStringLiteral("c.VOUCHER_NO"), TrimText(f.voucher));
    statement.contains(S(form.memo), TrimText(f.memo));
    if (!low.isEmpty())
        statement.where(S(form.amount) + QStringLiteral(">=?"), {MoneyParam(lowest)});
    if (!high.isEmpty())
        statement.where(S(form.amount) + QStringLiteral("<=?"), {MoneyParam(highest)});
    // Reversed ("2") and reversing ("1") shares cancel out; they are listed only when asked for. An
    // ordinary share is flagged "0" or not at all (null, or the empty text).
    if (consumption && !f.includeReversals)
        statement.where(QStringLiteral("(c.F_FLAG is null or c.F_FLAG in ('', '0'))"));
    return statement;
}

const Form& FormOf(const CombinedFilters& f)
{
    return f.cls == CombinedFilters::Consumption ? kConsumption : kDeposits;
}

} // namespace

void OpenCombinedQuery(Query& result, const CombinedFilters& filters)
{
    const Form& form = FormOf(filters);
    Conditions(form, S(form.select), filters).then(S(form.order)).open(result);
}

Money CombinedTotal(Connection& connection, const CombinedFilters& filters)
{
    Query query(connection);
    const Form& form = FormOf(filters);
    const QString base =
        filters.cls == CombinedFilters::Consumption
            ? QStringLiteral("select sum(c.AMOUNT) as num from t_consume c inner join t_person p "
                             "on c.PERSON_ID=p.ID where 1=1")
            : QStringLiteral("select sum(AMOUNT) as num from t_deposit where 1=1");
    Conditions(form, base, filters).open(query);
    return query.fieldMoney(QStringLiteral("num"));
}
