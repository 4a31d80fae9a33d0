/*
 * Covers normalising typed hire dates and converting employee rows between the local database, the
 * server JSON and the payroll check. Reading applies defaults to missing or null values and keeps
 * an empty text as it is; writing for the server goes further and replaces blank text too. Hire
 * dates are normalised in both directions.
 */
#include "models/iit_employee_row.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(NormalizeHireDate, ManyTypedFormsBecomeIsoDates)
{
    // With the year last, the first part is the month, unless it is above 12: 5-6-2024 is 6 May,
    // but 13-6-2024 is 13 June. Two-digit years up to at least 69 fall in the 2000s and 75 falls
    // in the 1900s. Eight plain digits are cut into parts without a calendar check, so 20241399
    // gives 2024-13-99, while a separated date that doesn't exist, such as 2023-2-30, returns as
    // typed apart from outer spaces.
    const std::vector<std::pair<QString, QString>> cases = {
        {"2024年5月6日", "2024-05-06"},
        {"2024/5/6", "2024-05-06"},
        {"2024.05.06", "2024-05-06"},
        {"  20240506 ", "2024-05-06"},
        {"2024 - 5 - 6", "2024-05-06"},
        {"5-6-2024", "2024-05-06"},
        {"13-6-2024", "2024-06-13"},
        {"24-5-6", "2024-05-06"},
        {"5-6-24", "2024-05-06"},
        {"5-6-75", "1975-05-06"},
        {"5/6/69", "2069-05-06"},
        {"2024-02-29", "2024-02-29"},
        {"-2024-5-6-", "2024-05-06"},
        {"20241399", "2024-13-99"},
        {"2023-2-30", "2023-2-30"},
        {"2101-01-01", "2101-01-01"},
        {"1899-12-31", "1899-12-31"},
        {" 123-4-5 ", "123-4-5"},
        {"2024-5", "2024-5"},
        {"2024--5", "2024--5"},
        {" 入职日期 ", "入职日期"},
        {"   ", ""},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(normalizeHireDate(input), expected) << input.toStdString();
}

TEST(IitEmployeeRow, PayrollPersonsAreToldFromHeaderAndTotalLines)
{
    struct Case {
        IitEmployeeRow row;
        bool usable;
        const char *why;
    };
    // The name is judged first: a total line is refused in spite of a document number, and header
    // words are refused in spite of income. A remaining name needs either a real document number
    // or an amount above 0; a number starting with the pending mark counts as none.
    const std::vector<Case> cases = {
        {{.xm = "合计", .zzhm = "330102199001011234"}, false, "a total line"},
        {{.xm = " 社保 ", .sre = 100}, false, "a header word"},
        {{.xm = "基本工资", .sre = 100}, false, "a name containing 工资"},
        {{.xm = "王代扣", .sre = 100}, false, "a name containing 代扣"},
        {{.xm = "李四"}, false, "no document and no amounts"},
        {{.xm = "李四", .sre = 5000}, true, "income above 0"},
        {{.xm = "李四", .zfgjj = 1}, true, "a deduction above 0"},
        {{.xm = "李四", .zzhm = "__pending__3"}, false, "a placeholder document"},
        {{.xm = "李四", .zzhm = "330102199001011234"}, true, "a real document"},
        {{.xm = "  ", .sre = 100}, false, "no name"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.row.isUsablePayrollPerson(), c.usable) << c.why;
}

TEST(IitEmployeeRow, ServerFormFillsBlankDefaults)
{
    // Blank means empty or spaces alone: zzlx and role hold a space, sfgy and source are empty,
    // and all four come out as their defaults.
    const IitEmployeeRow row{.id = 9, .taxId = "T1", .period = "2024-03", .xm = " 张三 ", .zzlx = " ",
                             .zzhm = " 3301 ", .lxdh = "138", .rzsgrq = "2020/1/2", .sfgy = "", .sre = 8000.5,
                             .jbylaobxf = 1, .jbylbxf = 2, .sybxf = 3, .zfgjj = 4, .source = "", .role = " "};
    const QJsonObject json = row.toServerJson();
    // Comparing whole objects also proves that id, tax id and period are not sent.
    EXPECT_EQ(json, jsonObject(R"({"role": "employee", "xm": "张三", "zzlx": "居民身份证", "zzhm": "3301",
        "lxdh": "138", "rzsgrq": "2020-01-02", "sfgy": "雇员", "sre": 8000.5, "jbylaobxf": 1, "jbylbxf": 2,
        "sybxf": 3, "zfgjj": 4, "source": "manual"})"));
}

TEST(IitEmployeeRow, ReadersApplyDefaultsOnlyToMissingValues)
{
    // An explicit null is treated like a missing key, so zzlx gets its default here.
    const IitEmployeeRow missing = IitEmployeeRow::fromServerJson(jsonObject(R"({"xm": "张三", "zzlx": null})"));
    EXPECT_FALSE(missing.id.has_value());
    EXPECT_EQ(missing.zzlx, "居民身份证");
    EXPECT_EQ(missing.sfgy, "雇员");
    EXPECT_EQ(missing.source, "manual");
    EXPECT_EQ(missing.role, "employee");

    // Empty text was sent on purpose as far as the reader can tell, so it is not replaced by a
    // default; toServerJson does that later. The id 3.7 is truncated to 3.
    const IitEmployeeRow empty = IitEmployeeRow::fromServerJson(
        jsonObject(R"({"id": 3.7, "zzlx": "", "sfgy": "", "source": "", "role": "", "rzsgrq": "2020年1月2日",
                       "sre": 100})"));
    EXPECT_EQ(empty.id, 3);
    EXPECT_EQ(empty.zzlx, "");
    EXPECT_EQ(empty.role, "");
    EXPECT_EQ(empty.rzsgrq, "2020-01-02");
    EXPECT_DOUBLE_EQ(empty.sre, 100);

    // A database NULL arrives as an invalid QVariant and gets the same default as a JSON null.
    const IitEmployeeRow local = IitEmployeeRow::fromLocalRow({
        {"id", qlonglong(5)}, {"tax_id", "T1"}, {"period", "2024-03"}, {"xm", "李四"}, {"zzlx", QVariant()},
        {"sre", 1200.5}, {"jbylaobxf", qlonglong(0)}, {"role", "legal"},
    });
    EXPECT_EQ(local.id, 5);
    EXPECT_EQ(local.taxId, "T1");
    EXPECT_EQ(local.zzlx, "居民身份证");
    EXPECT_DOUBLE_EQ(local.sre, 1200.5);
    EXPECT_EQ(local.role, "legal");

    // Numbers are strict: numeric text and booleans throw instead of turning into 0, which would
    // silently lose pay or a deduction.
    for (const char *json : {R"({"sre": "100"})", R"({"id": "5"})", R"({"zfgjj": true})"})
        EXPECT_THROW(IitEmployeeRow::fromServerJson(jsonObject(json)), JsonFormatError) << json;
    EXPECT_THROW(IitEmployeeRow::fromLocalRow({{"sre", "一百"}}), JsonFormatError);
}
