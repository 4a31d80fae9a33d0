/*
 * Checks how partners, report files and monthly employee rosters of a company are stored and read
 * back. Partners and rosters are replaced as whole sets, while a report file is written under its
 * company, period and type and overwrites the one already there. The tests pass padded and blank
 * values on purpose, to pin down which fields are trimmed, which get a default and which stay as
 * given. The last test takes the same operations through LocalLedger, which refuses them until an
 * owner is bound.
 */
#include "local/db/sql_error.h"
#include "local/declarations/declare_store.h"
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

using namespace DeclareStore;

class DeclareStoreTest : public TempLedgerTest {};

TEST_F(DeclareStoreTest, PartnersAreReplacedAsOneSetPerCompany)
{
    // T1 and T2 are both filled first, so the end of the test can show that replacing and clearing
    // T1 leaves T2 alone.
    replacePartners(*db, {{.name = "旧", .sfz = "OLD"}}, "T1");
    replacePartners(*db, {{.name = "别家", .sfz = "X"}}, "T2");
    // The first and third items share the ID number 110 once it is trimmed, so three items become
    // two rows. The survivor takes the later position, which puts 李四 first.
    replacePartners(*db,
                    {
                        {.name = " 张三 ", .sfz = " 110 ", .phone = " 139 ", .email = " a@b.c ", .joinDate = " 2020-01-01 ",
                         .salary = 5000.5, .position = "  "},
                        {.name = "李四", .sfz = "220", .position = "执行事务合伙人"},
                        {.name = "张三（后）", .sfz = "110"},
                    },
                    " T1 ");
    const std::vector<DeclarePartnerItem> partners = listPartners(*db, "T1");
    ASSERT_EQ(partners.size(), 2u);
    // This compares whole items, so fields left unset here must read back as their defaults too.
    EXPECT_EQ(partners[0], (DeclarePartnerItem{.name = "李四", .sfz = "220", .position = "执行事务合伙人"}));
    EXPECT_EQ(partners[1].name, "张三（后）"); // the later of one ID number stays
    // The surviving item names no position, so this is the default; the blank position of the next
    // replacement ends up with the default as well.
    EXPECT_EQ(partners[1].position, "合伙人");
    // Rows of one replacement carry the same timestamp.
    EXPECT_EQ(db->scalar("SELECT COUNT(DISTINCT updated_at) FROM local_declare_partners WHERE tax_id = 'T1'").toInt(), 1);

    replacePartners(*db, {{.name = " 王五 ", .sfz = " 330 ", .phone = " 139 ", .salary = 1.5, .position = ""}}, "T1");
    EXPECT_EQ(listPartners(*db, " T1"), (std::vector<DeclarePartnerItem>{{.name = "王五", .sfz = "330", .phone = "139", .salary = 1.5}}));
    // An empty set is a valid replacement and clears the company.
    replacePartners(*db, {}, "T1");
    EXPECT_TRUE(listPartners(*db, "T1").empty());
    EXPECT_EQ(listPartners(*db, "T2").size(), 1u);
}

TEST_F(DeclareStoreTest, AFailedPartnerReplacementKeepsTheOldSet)
{
    replacePartners(*db, {{.name = "旧", .sfz = "OLD"}}, "T1");
    // RAISE(ABORT) undoes just the failing INSERT and leaves an open transaction open. The old set
    // therefore survives only if the replacement rolls back as a whole.
    db->exec("CREATE TRIGGER refuse BEFORE INSERT ON local_declare_partners WHEN NEW.name = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The good row stands before the bad one, so a store that saved row by row would leave 新
    // behind.
    EXPECT_THROW(replacePartners(*db, {{.name = "新", .sfz = "1"}, {.name = "bad", .sfz = "2"}}, "T1"), SqlError);
    EXPECT_EQ(listPartners(*db, "T1"), (std::vector<DeclarePartnerItem>{{.name = "旧", .sfz = "OLD"}}));
}

TEST_F(DeclareStoreTest, OneReportFilePerCompanyPeriodAndType)
{
    // The padded key equals the plain one of the next call once trimmed, so b.xlsx replaces a.xlsx
    // and March keeps two files, balance and profit.
    upsertReport(*db, "a.xlsx", "/files/a.xlsx", " 2024-03 ", " balance ", " T1 ");
    upsertReport(*db, "b.xlsx", "/files/b.xlsx", "2024-03", "balance", "T1");
    upsertReport(*db, "p.xlsx", " /files/p.xlsx ", "2024-03", "profit", "T1");
    upsertReport(*db, "c.xlsx", "/files/c.xlsx", "2024-02", "balance", "T1");
    std::vector<DeclareReportFile> reports = listReports(*db, "2024-03", "T1");
    ASSERT_EQ(reports.size(), 2u);
    // The lookup goes by type because the test assumes no order in the list.
    const auto balance = std::find_if(reports.begin(), reports.end(), [](const auto &r) { return r.reportType == "balance"; });
    ASSERT_NE(balance, reports.end());
    EXPECT_EQ(balance->fileName, "b.xlsx");
    EXPECT_EQ(balance->period, "2024-03");
    EXPECT_FALSE(balance->updatedAt.isEmpty());
    const auto profit = std::find_if(reports.begin(), reports.end(), [](const auto &r) { return r.reportType == "profit"; });
    EXPECT_EQ(profit->filePath, " /files/p.xlsx "); // paths and names are kept unchanged

    // Clearing trims its key as well. It removes the March balance and leaves the March profit and
    // the February balance.
    clearReport(*db, " 2024-03", "balance ", "T1");
    reports = listReports(*db, "2024-03", "T1");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reportType, "profit");
    EXPECT_EQ(listReports(*db, "2024-02", "T1").size(), 1u);
}

