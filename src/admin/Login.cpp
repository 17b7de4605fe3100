#include "Login.h"

#include "common/Text.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Settings.h"

namespace {

QString StoredDigest(Connection& connection, const QString& loginId)
{
    Query query(connection);
    query.open(QStringLiteral("select pwd from t_user where login_id=?"), {loginId});
    return query.fieldText(QStringLiteral("pwd"));
}

} // namespace

bool CheckLogin(Connection& connection, const QString& loginId, const QString& password)
{
    if (connection.keyedByLogin()) {
        QList<Keying> keyings{CurrentKeying(password, KeySource::AdminPassword)};
        keyings += EarlierKeyings(EarlierDefaultDatabasePassword(), KeySource::DatabasePassword);
        try {
            connection.openWith(keyings);
        } catch (const WrongKey&) {
            return false;
        }
    }
    // A file that is no ledger, or one the program could not save into, is named here rather than by the
    // engine's error at the first statement or the first save.
    connection.checkLedger();
    if (StoredDigest(connection, loginId) == Md5Hex(password))
        return true;
    if (connection.keyedByLogin())
        connection.close();
    return false;
}

bool LockUsesLoginPassword(const Connection& connection)
{
    return connection.keyedByLogin();
}

bool LockOffered(Connection& connection, const QString& password)
{
    if (!IsEarlierForm(connection.keying()))
        return false;
    return !LockUsesLoginPassword(connection) ||
           StoredDigest(connection, QStringLiteral("admin")) == Md5Hex(password);
}

void LockLedger(Connection& connection, const QString& password, const CopyCancelled& cancelled)
{
    const Keying from = connection.keying();
    const Keying to = LockUsesLoginPassword(connection) ? CurrentKeying(password, KeySource::AdminPassword)
                                                        : CurrentKeying(from.password, from.source);
    RekeyLedger(connection.fileName(), from, to, {}, cancelled);
    connection.switchTo(to);
}
