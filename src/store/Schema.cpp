/*
 * Holds the ledger's table definitions as one SQL script and builds a new keyed database file from
 * it. The work is done under a temporary name: the file is made and keyed, then script and admin
 * login are written in one transaction, the connection is closed, and a rename puts the file in
 * place. A failure at any of these steps removes the temporary file and passes the exception on,
 * so the target name appears only with a complete database behind it.
 */
#include "Schema.h"

#include "Connection.h"
#include "DbError.h"
#include "Query.h"
#include "Settings.h"
#include "common/Text.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// Money columns hold a whole count of ten-thousandths; text(n) columns are checked for length so an
// over-long value fails in the engine and the statement stores nothing.
const char kSchema[] = R"sql(
create table t_person (
    ID integer primary key autoincrement,
    P_NAME text constraint "P_NAME is at most 60 characters" check (length(P_NAME) <= 60),
    BALANCE MONEY constraint "BALANCE is a whole count" check (typeof(BALANCE) in ('integer', 'null')),
    OPEN_DATE DATETIME,
    MAIL text constraint "MAIL is at most 255 characters" check (length(MAIL) <= 255),
    CLOSE_DATE DATETIME
);
create table t_deposit (
    ID integer primary key autoincrement,
    PERSION_ID integer,
    PERSION_NAME text constraint "PERSION_NAME is at most 60 characters" check (length(PERSION_NAME) <= 60),
    AMOUNT MONEY constraint "AMOUNT is a whole count" check (typeof(AMOUNT) in ('integer', 'null')),
    DEP_DATE DATETIME,
    DEP_MEMO text constraint "DEP_MEMO is at most 255 characters" check (length(DEP_MEMO) <= 255),
    DEP_BALANCE MONEY constraint "DEP_BALANCE is a whole count" check (typeof(DEP_BALANCE) in ('integer', 'null'))
);
create table t_consume_total (
    ID integer primary key autoincrement,
    CONSUME_ID integer,
    PERSON_LIST_ID text constraint "PERSON_LIST_ID is at most 255 characters" check (length(PERSON_LIST_ID) <= 255),
    PERSON_LIST_NAME text constraint "PERSON_LIST_NAME is at most 255 characters" check (length(PERSON_LIST_NAME) <= 255),
    AMOUNT MONEY constraint "AMOUNT is a whole count" check (typeof(AMOUNT) in ('integer', 'null')),
    CON_DATE DATETIME,
    CON_REASON text constraint "CON_REASON is at most 255 characters" check (length(CON_REASON) <= 255),
    CON_MEMO text constraint "CON_MEMO is at most 255 characters" check (length(CON_MEMO) <= 255),
    CON_BALANCE MONEY constraint "CON_BALANCE is a whole count" check (typeof(CON_BALANCE) in ('integer', 'null')),
    F_FLAG text constraint "F_FLAG is at most 1 character" check (length(F_FLAG) <= 1),
    F_CONSUME_ID integer,
    VOUCHER_NO text constraint "VOUCHER_NO is at most 255 characters" check (length(VOUCHER_NO) <= 255),
    PAYER integer,
    PAYER_NAME text constraint "PAYER_NAME is at most 60 characters" check (length(PAYER_NAME) <= 60),
    PAY_DEP_FLAG text constraint "PAY_DEP_FLAG is at most 1 character" check (length(PAY_DEP_FLAG) <= 1)
);
create table t_consume (
    ID integer primary key autoincrement,
    CONSUME_ID integer,
    PERSON_ID integer,
    AMOUNT MONEY constraint "AMOUNT is a whole count" check (typeof(AMOUNT) in ('integer', 'null')),
    CON_DATE DATETIME,
    CON_REASON text constraint "CON_REASON is at most 255 characters" check (length(CON_REASON) <= 255),
    CON_MEMO text constraint "CON_MEMO is at most 255 characters" check (length(CON_MEMO) <= 255),
    CON_BALANCE MONEY constraint "CON_BALANCE is a whole count" check (typeof(CON_BALANCE) in ('integer', 'null')),
    F_FLAG text constraint "F_FLAG is at most 1 character" check (length(F_FLAG) <= 1),
    F_CONSUME_ID integer,
    VOUCHER_NO text constraint "VOUCHER_NO is at most 255 characters" check (length(VOUCHER_NO) <= 255)
);
create table t_user (
    ID integer primary key autoincrement,
    LOGIN_ID text constraint "LOGIN_ID is at most 50 characters" check (length(LOGIN_ID) <= 50),
    PWD text constraint "PWD is at most 50 characters" check (length(PWD) <= 50)
);
create table t_zidian (
    ID integer primary key autoincrement,
    CLS_CODE text constraint "CLS_CODE is at most 50 characters" check (length(CLS_CODE) <= 50),
    CLS_NAME text constraint "CLS_NAME is at most 50 characters" check (length(CLS_NAME) <= 50),
    CON_VALUE text constraint "CON_VALUE is at most 255 characters" check (length(CON_VALUE) <= 255),
    CON_NAME text constraint "CON_NAME is at most 255 characters" check (length(CON_NAME) <= 255)
);
create table t_config (
    ID integer primary key autoincrement,
    CFG_CODE text constraint "CFG_CODE is at most 50 characters" check (length(CFG_CODE) <= 50),
    CFG_VALUE text constraint "CFG_VALUE is at most 255 characters" check (length(CFG_VALUE) <= 255)
);
create table t_key (
    key_name text constraint "key_name is at most 50 characters" check (length(key_name) <= 50),
    key_value integer
);

