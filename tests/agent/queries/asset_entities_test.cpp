/*
 * Checks how questions about fixed assets, depreciation records and the monthly staff roster are
 * answered from seeded local tables. A case gives the JSON arguments, the expected text, the
 * expected JSON and, where it matters, a query month of its own. Text lines are written from the
 * fields the case asked for, so a field left out shows as null or 0 even when the table holds it.
 * Totals come from the stored amounts instead, and asking for an aggregate changes which rows they
 * cover.
 */
#include "entity_query_cases.h"

namespace {

// Holds the register that the asset and depreciation tests share; the roster test seeds its own
// rows.
class AssetEntitiesTest : public EntityQueryTest {
protected:
    // A laptop in use, a fully depreciated truck and a disposed printer (asset numbers in mixed case);
    // the laptop's depreciation of January is not booked yet.
    void seedRegister()
    {
        // The tax number is copied into the lambda and written to each row, which ties the rows to
        // the company being queried.
        insertRows([id = taxId](SqliteDatabase &db) {
            // Returns the id of the new row, which the depreciation records need as their
            // asset_id. An asset therefore has to be inserted before its records.
            const auto asset = [&](const char *no, const char *name, const char *category, double original, double accumulated,
                                   const char *status) {
                return db.insert("local_fixed_assets",
                                 {{"tax_id", id}, {"asset_no", no}, {"name", name}, {"category_id", "electronic"},
                                  {"category_label", category}, {"original_value", original}, {"useful_years", 3},
                                  {"start_use_date", "2023-01-10"}, {"asset_class_id", "1601"}, {"asset_class_name", "固定资产"},
                                  {"expense_class_id", "5602"}, {"expense_class_name", "管理费用"},
                                  {"accumulated_depreciation", accumulated}, {"status", status},
                                  {"created_at", "2024-01-01T00:00:00.000"}});
            };
            // Net value is original minus accumulated: 10000 − 2345.678 = 7654.322, shown as
            // 7654.32. The third decimal is there to make the rounding visible.
            const qint64 laptop = asset("FA-003", "笔记本电脑", "电子设备", 10000, 2345.678, "active");
            // Fully depreciated does not mean worth nothing: 50000 − 47500 leaves 2500, which
            // counts in the total.
            const qint64 truck = asset("FA-001", "货车", "运输工具", 50000, 47500, "fully_depreciated");
            // A disposed asset is still listed, and its 3000 − 1000 = 2000 is part of the total.
            // The returned id is not kept, as no depreciation is recorded for it. The lower-case
            // number has to sort between FA-001 and FA-003; plain byte order would put it last.
            asset("fa-002", "旧打印机", "电子设备", 3000, 1000, "disposed");
            // A voucher_id of 0 makes has_voucher false in the answers; the 5 and 7 used below
            // make it true.
            const auto booked = [&](qint64 assetId, const char *period, double amount, qint64 voucherId) {
                db.insert("local_asset_depreciations", {{"tax_id", id}, {"asset_id", assetId}, {"period", period}, {"amount", amount},
                                                        {"voucher_id", voucherId}, {"created_at", QString(QString::fromUtf8(period) + "-28")}});
            };
            // This is the oldest of the four records and the only one without a voucher, so
            // whether a query finds it shows how far back it read.
            booked(laptop, "2024-01", 263.89, 0);
            booked(laptop, "2024-02", 263.89, 5);
            booked(laptop, "2024-03", 263.89, 7);
            booked(truck, "2024-03", 791.67, 7);
        });
    }
};

TEST_F(AssetEntitiesTest, FixedAssetsWithTheirNetValue)
{
    seedRegister();
    // The rows follow the asset number without regard to case, not the order of insertion, and the
    // sum is 2500 + 2000 + 7654.32 = 12154.32.
    const QString all = QStringLiteral(
        R"({"entity":"fixed_asset","hit_count":3,"agg":"none","sum":12154.32,"rows":[)"
        R"({"asset_no":"FA-001","name":"货车","original_value":50000.0,"net_value":2500.0,"status_label":"已提足"},)"
        R"({"asset_no":"fa-002","name":"旧打印机","original_value":3000.0,"net_value":2000.0,"status_label":"已处置"},)"
        R"({"asset_no":"FA-003","name":"笔记本电脑","original_value":10000.0,"net_value":7654.32,"status_label":"在用"}],)"
        R"("no_data":false})");
    // Shared by the first two cases, which differ only in the spelling of the entity and in the
    // query month.
    const QString listing = QStringLiteral("固定资产 3 项，账面价值合计约 12154.32 元：\n· FA-001 货车 净值 2500.00 元（已提足）\n"
                                           "· fa-002 旧打印机 净值 2000.00 元（已处置）\n· FA-003 笔记本电脑 净值 7654.32 元（在用）");
    // Without an aggregate, sum and count cover the listed rows only: the keyword fits the printer
    // and the laptop by category, but limit 1 leaves 2000.00. With count or sum the limit merely
    // shortens the rows and the total keeps each match. A line can print a net value of 0 under a
    // heading of 2000.00, because net_value was not among the requested fields. An aggregate that
    // matches nothing gives the ordinary empty answer, with agg back at "none".
    expectAnsweredCases({
        // The register is the same whatever the query period.
        {R"({"entity": "fixed_assets"})", listing, all},
        {R"({"entity": "fixed_asset"})", listing, all, "2019-01"},
        {R"({"entity": "fixed_asset", "fields": ["name", "category_label", "original_value", "useful_years", "start_use_date",)"
         R"( "accumulated_depreciation", "net_value", "status"], "filters": {"status": "active"}})",
         "固定资产 1 项，账面价值合计约 7654.32 元：\n· null 笔记本电脑 净值 7654.32 元（null）",
         R"({"entity":"fixed_asset","hit_count":1,"agg":"none","sum":7654.32,"rows":[{"name":"笔记本电脑","category_label":"电子设备",)"
         R"("original_value":10000.0,"useful_years":3,"start_use_date":"2023-01-10","accumulated_depreciation":2345.68,"net_value":7654.32,)"
         R"("status":"active"}],"no_data":false})"},
        {R"({"entity": "fixed_asset", "fields": ["asset_no"], "filters": {"status": "disposed"}})",
         "固定资产 1 项，账面价值合计约 2000.00 元：\n· fa-002 null 净值 0 元（null）",
         R"({"entity":"fixed_asset","hit_count":1,"agg":"none","sum":2000.0,"rows":[{"asset_no":"fa-002"}],"no_data":false})"},
        // The aggregate sums every match but reports the listed rows as its hit count.
        {R"({"entity": "fixed_asset", "agg": "count", "limit": 1, "fields": ["asset_no"]})",
         "固定资产 3 项，账面价值合计约 12154.32 元（摘要列 1 项）。",
         R"({"entity":"fixed_asset","hit_count":1,"agg":"count","sum":12154.32,"rows":[{"asset_no":"FA-001"}],"no_data":false})"},
        {R"({"entity": "fixed_asset", "limit": 1, "fields": ["asset_no"], "filters": {"keyword": "电子"}})",
         "固定资产 1 项，账面价值合计约 2000.00 元：\n· fa-002 null 净值 0 元（null）",
         R"({"entity":"fixed_asset","hit_count":1,"agg":"none","sum":2000.0,"rows":[{"asset_no":"fa-002"}],"no_data":false})"},
        {R"({"entity": "fixed_asset", "agg": "sum", "filters": {"keyword": "FA-00", "status": "fully_depreciated"}})",
         "固定资产 1 项，账面价值合计约 2500.00 元。",
         R"({"entity":"fixed_asset","hit_count":1,"agg":"sum","sum":2500.0,"rows":[{"asset_no":"FA-001","name":"货车","original_value":50000.0,)"
         R"("net_value":2500.0,"status_label":"已提足"}],"no_data":false})"},
        {R"({"entity": "fixed_asset", "agg": "sum", "filters": {"keyword": "机床"}})", "还没有相关数据。本地还没有符合条件的固定资产。",
         R"({"entity":"fixed_asset","hit_count":0,"agg":"none","rows":[],"no_data":true})"},
    });
}

// Four booked records, newest month first: the January one is not in a voucher.
TEST_F(AssetEntitiesTest, DepreciationRecordsOfOneMonthWithinTheirReadWindow)
{
    seedRegister();
    // Without a period filter the query month applies, so the first case sees March only. The
    // has_voucher filter works on records already read: limit 1 reads two of March and one of
    // February, all with vouchers, and finds nothing, while limit 2 reaches January. The mark at
    // the end of a line follows the listed has_voucher field, so the keyword case, which does not
    // request it, shows 未入账 for booked records too.
    expectAnsweredCases({
        {R"({"entity": "depreciation"})", "折旧计提 2 条：\n· 2024-03 FA-001 货车 791.67〔已入账〕\n· 2024-03 FA-003 笔记本电脑 263.89〔已入账〕",
         R"({"entity":"asset_depreciation","hit_count":2,"agg":"none","rows":[)"
         R"({"period":"2024-03","asset_no":"FA-001","asset_name":"货车","amount":791.67,"category_label":"运输工具","has_voucher":true},)"
         R"({"period":"2024-03","asset_no":"FA-003","asset_name":"笔记本电脑","amount":263.89,"category_label":"电子设备","has_voucher":true}],)"
         R"("no_data":false})"},
        {R"({"entity": "asset_depreciation", "fields": ["voucher_id", "created_at"], "filters": {"period": "2024-01"}})",
         "折旧计提 1 条：\n· null null null 0〔未入账〕",
         R"({"entity":"asset_depreciation","hit_count":1,"agg":"none","rows":[{"voucher_id":0,"created_at":"2024-01-28"}],"no_data":false})"},
        {R"({"entity": "asset_depreciation", "filters": {"period": "2024-05"}})", "还没有相关数据。2024年5月还没有符合条件的折旧计提记录。",
         R"({"entity":"asset_depreciation","hit_count":0,"agg":"none","rows":[],"no_data":true})"},
        // Limit 1 reads the newest three records, limit 2 the newest six.
        {R"({"entity": "asset_depreciation", "limit": 1, "filters": {"has_voucher": false}})", "还没有相关数据。还没有符合条件的折旧计提记录。",
         R"({"entity":"asset_depreciation","hit_count":0,"agg":"none","rows":[],"no_data":true})", ""},
        {R"({"entity": "asset_depreciation", "limit": 2, "fields": ["period", "asset_no"], "filters": {"has_voucher": "no"}})",
         "折旧计提 1 条：\n· 2024-01 FA-003 null 0〔未入账〕",
         R"({"entity":"asset_depreciation","hit_count":1,"agg":"none","rows":[{"period":"2024-01","asset_no":"FA-003"}],"no_data":false})", ""},
        {R"({"entity": "asset_depreciation", "fields": ["period", "amount"], "filters": {"keyword": "笔记本"}})",
         "折旧计提 3 条：\n· 2024-03 null null 263.89〔未入账〕\n· 2024-02 null null 263.89〔未入账〕\n· 2024-01 null null 263.89〔未入账〕",
         R"({"entity":"asset_depreciation","hit_count":3,"agg":"none","rows":[{"period":"2024-03","amount":263.89},{"period":"2024-02","amount":263.89},)"
         R"({"period":"2024-01","amount":263.89}],"no_data":false})", ""},
    });
}

// March's roster: a person with a real ID number and deductions, the legal person whose number is
// blank and a partner under a placeholder number; February has one more person.
TEST_F(AssetEntitiesTest, RosterOfTheQueryMonthWithAFlagForTheIdNumber)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        LedgerFixture books(db, id);
        // Role, status and ID number keep the fixture's defaults, which the answers show as an
        // employee with a usable number. The total is 8000.456 + 0 + 12000 = 20000.456, rounded to
        // 20000.46 only at the end.
        books.rosterPerson("2024-03", {.name = "张三", .income = 8000.456});
        // The update has no WHERE clause, so it must run before the other people are added, or
        // they would get the same deductions. They add up to 640 + 160 + 40 + 960.004 = 1800.004,
        // returned as an insurance_total of 1800.0.
        db.execute("UPDATE local_iit_employees SET jbylaobxf = 640, jbylbxf = 160, sybxf = 40, zfgjj = 960.004");
        // Status and role are separate: sfgy returns the status, while the role filter looks at
        // "legal". No income is given, and the answer shows 0.00 instead of leaving the person
        // out.
        books.rosterPerson("2024-03", {.name = "李四", .status = "其他", .role = "legal", .idNumber = " "});
        // The placeholder is not blank, so has_id cannot be a mere test for emptiness. The status
        // is left at its default, which is why sfgy reads 雇员 although the role is partner.
        books.rosterPerson("2024-03", {.name = "王五", .role = "partner", .idNumber = "__pending__2", .income = 12000});
        // Must stay out of the March answers; only the case asked for 2024-02 lists this person,
        // with a total of 5000.
        books.rosterPerson("2024-02", {.name = "赵六", .income = 5000});
    });
    // Arguments are read loosely: has_id may be a boolean or the string "false", and fields may be
    // a single name instead of a list. The keyword "partner" occurs in no name, so it is found
    // through the role. The mark for a missing number follows the listed has_id field, so people
    // with a number carry it too when that field is not requested.
    expectAnsweredCases({
        {R"({"entity": "roster"})",
         "2024年3月花名册 3 人，收入合计约 20000.46 元：\n· 张三 收入 8000.46 元\n· 李四 收入 0.00 元〔缺证件号〕\n· 王五 收入 12000.00 元〔缺证件号〕",
         R"({"entity":"iit_employee","hit_count":3,"agg":"none","sum":20000.46,"rows":[)"
         R"({"xm":"张三","sfgy":"雇员","sre":8000.46,"has_id":true},{"xm":"李四","sfgy":"其他","sre":0.0,"has_id":false},)"
         R"({"xm":"王五","sfgy":"雇员","sre":12000.0,"has_id":false}],"no_data":false})"},
        {R"({"entity": "employee", "filters": {"role": "legal"}})", "2024年3月花名册 1 人，收入合计约 0.00 元：\n· 李四 收入 0.00 元〔缺证件号〕",
         R"({"entity":"iit_employee","hit_count":1,"agg":"none","sum":0.0,"rows":[{"xm":"李四","sfgy":"其他","sre":0.0,"has_id":false}],"no_data":false})"},
        {R"({"entity": "iit_employee", "fields": ["role", "insurance_total"], "filters": {"has_id": true}})",
         "2024年3月花名册 1 人，收入合计约 8000.46 元：\n· null 收入 0 元〔缺证件号〕",
         R"({"entity":"iit_employee","hit_count":1,"agg":"none","sum":8000.46,"rows":[{"role":"employee","insurance_total":1800.0}],"no_data":false})"},
        {R"({"entity": "iit_employee", "fields": ["xm", "has_id"], "filters": {"keyword": "partner", "has_id": "false"}})",
         "2024年3月花名册 1 人，收入合计约 12000.00 元：\n· 王五 收入 0 元〔缺证件号〕",
         R"({"entity":"iit_employee","hit_count":1,"agg":"none","sum":12000.0,"rows":[{"xm":"王五","has_id":false}],"no_data":false})"},
        // The aggregate sums every match but reports the listed rows as its hit count.
        {R"({"entity": "iit_employee", "agg": "sum", "limit": 1, "fields": "xm"})", "2024年3月花名册 3 人，收入合计约 20000.46 元（摘要列 1 人）。",
         R"({"entity":"iit_employee","hit_count":1,"agg":"sum","sum":20000.46,"rows":[{"xm":"张三"}],"no_data":false})"},
        {R"({"entity": "iit_employee", "fields": "xm"})", "2024年2月花名册 1 人，收入合计约 5000.00 元：\n· 赵六 收入 0 元〔缺证件号〕",
         R"({"entity":"iit_employee","hit_count":1,"agg":"none","sum":5000.0,"rows":[{"xm":"赵六"}],"no_data":false})", "2024-02"},
        {R"({"entity": "iit_employee"})", "还没有相关数据。还没有符合条件的花名册人员。",
         R"({"entity":"iit_employee","hit_count":0,"agg":"none","rows":[],"no_data":true})", ""},
        {R"({"entity": "iit_employee", "agg": "count"})", "还没有相关数据。2024年4月还没有符合条件的花名册人员。",
         R"({"entity":"iit_employee","hit_count":0,"agg":"none","rows":[],"no_data":true})", "2024-04"},
    });
}

} // namespace
