/*
 * Checks the chart of accounts from single items up to the whole ledger. Items are read from JSON
 * and turned into table columns, then base and company charts are replaced and listed in a
 * temporary database. Company entries are laid over the base chart for names and levels, and the
 * subject list combines both charts with the codes used in live vouchers. The last test goes
 * through the asynchronous ledger, which has to be bound to an owner before it can list or
 * replace.
 */
#include "local/chart/chart_of_accounts.h"
#include "local/db/sql_error.h"
#include "local/local_ledger.h"
#include "models/json_read.h"
#include "support/async.h"
#include "support/temp_ledger.h"

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace ChartOfAccounts;

namespace {

// Names fill the name fields from the first onward, five at most. Level and standard default to 0,
// unlike an item read from JSON, whose missing level becomes 1.
SubjectItem subject(const QString &code, std::initializer_list<QString> names, qint64 level = 0, qint64 standard = 0)
{
    SubjectItem item{.classId = code, .classLevel = level, .standardType = standard};
    QString *fields[] = {&item.classNameOne, &item.classNameTwo, &item.classNameThree, &item.classNameFour,
                         &item.classNameFive};
    int i = 0;
    for (const QString &name : names)
        *fields[i++] = name;
    return item;
}

// Keeps the order of the items, so comparisons with it check the sorting as well as the content.
QStringList codesOf(const std::vector<SubjectItem> &items)
{
    QStringList codes;
    for (const SubjectItem &item : items)
        codes << item.classId;
    return codes;
}

TEST(SubjectItemTest, ReadsLenientlyWithDefaults)
{
    // Reading is lenient in one direction. A number is accepted for the text code, null becomes
    // empty text and 2.9 is cut to 2, but the text "2" for a numeric level throws.
    const auto json = QJsonDocument::fromJson(R"({"class_id": 1002001, "class_name_one": "银行存款",
        "class_name_two": null, "class_level": 2.9, "class_side": 1})").object();
    const SubjectItem item = SubjectItem::fromJson(json);
    EXPECT_EQ(item.classId, QStringLiteral("1002001"));
    EXPECT_EQ(item.classLevel, 2);
    EXPECT_EQ(item.classNameTwo, QString());
    EXPECT_EQ(item.classSide, 1);
    EXPECT_EQ(item.standardType, 0);

    EXPECT_EQ(SubjectItem::fromJson({}).classLevel, 1);
    EXPECT_THROW(SubjectItem::fromJson(QJsonDocument::fromJson(R"({"class_level": "2"})").object()), JsonFormatError);
}

TEST(SubjectItemTest, DisplayNameAndRowMap)
{
    // Blank name parts are dropped and the others trimmed before they are joined with a hyphen, so
    // no stray hyphen is left at the end.
    EXPECT_EQ(subject("1002001", {"银行存款", " ", ""}).displayName(), QStringLiteral("银行存款"));
    EXPECT_EQ(subject("1002001", {" 银行存款 ", "工商银行"}).displayName(), QStringLiteral("银行存款-工商银行"));

    const SubjectItem item = subject(" 1001", {"库存现金"}, 1, 1);
    QStringList baseColumns, companyColumns;
    for (const auto &field : item.toLocalMap())
        baseColumns << field.first;
    // Passing a tax id selects the company table's columns: tax_id comes first and standard_type
    // is left out. That moves class_id to index 1, which the last check relies on.
    const auto companyMap = item.toLocalMap(QStringLiteral("T1"));
    for (const auto &field : companyMap)
        companyColumns << field.first;
    EXPECT_EQ(baseColumns.join(','), QStringLiteral("class_id,class_level,class_name_one,class_name_two,class_name_three,"
                                                     "class_name_four,class_name_five,class_side,class_type,standard_type,status"));
    EXPECT_EQ(companyColumns.join(','), QStringLiteral("tax_id,class_id,class_level,class_name_one,class_name_two,"
                                                       "class_name_three,class_name_four,class_name_five,class_side,class_type,status"));
    EXPECT_EQ(companyMap[1].second.toString(), QStringLiteral(" 1001")) << "the code is not trimmed";
}

