/*
 * Checks adding, listing and deleting of expense reasons, which are rows of the dictionary table
 * t_zidian under the class code XFSY. Tests change the table through AddReason and DeleteReason,
 * or by a direct insert where a row of another class is needed. The outcome is then read twice
 * over: reasons() shows what LoadReasons offers, rows() shows what the table really holds, other
 * classes included.
 */
#include "Fixture.h"

#include "admin/Reasons.h"
#include "store/DbError.h"

namespace {

class ReasonsTest : public DbTest {
protected:
    std::string reasons() { return LoadReasons(db()).join(u'|').toStdString(); }
    // Every dictionary row as "class,caption,value,text", in id order; a missing value shows as "null".
    std::string rows()
    {
        // The inner select fixes the order in which group_concat receives the rows. ifnull is
        // needed around each column because one null would turn the whole concatenated row into
        // null and drop it from the list.
        return scalar(
                   QStringLiteral("select group_concat(ifnull(CLS_CODE, 'null') || ',' || "
                                  "ifnull(CLS_NAME, 'null') || ',' || ifnull(CON_VALUE, 'null') || ',' || "
                                  "ifnull(CON_NAME, 'null'), '|') from (select * from t_zidian order by ID)"))
            .toStdString();
    }
};

TEST_F(ReasonsTest, AddStoresTheTextAsTypedAndAllowsDuplicates)
{
    EXPECT_EQ(reasons(), "");
    AddReason(db(), QStringLiteral("聚餐"));
    // The leading blank and the trailing tab must survive: texts are not trimmed on the way in.
    AddReason(db(), QStringLiteral(" 买水果\t"));
    AddReason(db(), QStringLiteral("聚餐"));
    AddReason(db(), QStringLiteral("O'Brien's; drop table t_zidian"));
    EXPECT_EQ(reasons(), "聚餐| 买水果\t|聚餐|O'Brien's; drop table t_zidian");
    EXPECT_EQ(rows(), "XFSY,消费事由,,聚餐|XFSY,消费事由,, 买水果\t|XFSY,消费事由,,聚餐|"
                      "XFSY,消费事由,,O'Brien's; drop table t_zidian");
}

TEST_F(ReasonsTest, ListHoldsOnlyTheReasonClass)
{
    exec(QStringLiteral("insert into t_zidian (CLS_CODE, CLS_NAME, CON_VALUE, CON_NAME) "
                        "values ('OTHER', '其它', '1', '别的')"));
    AddReason(db(), QStringLiteral("车费"));
    EXPECT_EQ(reasons(), "车费");
}

TEST_F(ReasonsTest, TextsPastTheColumnAreRefusedByTheEngine)
{
    // The limit counts characters, not bytes: 255 of these take 765 bytes in UTF-8 and are
    // accepted.
    AddReason(db(), QString(255, u'事'));
    try {
        AddReason(db(), QString(256, u'事'));
        FAIL() << "a 256-character reason was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message().toStdString(), "CHECK constraint failed: CON_NAME is at most 255 characters");
    }
    EXPECT_EQ(reasons(), QString(255, u'事').toStdString());
}

TEST_F(ReasonsTest, DeleteRemovesEveryRowOfThatTextOnly)
{
    exec(QStringLiteral("insert into t_zidian (CLS_CODE, CLS_NAME, CON_VALUE, CON_NAME) "
                        "values ('OTHER', '其它', '', '聚餐')"));
    // Near misses surround the two exact rows: one with a trailing blank and one with the text
    // inside a longer word. Deletion compares the whole text, so one call removes both duplicates
    // and neither of these.
    for (const char* text : {"聚餐", "聚餐 ", "聚餐", "大聚餐", "O'Brien", "O'Brien"})
        AddReason(db(), QString::fromUtf8(text));

    DeleteReason(db(), QStringLiteral("聚餐"));
    EXPECT_EQ(reasons(), "聚餐 |大聚餐|O'Brien|O'Brien");
    DeleteReason(db(), QStringLiteral("O'Brien"));
    EXPECT_EQ(reasons(), "聚餐 |大聚餐");
    // A text that is not there is no error. The next one would match each row if it were spliced
    // into the statement; bound as a value it matches none.
    DeleteReason(db(), QStringLiteral("没有这个"));
    DeleteReason(db(), QStringLiteral("' or 1=1 or '"));
    EXPECT_EQ(reasons(), "聚餐 |大聚餐");
    EXPECT_EQ(rows(), "OTHER,其它,,聚餐|XFSY,消费事由,,聚餐 |XFSY,消费事由,,大聚餐")
        << "another class's row of the same text stays";
}

} // namespace
