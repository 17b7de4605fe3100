/*
 * Loads the SMTP, port, user and password settings from t_config, writes them back in one
 * transaction, and lists what is wrong with an account. The password passes through the key file
 * in both directions, so the table holds its protected form and MailAccount the other.
 */
#include "MailAccount.h"

#include "common/Text.h"
#include "store/Connection.h"
#include "store/Query.h"

// A field whose code has no row in t_config keeps the value the caller passed in.
void LoadMailAccount(Connection& connection, MailAccount& account, const QString& keyFile)
{
    Query query(connection);
    query.open(QStringLiteral("select * from t_config where cfg_code in ('SMTP','PORT','USER','PWD')"), {});
    for (; !query.eof(); query.next()) {
        const QString code = query.fieldText(QStringLiteral("CFG_CODE"));
        const QString value = query.fieldText(QStringLiteral("CFG_VALUE"));
        if (code == u"SMTP")
            account.smtp = value;
        else if (code == u"PORT")
            account.port = value;
        else if (code == u"USER")
            account.user = value;
        else if (code == u"PWD")
            account.password = UnprotectPassword(value, keyFile);
    }
}

void SaveMailAccount(Connection& connection, const MailAccount& account, const QString& keyFile)
{
    // The password is protected before anything is written, so a password too long to store or a key file
    // that cannot be used leaves all four settings as they were; so does a row the engine refuses.
    const QString password = ProtectPassword(account.password, keyFile);
    Transaction transaction(connection);
    Query query(connection);
    // An update adds no rows: the four codes must already be in t_config for their values to be
    // stored.
    const QString sql = QStringLiteral("update t_config set CFG_VALUE=? where CFG_CODE=?");
    query.execSql(sql, {account.smtp, QStringLiteral("SMTP")});
    query.execSql(sql, {account.port, QStringLiteral("PORT")});
    query.execSql(sql, {account.user, QStringLiteral("USER")});
    query.execSql(sql, {password, QStringLiteral("PWD")});
    transaction.commit();
}

// An empty list means that no problem was found. Trimming serves the blank tests only; the
// account's values stay as they are.
QStringList MailAccountProblems(const MailAccount& account)
{
    QStringList problems;
    if (TrimText(account.smtp).isEmpty())
        problems << QStringLiteral("邮箱账户配置中[SMTP]不能为空");
    if (TrimText(account.port).isEmpty())
        problems << QStringLiteral("邮箱账户配置中[端口]不能为空");
    // The blank test comes first, so an empty address gives one message and not two.
    if (TrimText(account.user).isEmpty())
        problems << QStringLiteral("邮箱账户配置中[发送邮箱]不能为空");
    else if (!account.user.contains(u'@'))
        problems << QStringLiteral("邮箱账户配置中[发送邮箱]格式不正确,必须是完整邮箱地址");
    if (TrimText(account.password).isEmpty())
        problems << QStringLiteral("邮箱账户配置中[密码]不能为空");
    return problems;
}
