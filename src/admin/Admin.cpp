#include "Admin.h"

#include "common/Text.h"
#include "store/Connection.h"
#include "store/Query.h"

bool IsUsablePassword(const QString& password)
{
    return !TrimText(password).isEmpty();
}

void ChangeAdminPassword(Connection& connection, const QString& password, const CopyCancelled& cancelled)
{
    const Keying from = connection.keying();
    if (from.source != KeySource::AdminPassword) {
        Query(connection)
            .execSql(QStringLiteral("update t_user set PWD=? where LOGIN_ID='admin'"), {Md5Hex(password)});
        return;
    }
    // Without an admin row there is no digest to follow a new key: the file keeps the key its logins open.
    Query admins(connection);
    admins.open(QStringLiteral("select count(*) as N from t_user where LOGIN_ID='admin'"), {});
    if (admins.fieldInt(QStringLiteral("N")) == 0)
        return;
    // The key and the digest change together in the copy, which replaces the file only once it opens with
    // the new password: the file never holds a digest that its key does not follow.
    const Keying to = CurrentKeying(password, KeySource::AdminPassword);
    RekeyLedger(
        connection.fileName(), from, to,
        [&](sqlite3* copy) {
            ExecBound(copy, "update t_user set PWD=? where LOGIN_ID='admin'", {Md5Hex(password).toUtf8()});
        },
        cancelled);
    connection.switchTo(to);
}

void ClearLedger(Connection& connection)
{
    // A clearing cannot be undone: one that fails part-way must not leave members without their rows
    // or rows without their members, so the four deletes stand or fall together.
    Transaction transaction(connection);
    Query query(connection);
    for (const char16_t* table : {u"t_deposit", u"t_consume", u"t_consume_total", u"t_person"})
        query.execSql(QStringLiteral("delete from ") + QString::fromUtf16(table), {});
    transaction.commit();
}