create index ix_deposit_person_date on t_deposit (PERSION_ID, DEP_DATE);
create index ix_deposit_date on t_deposit (DEP_DATE);
-- One member's statement reads its shares in date order from this index alone: a member's rows lie
-- together here, while in the table they are spread over every page of ten years.
create index ix_consume_person_date on t_consume (PERSON_ID, CON_DATE, F_FLAG, CONSUME_ID, AMOUNT,
    CON_BALANCE, CON_REASON, CON_MEMO, F_CONSUME_ID, VOUCHER_NO);
create index ix_consume_group on t_consume (CONSUME_ID);
create index ix_consume_date on t_consume (CON_DATE);
-- The statement's join finds the participant names in the index, without a visit to the header row.
create index ix_consume_total_group on t_consume_total (CONSUME_ID, PERSON_LIST_NAME);
create index ix_consume_total_date on t_consume_total (CON_DATE);
create index ix_person_name on t_person (P_NAME);

insert into t_config (CFG_CODE, CFG_VALUE) values ('SMTP', ''), ('PORT', ''), ('USER', ''), ('PWD', '');
insert into t_key (key_name, key_value) values ('CONSUME_ID', 1);
)sql";

} // namespace

// The caller sees either a finished file or an exception. Both the keying and the admin row start
// from adminPassword, but the keying follows the database password setting when there is one, so
// the two can differ.
void CreateDatabase(const QString& fileName, const QString& adminPassword)
{
    const Keying keying = NewFileKeying(adminPassword);
    // This check stands outside the try block: when it throws, nothing has been made and nothing
    // is removed.
    if (QFileInfo::exists(fileName))
        throw DbError(QStringLiteral("%1 already exists; it is left as it is.").arg(fileName));
    // The file is made under a name of its own beside the target and renamed into place only when it is
    // complete, so no half-made file (not even an empty one) can later pass for a database.
    const QString partial = fileName + QStringLiteral(".creating");
    // A run that was killed may have left its temporary file, which would otherwise be opened in
    // place of a new one. For PotkitDB.mdb the name is PotkitDB.mdb.creating.
    QFile::remove(partial);
    try {
        {
            // The inner block ends the life of the query, the transaction and the connection, in
            // that order, before the file is renamed. Moving the rename inside would rename a
            // database that is still open.
            Connection connection(partial);
            // Deriving the key takes a second: the handle that made the file goes on to fill it.
            connection.replaceHandle(OpenKeyed(partial, keying, true), keying);
            // Without a transaction SQLite would commit each statement of the script by itself,
            // with a sync to disk for many of them.
            Transaction transaction(connection);
            // The checks rest on SQLite's typing. A MONEY column has numeric affinity, so 5.0 is
            // stored as the integer 5 and passes, while 12.5 stays a real and fails. A null passes
            // the length checks too, because a check that yields null counts as met. The
            // constraint names are written as sentences because SQLite puts the name into its
            // error message.
            connection.exec(QString::fromUtf8(kSchema));
            Query admin(connection);
            // This is the first row of t_user, so the admin login gets ID 1.
            admin.execSql(QStringLiteral("insert into t_user (LOGIN_ID, PWD) values ('admin', ?)"),
                          {Md5Hex(adminPassword)});
            // The commit must come before the block ends, while the connection is still there to
            // write it.
            transaction.commit();
        }
        // QFile::rename does not overwrite: if a file took the target name after the check above,
        // this fails and that file stays.
        if (!QFile::rename(partial, fileName))
            throw DbError(QStringLiteral("%1 could not be put in place.").arg(fileName));
    } catch (...) {
        // By now unwinding has destroyed the connection. Only the temporary name is removed, never
        // the target.
        QFile::remove(partial);
        throw;
    }
}