TEST(ParentClassIdsTest, KnownCodesThenFixedPrefixes)
{
    struct Case {
        QString code;
        QStringList known;
        QStringList expected;
    };
    // Known codes that are true prefixes come first, in their given order, followed by the
    // prefixes of 4, 7, 10 and 13 characters not yet listed. For 1002001001 the known 1002 and 100
    // stay in that order, the 4-character prefix is a duplicate, 1002001 is added, and the
    // 10-character one is the code itself. Known codes are trimmed, and empty ones are ignored.
    const std::vector<Case> cases = {
        {"1001", {}, {}},
        {"  ", {"1001"}, {}},
        {"10010011", {}, {"1001", "1001001"}},
        {"1002001001", {"1002", "100"}, {"1002", "100", "1002001"}},
        {" 2211001 ", {"2211001", " 2211 ", "", "5601"}, {"2211"}},
        {"1001001001001001", {}, {"1001", "1001001", "1001001001", "1001001001001"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parentClassIds(c.code, c.known), c.expected) << qPrintable(c.code);
}

class ChartTest : public TempLedgerTest {
protected:
    // Writes one voucher with a single debit line of 1. The tax id goes into both tables, so a
    // test that moves a voucher to another company has to update both.
    void line(qint64 voucherId, const QString &taxId, const QString &code, const QString &name, int voided = 0,
              const QString &deletedAt = {})
    {
        // With OR IGNORE, an id that is already present keeps its first header, including its
        // voided and deleted state.
        db->execute(QStringLiteral("INSERT OR IGNORE INTO local_vouchers (id, tax_id, period, voucher_no, date_record, "
                                   "voided, deleted_at, created_at) VALUES (?, ?, '2024-03', ?, '2024-03-01', ?, ?, 'now')"),
                    {voucherId, taxId, voucherId, voided, deletedAt});
        db->execute(QStringLiteral("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name, "
                                   "class_side, amount) VALUES (?, ?, 1, ?, ?, 0, '1')"),
                    {voucherId, taxId, code, name});
    }
};

TEST_F(ChartTest, ReplaceAndListBothTables)
{
    // The blank code is skipped. 1001 comes twice to show that a repeated code ends as one row
    // instead of failing.
    replaceBaseSubjects(*db, {subject("1001", {"库存现金"}, 1, 0), subject(" ", {"空"}), subject("5601", {"销售费用"}, 1, 1),
                              subject("5602", {"管理费用"}, 1, 2), subject("1001", {"现金"}, 1, 0)});
    EXPECT_EQ(codesOf(listLocalBaseSubjects(*db)), QStringList({"1001", "5601", "5602"}));
    // Filtering by standard 1 also returns 1001, which has standard 0; just 5602, with standard 2,
    // drops out.
    EXPECT_EQ(codesOf(listLocalBaseSubjects(*db, 1)), QStringList({"1001", "5601"}));
    EXPECT_EQ(listLocalBaseSubjects(*db)[0].classNameOne, QStringLiteral("现金")) << "a later row replaces one with its code";

    SubjectItem inactive = subject("1002", {"银行存款"});
    inactive.status = 1;
    // The padded tax id is stored trimmed. The item with status 1 is written too but not listed,
    // which is why the count below is 2 and the list has one code.
    replaceCompanySubjects(*db, QStringLiteral(" T1 "), {subject("2211", {"应付职工薪酬"}), inactive});
    replaceCompanySubjects(*db, QStringLiteral("T2"), {subject("1122", {"应收账款"})});
    EXPECT_EQ(codesOf(listLocalCompanySubjects(*db, QStringLiteral("T1 "))), QStringList({"2211"}));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_company_subjects WHERE tax_id = 'T1'")).toInt(), 2);

    // A blank tax id with an empty list must not wipe any company's chart. The next call does
    // clear T1, and T2 stays.
    replaceCompanySubjects(*db, QStringLiteral("  "), {});
    replaceCompanySubjects(*db, QStringLiteral("T1"), {});
    EXPECT_TRUE(listLocalCompanySubjects(*db, QStringLiteral("T1")).empty());
    EXPECT_EQ(codesOf(listLocalCompanySubjects(*db, QStringLiteral("T2"))), QStringList({"1122"}));

    replaceBaseSubjects(*db, {});
    EXPECT_TRUE(listLocalBaseSubjects(*db).empty());
}

TEST_F(ChartTest, FailedReplaceLeavesTheTableAsItWas)
{
    replaceBaseSubjects(*db, {subject("1001", {"库存现金"})});
    replaceCompanySubjects(*db, QStringLiteral("T1"), {subject("2211", {"应付职工薪酬"})});
    // The triggers are created after the first rows are in, and they refuse just the code 9999, so
    // a replacement can fail halfway.
    db->exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse_base BEFORE INSERT ON local_base_subjects WHEN NEW.class_id = '9999' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TEMP TRIGGER refuse_company BEFORE INSERT ON local_company_subjects WHEN NEW.class_id = '9999' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // 1002 comes before the refused 9999, so both its insert and the clearing of 1001 have to be
    // rolled back.
    EXPECT_THROW(replaceBaseSubjects(*db, {subject("1002", {"银行存款"}), subject("9999", {"x"})}), SqlError);
    EXPECT_THROW(replaceCompanySubjects(*db, QStringLiteral("T1"), {subject("9999", {"x"})}), SqlError);
    EXPECT_EQ(codesOf(listLocalBaseSubjects(*db)), QStringList({"1001"}));
    EXPECT_EQ(codesOf(listLocalCompanySubjects(*db, QStringLiteral("T1"))), QStringList({"2211"}));
}

TEST_F(ChartTest, MetaMapLevelsAndCompanyOverlay)
{
    SubjectItem fee = subject("5602", {"管理费用"}, 1);
    fee.classType = 5;
    // Levels 0, 9, 6 and -1 are outside the usable range, so each is replaced by one inferred from
    // the code's length: 7 characters give 2, 4 give 1, 13 give 4 and 14 give 5.
    replaceBaseSubjects(*db, {subject("2211001", {"应付职工薪酬", "工资"}, 0), subject("1001 ", {"库存现金"}, 9),
                              subject("1002001001001", {"a"}, 6), subject("10020010010011", {"b"}, -1), fee});
    SubjectItem companyFee = subject("5602", {"管理费用", "办公费"}, 2);
    companyFee.classType = 7;
    // T1's own 5602 replaces the base entry entirely: level, name and type. T2 has no such entry
    // and still sees type 5.
    replaceCompanySubjects(*db, QStringLiteral("T1"), {companyFee});

    const auto meta = subjectMetaMap(db.get(), QStringLiteral("T1"));
    EXPECT_EQ(meta.value(QStringLiteral("2211001")), (SubjectMeta{2, QStringLiteral("应付职工薪酬-工资"), 0}));
    // The key keeps its trailing space, although the level is worked out from the trimmed code.
    EXPECT_EQ(meta.value(QStringLiteral("1001 ")).level, 1);
    EXPECT_EQ(meta.value(QStringLiteral("1002001001001")).level, 4);
    EXPECT_EQ(meta.value(QStringLiteral("10020010010011")).level, 5);
    EXPECT_EQ(meta.value(QStringLiteral("5602")), (SubjectMeta{2, QStringLiteral("管理费用-办公费"), 7}));
    EXPECT_EQ(subjectMetaMap(db.get(), QStringLiteral("T2")).value(QStringLiteral("5602")).classType, 5);
    // A null database gives an empty map, so callers without an open ledger need no check of their
    // own.
    EXPECT_TRUE(subjectMetaMap(nullptr, QStringLiteral("T1")).isEmpty());
}

TEST_F(ChartTest, ListSubjectsFromLiveVouchersOnly)
{
    EXPECT_TRUE(listSubjects(*db, QStringLiteral("T1")).empty());
    replaceBaseSubjects(*db, {subject("1001", {"库存现金"}, 1)});
    EXPECT_TRUE(listSubjects(*db, QStringLiteral("T1")).empty()) << "no vouchers, no subjects";

    line(1, QStringLiteral("T1"), QStringLiteral("2211001"), QStringLiteral("工资"));
    // Vouchers 2 and 3 are voided, one also deleted, and voucher 4 belongs to T2; none of their
    // codes may appear for T1.
    line(2, QStringLiteral("T1"), QStringLiteral("6602001"), QStringLiteral("办公"), 1, QStringLiteral("2024-03-05T10:00:00.000"));
    line(3, QStringLiteral("T1"), QStringLiteral("5401"), QStringLiteral("作废"), 1);
    line(4, QStringLiteral("T2"), QStringLiteral("1122"), QStringLiteral("别家"));
    // 2211 was not posted to. It is listed as the parent of 2211001, without a name because no
    // chart has one yet.
    EXPECT_EQ(listSubjects(*db, QStringLiteral("T1")),
              (std::vector<LedgerSubject>{{"2211", ""}, {"2211001", "工资"}}));

    replaceBaseSubjects(*db, {subject("2211001", {"应付职工薪酬", "工资"}, 2)});
    // Once the chart knows the code, its name takes precedence over 工资 from the voucher line.
    EXPECT_EQ(listSubjects(*db, QStringLiteral("T1"))[1], (LedgerSubject{"2211001", "应付职工薪酬-工资"}));

    // Company subjects above a used code join the list and their names win; others stay out.
    replaceCompanySubjects(*db, QStringLiteral("T1"), {subject("221", {"三位"}), subject("2211", {"应付职工薪酬"}),
                                                       subject("1001", {"库存现金"})});
    const auto subjects = listSubjects(*db, QStringLiteral("T1"));
    // 221 is not one of the fixed prefix lengths but joins as a known code that 2211001 starts
    // with. 1001 is in the company chart too, yet no used code lies under it.
    EXPECT_EQ(subjects, (std::vector<LedgerSubject>{{"221", "三位"}, {"2211", "应付职工薪酬"}, {"2211001", "应付职工薪酬-工资"}}));
    EXPECT_EQ(subjects[0].label(), QStringLiteral("221 三位"));
    EXPECT_EQ((LedgerSubject{"2211", ""}).label(), QStringLiteral("2211"));
}

// Each code's name is the greatest among the lines of live vouchers, however the lines lie.
TEST_F(ChartTest, ListSubjectsNamesTheGreatestLiveName)
{
    line(1, QStringLiteral("T1"), QStringLiteral("1002001"), QStringLiteral("工行"));
    line(2, QStringLiteral("T1"), QStringLiteral("1002001"), QStringLiteral("建行"));
    line(3, QStringLiteral("T1"), QStringLiteral("1002001"), QStringLiteral("龥作废的名字最大"), 1);
    line(4, QStringLiteral("T1"), QStringLiteral("1002001"), QStringLiteral("zz别家"));
    // Voucher 4 is moved to T2 in two steps, here its line and further down its header, so that
    // neither table still assigns it to T1.
    db->execute(QStringLiteral("UPDATE local_voucher_entries SET tax_id = 'T2' WHERE voucher_id = 4"));
    // A used code whose line has no name must still be listed, with an empty name.
    line(5, QStringLiteral("T1"), QStringLiteral("1001"), QStringLiteral(""));
    line(6, QStringLiteral("T1"), QStringLiteral("1122"), QStringLiteral("只在作废凭证"), 1);
    db->execute(QStringLiteral("UPDATE local_vouchers SET tax_id = 'T2' WHERE id = 4"));

    // SQLite compares text by bytes unless told otherwise, so the expected name is chosen by UTF-8
    // bytes too. 建 (E5 BB BA) is above 工 (E5 B7 A5), which makes it 建行.
    const QString greatest = std::max(QStringLiteral("工行"), QStringLiteral("建行"), [](const QString &a, const QString &b) {
        return a.toUtf8() < b.toUtf8();
    });
    EXPECT_EQ(listSubjects(*db, QStringLiteral("T1")),
              (std::vector<LedgerSubject>{{"1001", ""}, {"1002", ""}, {"1002001", greatest}}));
    EXPECT_EQ(listSubjects(*db, QStringLiteral("T2")), (std::vector<LedgerSubject>{{"1002", ""}, {"1002001", "zz别家"}}));
}

TEST(LocalLedgerChartTest, ClosedLedger)
{
    // Declared before the ledger so that it is destroyed after it; the folder must exist for as
    // long as the ledger does.
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // Before an owner is bound, listing and replacing throw when awaited, while the meta map
    // simply comes back empty.
    EXPECT_THROW(await(ledger.listSubjects(QStringLiteral("T1"))), LedgerStateError);
    EXPECT_THROW(await(ledger.replaceBaseSubjects({})), LedgerStateError);
    EXPECT_TRUE(await(ledger.subjectMetaMap(QStringLiteral("T1"))).isEmpty());
    await(ledger.bindOwner(3));
    await(ledger.replaceBaseSubjects({subject("1001", {"库存现金"}, 1)}));
    // T1 has no chart of its own here, so the name comes from the base chart.
    EXPECT_EQ(await(ledger.subjectMetaMap(QStringLiteral("T1"))).value(QStringLiteral("1001")).name, QStringLiteral("库存现金"));
}

} // namespace
