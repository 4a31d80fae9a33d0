/*
 * Checks the records that make up declaration data: report lines, partners and report files.
 * Partners and files are read from local rows, while partners and report payloads are also written
 * as server JSON. Reading keeps values close to what the row holds; trimming and the position
 * default for blank text are applied on writing.
 */
#include "models/declare_partner_item.h"
#include "models/declare_report_file.h"
#include "models/declare_reports_payload.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(DeclareReportsPayload, EmptyOnlyWhenAllThreeListsAre)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro argument.
    // Granularity and anchor alone do not make a payload non-empty.
    EXPECT_TRUE((DeclareReportsPayload{.granularity = "month", .anchor = "2024-03"}.isEmpty()));
    EXPECT_FALSE((DeclareReportsPayload{.balance = {{"asset", "货币资金", 1, 10, 5}}}.isEmpty()));
    EXPECT_FALSE((DeclareReportsPayload{.cashFlow = {{"期末现金", 22, 1, 1}}}.isEmpty()));
}

TEST(DeclareReportsPayload, ServerForm)
{
    // The leading spaces of the balance line must survive into the JSON, and the empty cash flow
    // is still sent as an empty list rather than left out.
    const DeclareReportsPayload payload{
        .granularity = "quarter",
        .anchor = "2024-06",
        .income = {{"一、营业收入", 1, 1500.25, 3000.5}},
        .cashFlow = {},
        .balance = {{"liability", "    短期借款", 31, 100, 0}},
    };
    EXPECT_EQ(payload.toJson(), jsonObject(R"({"granularity": "quarter", "anchor": "2024-06",
        "income": [{"name": "一、营业收入", "row_no": 1, "period_amount": 1500.25, "ytd_amount": 3000.5}],
        "cash_flow": [],
        "balance": [{"side": "liability", "name": "    短期借款", "row_no": 31, "ending": 100, "opening": 0}]})"));
}

TEST(DeclarePartnerItem, PositionDefaultsDifferBetweenRowAndServerForm)
{
    // A NULL salary reads as 0. An empty position stays empty in the record, so the default
    // appears only in toJson; a NULL position, checked below, gets it already on reading.
    const DeclarePartnerItem fromEmptyColumn = DeclarePartnerItem::fromLocalRow(
        {{"name", "王五"}, {"sfz", QVariant()}, {"salary", QVariant()}, {"position", ""}});
    EXPECT_EQ(fromEmptyColumn.position, "") << "an empty column stays empty";
    EXPECT_DOUBLE_EQ(fromEmptyColumn.salary, 0);
    EXPECT_EQ(fromEmptyColumn.sfz, "");
    EXPECT_EQ(fromEmptyColumn.toJson().value("position"), QJsonValue("合伙人"));

    EXPECT_EQ(DeclarePartnerItem::fromLocalRow({{"position", QVariant()}}).position, "合伙人");
    EXPECT_DOUBLE_EQ(DeclarePartnerItem::fromLocalRow({{"salary", 3500.5}}).salary, 3500.5);
    // Salary must be numeric in the row: digits held as text throw instead of being converted.
    EXPECT_THROW(DeclarePartnerItem::fromLocalRow({{"salary", "3500"}}), JsonFormatError);

    // Every text is padded to show that toJson trims it; the blank position trims to nothing and
    // so becomes the default.
    const DeclarePartnerItem partner{" 王五 ", " 3301 ", " 138 ", " a@b.cn ", " 2020-01-01 ", 100, "  "};
    EXPECT_EQ(partner.toJson(), jsonObject(R"({"name": "王五", "sfz": "3301", "phone": "138", "email": "a@b.cn",
        "join_date": "2020-01-01", "salary": 100, "position": "合伙人"})"));
}

TEST(DeclareReportFile, ReadsALocalRow)
{
    // The row carries a tax_id, but the expected record has no place for it. The NULL updated_at
    // becomes an empty string.
    const DeclareReportFile file = DeclareReportFile::fromLocalRow({
        {"tax_id", "T1"}, {"period", "2024-03"}, {"report_type", "profit"}, {"file_path", "/a/利润表.pdf"},
        {"file_name", "利润表.pdf"}, {"updated_at", QVariant()},
    });
    EXPECT_EQ(file, (DeclareReportFile{"2024-03", "profit", "/a/利润表.pdf", "利润表.pdf", ""}));
}