TEST_F(DeclareStoreTest, RosterIsReplacedPerCompanyAndMonth)
{
    replaceIitEmployees(*db, {{.xm = "二月", .zzhm = "F1"}}, "2024-02", "T1");
    // The id, company and period set here must not reach the stored roster: the A1 row read back
    // below belongs to T1 and 2024-03 and has another id.
    IitEmployeeRow first{.id = 99, .taxId = "OTHER", .period = "1999-01", .xm = " 甲 ", .zzlx = " ", .zzhm = " A1 ",
                         .sfgy = "", .sre = 8000, .zfgjj = 300, .source = " ", .role = ""};
    // Five items hold three ID numbers: A1 at positions 0 and 3, B2 at 1, blank at 2 and 4. Each
    // number keeps its last position, 1, 3 and 4, which gives the order checked below.
    replaceIitEmployees(*db,
                        {first, {.xm = "乙", .zzhm = "B2", .role = "partner"}, {.xm = "无号一", .zzhm = " "},
                         {.xm = "甲（后）", .zzhm = "A1", .source = "payroll"}, {.xm = "无号二", .zzhm = ""}},
                        " 2024-03 ", " T1 ");
    const std::vector<IitEmployeeRow> march = listIitEmployees(*db, "2024-03", "T1");
    QStringList names;
    for (const IitEmployeeRow &row : march)
        names << row.xm;
    // Rows of one ID number (blank included) collapse into the later one, which comes last.
    EXPECT_EQ(names, QStringList({"乙", "甲（后）", "无号二"}));
    const IitEmployeeRow &later = march[1];
    EXPECT_EQ(later.taxId, "T1");
    EXPECT_EQ(later.period, "2024-03");
    EXPECT_EQ(later.zzlx, "居民身份证");
    EXPECT_EQ(later.sfgy, "雇员");
    // A given source is kept, while the role the item leaves unset becomes "employee".
    EXPECT_EQ(later.source, "payroll");
    EXPECT_EQ(later.role, "employee");
    EXPECT_EQ(march[0].role, "partner");
    EXPECT_NE(later.id, std::optional<qint64>(99));
    EXPECT_EQ(listIitEmployees(*db, "2024-02", "T1").size(), 1u);

    // Defaults for blanks, straight through the single write.
    upsertIitEmployee(*db, {.taxId = "T1", .period = "2024-04", .xm = "丙", .zzlx = "", .zzhm = "C3", .sfgy = " ", .sre = 1.25, .source = "", .role = " "});
    // at(0) throws on an empty list, so a lost row fails the test instead of reading past the end.
    const IitEmployeeRow april = listIitEmployees(*db, "2024-04", "T1").at(0);
    EXPECT_EQ(april.zzlx, "居民身份证");
    EXPECT_EQ(april.sfgy, "雇员");
    // A blank source becomes "manual" on this path.
    EXPECT_EQ(april.source, "manual");
    EXPECT_EQ(april.role, "employee");
    EXPECT_DOUBLE_EQ(april.sre, 1.25);

    replaceIitEmployees(*db, {}, "2024-03", "T1");
    EXPECT_TRUE(listIitEmployees(*db, "2024-03", "T1").empty());
}

TEST(DeclareStoreLedger, OperationsRunOnTheOpenLedger)
{
    // Declared before the ledger, so the ledger is destroyed first and the folder is removed after
    // it.
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    EXPECT_THROW(await(ledger.listDeclarePartners("T1")), LedgerStateError);
    await(ledger.bindOwner(4));
    await(ledger.replaceDeclarePartners({{.name = "张三", .sfz = "1"}}, "T1"));
    EXPECT_EQ(await(ledger.listDeclarePartners("T1")).size(), 1u);
    await(ledger.upsertDeclareReport("a.xlsx", "/a.xlsx", "2024-03", "cashflow", "T1"));
    await(ledger.clearDeclareReport("2024-03", "cashflow", "T1"));
    EXPECT_TRUE(await(ledger.listDeclareReports("2024-03", "T1")).empty());
    await(ledger.replaceIitEmployees({{.xm = "甲", .zzhm = "1"}}, "2024-03", "T1"));
    // The ID number 2 is new to the month, so this adds a row beside the replaced roster instead
    // of overwriting one.
    await(ledger.upsertIitEmployee({.taxId = "T1", .period = "2024-03", .xm = "乙", .zzhm = "2"}));
    EXPECT_EQ(await(ledger.listIitEmployees("2024-03", "T1")).size(), 2u);
}
