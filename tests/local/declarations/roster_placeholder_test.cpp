/*
 * Stores a roster in which two persons have generated placeholders for ID numbers, then checks
 * that the rows stay apart and that both the known number and the JSON for the server show a blank
 * instead of the placeholder.
 */
#include "local/declarations/declare_store.h"
#include "models/roster_placeholder.h"

#include "support/temp_ledger.h"

// Persons without an ID number keep a row each and read back as missing their number everywhere.
TEST_F(TempLedgerTest, RosterPlaceholdersKeepPersonsApartAndReadAsMissing)
{
    using RosterPlaceholder::idNumberAt;
    // The index makes the two placeholders differ. Blank numbers would be equal and collapse into
    // one row.
    DeclareStore::replaceIitEmployees(*db,
                                      {{.xm = "张三", .zzhm = idNumberAt(0), .sre = 5000},
                                       {.xm = "李四", .zzhm = "330102199001011234"},
                                       {.xm = "王五", .zzhm = idNumberAt(2)}},
                                      "2024-03", "T1");
    const std::vector<IitEmployeeRow> roster = DeclareStore::listIitEmployees(*db, "2024-03", "T1");
    ASSERT_EQ(roster.size(), 3u);

    QStringList known;
    QStringList sent;
    QList<bool> usable;
    for (const IitEmployeeRow &person : roster) {
        known << RosterPlaceholder::knownIdNumber(person.zzhm);
        sent << person.toServerJson().value("zzhm").toString();
        // 张三 counts through the pay of 5000 and 李四 through a real number; 王五 has neither.
        usable << person.isUsablePayrollPerson();
    }
    EXPECT_EQ(known, QStringList({"", "330102199001011234", ""}));
    EXPECT_EQ(sent, known);
    EXPECT_EQ(usable, QList<bool>({true, true, false})); // a placeholder alone proves no person
    EXPECT_EQ(RosterPlaceholder::knownIdNumber(" A1 "), "A1");
}
