/*
 * Turns SQL text and a list of variants into a ready SQLite statement, and classifies and finds
 * the columns of a result. Prepare compiles the text, then hands each value to Bind, which picks
 * the stored form from the variant's type.
 */
#include "Statement.h"

#include "Connection.h"
#include "DbError.h"
#include "common/Text.h"

namespace {

bool IsWholeNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

void BindText(sqlite3* db, sqlite3_stmt* s, int index, const QString& text)
{
    // The byte array dies when this function returns, before the statement runs, so
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    const QByteArray utf8 = text.toUtf8();
    CheckSqlite(
        db, sqlite3_bind_text(s, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void Bind(sqlite3* db, sqlite3_stmt* s, int index, const QVariant& v)
{
    // A variant without a value matches no type below, so it must be caught first or it would end
    // in the throw.
    if (v.isNull())
        CheckSqlite(db, sqlite3_bind_null(s, index));
    else if (v.typeId() == qMetaTypeId<Money>())
        CheckSqlite(db, sqlite3_bind_int64(s, index, v.value<Money>().raw()));
    else if (IsWholeNumber(v))
        CheckSqlite(db, sqlite3_bind_int64(s, index, v.toLongLong()));
    else if (v.typeId() == QMetaType::QString)
        BindText(db, s, index, v.toString());
    else if (v.typeId() == QMetaType::QDateTime)
        BindText(db, s, index, DbDateTimeText(v.toDateTime()));
    else if (v.typeId() == QMetaType::QDate)
        BindText(db, s, index, DbDateText(v.toDate()));
    else
        // A double would compare yuan with ten-thousandths, and other types have no stored form.
        throw DbError(QStringLiteral("Parameter %1 of type %2 cannot be bound; bind Money, a whole number, "
                                     "a text or a date.")
                          .arg(index)
                          .arg(QString::fromLatin1(v.metaType().name())));
}

} // namespace

Statement Prepare(sqlite3* db, const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    CheckSqlite(db, sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr));
    // Ownership starts before the checks, so a throw from here on finalizes the statement. SQLite
    // leaves raw null for text without any SQL, such as a lone comment.
    Statement statement(raw);
    if (!statement)
        throw DbError(QStringLiteral("The statement is empty."));
    // SQLite reads an unbound parameter as NULL, so a short list would run with wrong values
    // instead of failing.
    if (sqlite3_bind_parameter_count(raw) != params.size())
        throw DbError(QStringLiteral("The statement expects %1 parameters, %2 were given.")
                          .arg(sqlite3_bind_parameter_count(raw))
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        Bind(db, raw, i + 1, params[i]);
    return statement;
}

ColumnKind KindOf(sqlite3_stmt* s, int column)
{
    const char* decl = sqlite3_column_decltype(s, column);
    // An expression has no declared type: sum(BALANCE) comes out as Computed even over a MONEY
    // column.
    if (!decl)
        return ColumnKind::Computed;
    if (sqlite3_stricmp(decl, "MONEY") == 0)
        return ColumnKind::Money;
    if (sqlite3_stricmp(decl, "DATETIME") == 0)
        return ColumnKind::Date;
    // Comparing three letters takes in INT, INTEGER and INT(11); BIGINT falls through to Text.
    if (sqlite3_strnicmp(decl, "INT", 3) == 0)
        return ColumnKind::Integer;
    return ColumnKind::Text;
}

int FieldIndex(const QStringList& names, const QString& name)
{
    // Of two columns with the same name, the first wins.
    for (int c = 0; c < names.size(); ++c)
        if (names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
