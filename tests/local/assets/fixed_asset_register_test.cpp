/*
 * Pins the rules of the fixed asset register: how assets are numbered, which input is refused,
 * what an edit may change once depreciation is booked, and which rows a listing returns. Most
 * tests call the register directly on a temporary database and read back both the asset and the
 * audit log, since a change and its audit row must stand or fall together. States the register
 * would not produce by itself, such as odd numbers, are written with plain SQL. The last test goes
 * through the asynchronous ledger instead.
 */
#include "local/assets/fixed_asset_register.h"
#include "local/db/sql_error.h"
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/temp_ledger.h"

#include "util/user_error.h"

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

class FixedAssetRegisterTest : public TempLedgerTest {
protected:
    // A valid input that the tests then change field by field. Useful years, residual rate and
    // expense subject are left unset, so defaults apply: 3 years and 0.05 for electronics.
    static FixedAssetUpsert laptop(const QString &taxId = QStringLiteral("T1"))
    {
        return FixedAssetUpsert{.taxId = taxId,
                                .categoryId = QStringLiteral("electronics"),
                                .name = QStringLiteral("笔记本电脑"),
                                .originalValue = 6000,
                                .startUseDate = QStringLiteral("2024-03-15")};
    }

    // Returns the text of the UserError the call throws, or an empty string when the call goes
    // through, so one comparison covers both outcomes. Exceptions of another type pass on and fail
    // the test.
    QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const UserError &error) {
            return error.message();
        }
        return {};
    }

    // The upsert picks the number itself, so it is overwritten afterwards to get numbers the
    // register would not give out, such as dz-0012 or DZ-12A. The upsert also leaves an audit row,
    // which a test that counts them must clear first.
    void storeNumber(const QString &assetNo, const QString &taxId = QStringLiteral("T1"))
    {
        const qint64 id = FixedAssets::upsert(*db, laptop(taxId));
        db->execute("UPDATE local_fixed_assets SET asset_no = ? WHERE id = ?", {assetNo, id});
    }

    // Writes just the booked row: no voucher is created, and the asset's accumulated total stays
    // as it was. The amount fits the laptop: 6000 × 0.95 / 36 = 158.33.
    void bookDepreciation(qint64 assetId, const QString &period = QStringLiteral("2024-04"))
    {
        db->insert("local_asset_depreciations", {{"tax_id", "T1"},
                                                 {"asset_id", assetId},
                                                 {"period", period},
                                                 {"amount", 158.33},
                                                 {"voucher_id", 1},
                                                 {"created_at", "2024-04-30T10:00:00.000"}});
    }

    // A table name cannot be bound as a parameter, so it is joined into the SQL; pass literals
    // only.
    qint64 count(const char *table) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

    // Oldest first, so back() is the row of the latest change.
    SqlRows auditRows() { return db->query("SELECT * FROM local_audit_logs ORDER BY id"); }

    // Keeps the order in which the register lists the assets, so comparing the result checks the
    // sorting too.
    QStringList numbers(const FixedAssetQuery &query)
    {
        QStringList result;
        for (const LocalFixedAsset &asset : FixedAssets::list(*db, query))
            result << asset.assetNo;
        return result;
    }
};

TEST_F(FixedAssetRegisterTest, NextNumberIsOneAboveTheLargestOfThePrefix)
{
    struct Case {
        QStringList stored; // of company T1 unless prefixed "T2:"
        QString prefix;
        QString expected;
    };
    // A number counts only if it is the prefix, a dash and nothing but digits, in capitals or
    // small letters: DZ-12A, DZX-0050 and DZ0040 are passed over, and so is the other company's
    // DZ-0090. Four digits are a minimum width, so 9999 is followed by 10000. In the D_ case an
    // unescaped LIKE would also take in DZ-0005 and give D_-0006.
    const std::vector<Case> cases = {
        {{}, "DZ", "DZ-0001"},
        {{"DZ-0009", "dz-0012", "DZ-12A"}, "DZ", "DZ-0013"},
        {{"DZ-0009", "dz-0012"}, " dz ", "DZ-0013"},
        {{"QT-0007", "DZX-0050", "DZ0040", "T2:DZ-0090"}, "DZ", "DZ-0001"},
        {{"DZ-9999"}, "DZ", "DZ-10000"},
        {{"DZ-99999999999999999999"}, "DZ", "DZ-0001"}, // digits that do not parse count 0
        // The prefix is matched literally, wildcards and all.
        {{"DZ-0005", "D_-0002"}, "D_", "D_-0003"},
        {{"AB-0005", "A%-0001"}, "A%", "A%-0002"},
    };
    for (const Case &c : cases) {
        // Each case needs an empty table, as rows of an earlier one could raise the largest
        // number.
        db->exec("DELETE FROM local_fixed_assets");
        for (const QString &number : c.stored) {
            if (number.startsWith("T2:"))
                storeNumber(number.mid(3), "T2");
            else
                storeNumber(number);
        }
        EXPECT_EQ(FixedAssets::nextAssetNo(*db, "T1", c.prefix), c.expected) << c.stored.join(',').toStdString();
    }
}

TEST_F(FixedAssetRegisterTest, AddingWritesTheRowAndItsAuditRowTogether)
{
    // With 9 and 12 stored, the asset added below must become DZ-0013.
    storeNumber("DZ-0009");
    storeNumber("dz-0012");
    // The two upserts above wrote audit rows of their own; with them the count of one below would
    // not hold.
    db->exec("DELETE FROM local_audit_logs");

    FixedAssetUpsert input = laptop();
    // Blanks around the name, remark, date and subject id must be trimmed before storing; the
    // checks below compare the bare values.
    input.name = "  笔记本电脑 ";
    input.remark = " 财务部 ";
    input.startUseDate = " 2024-03-15 ";
    input.expenseClassId = " 5601 ";
    input.expenseClassName = "销售费用";
    const qint64 id = FixedAssets::upsert(*db, input);

    const std::optional<LocalFixedAsset> asset = FixedAssets::get(*db, id);
    // An ASSERT, as the optional is read right after this and must not be empty.
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->assetNo, "DZ-0013");
    EXPECT_EQ(asset->name, "笔记本电脑");
    EXPECT_EQ(asset->categoryLabel, "电子设备");
    EXPECT_EQ(asset->usefulYears, 3); // the category's default
    EXPECT_DOUBLE_EQ(asset->residualRate, 0.05);
    EXPECT_EQ(asset->startUseDate, "2024-03-15");
    EXPECT_EQ(asset->expenseClassId, "5601");
    EXPECT_EQ(asset->expenseClassName, "销售费用");
    EXPECT_EQ(asset->status, "active");
    EXPECT_EQ(asset->remark, "财务部");
    const SqlRow row = *db->queryOne("SELECT * FROM local_fixed_assets WHERE id = ?", {id});
    // The asset subject comes from the category: 1601001 for electronics, 1601004 for the
    // furniture in the editing test.
    EXPECT_EQ(row.text("asset_class_id"), "1601001");
    EXPECT_EQ(row.text("accum_class_id"), "1602");
    EXPECT_EQ(row.text("accum_class_name"), "累计折旧");

    const SqlRows logs = auditRows();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].text("action"), "asset_create");
    EXPECT_EQ(logs[0].text("operator_name"), "");
    EXPECT_EQ(logs[0].text("summary"), "新增资产 DZ-0013 笔记本电脑（电子设备，3 年）");
    EXPECT_EQ(logs[0].text("target_id"), QString::number(id));
    EXPECT_EQ(logs[0].text("target_type"), "fixed_asset");
    EXPECT_EQ(logs[0].text("tax_id"), "T1");
    // Depreciation starts in the month after first use, so 2024-03-15 gives 2024-04. The JSON is
    // compared as text, so the order of its keys and the form 6000.0 matter.
    EXPECT_EQ(logs[0].text("detail_json"),
              R"({"asset_no":"DZ-0013","original_value":6000.0,"residual_rate":0.05,"useful_years":3,)"
              R"("start_use_date":"2024-03-15","first_depreciation_period":"2024-04"})");

    // A category outside the table is stored as "other", with its prefix and default years.
    input = laptop();
    input.categoryId = "spaceship";
    const LocalFixedAsset other = *FixedAssets::get(*db, FixedAssets::upsert(*db, input));
    EXPECT_EQ(other.categoryId, "other");
    EXPECT_EQ(other.categoryLabel, "其他");
    // Each prefix has its own count, so the DZ-0013 stored above has no effect here.
    EXPECT_EQ(other.assetNo, "QT-0001");
    EXPECT_EQ(other.usefulYears, 5);
    // No expense subject was given this time, so the default applies in place of the 5601 used
    // above.
    EXPECT_EQ(other.expenseClassId, "5602");
}

TEST_F(FixedAssetRegisterTest, InvalidInputIsRefusedInOrderAndWritesNothing)
{
    // NaN compares false with every number, so a plain test for <= 0 would let it through. Value
    // and rate must both refuse it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::function<void(FixedAssetUpsert &)> change;
        QString message; // empty: accepted
    };
    // Cases with two faults fix the order of the checks, as only the first fault is reported:
    // name, value, years, start date, rate. A rate may be 0 but not 1. The date needs ten
    // characters once trimmed, so " 2024-05 " with its seven is refused while "not a date" passes.
    const std::vector<Case> cases = {
        {[](FixedAssetUpsert &a) { a.name = "  "; a.originalValue = 0; }, "请填写资产名称"},
        {[](FixedAssetUpsert &a) { a.originalValue = 0; a.usefulYears = 0; }, "原值必须大于 0"},
        {[](FixedAssetUpsert &a) { a.originalValue = -5; }, "原值必须大于 0"},
        {[nan](FixedAssetUpsert &a) { a.originalValue = nan; }, "原值必须大于 0"},
        {[](FixedAssetUpsert &a) { a.originalValue = std::numeric_limits<double>::infinity(); }, "原值必须大于 0"},
        {[](FixedAssetUpsert &a) { a.usefulYears = 0; a.startUseDate = "2024"; }, "折旧年限必须大于 0"},
        {[](FixedAssetUpsert &a) { a.startUseDate = " 2024-05 "; a.residualRate = 2; }, "请填写开始使用日期（YYYY-MM-DD）"},
        {[](FixedAssetUpsert &a) { a.residualRate = 1; }, "残值率应在 0～1 之间"},
        {[](FixedAssetUpsert &a) { a.residualRate = -0.01; }, "残值率应在 0～1 之间"},
        {[nan](FixedAssetUpsert &a) { a.residualRate = nan; }, "残值率应在 0～1 之间"},
        {[](FixedAssetUpsert &a) { a.residualRate = 0; }, ""},
        {[](FixedAssetUpsert &a) { a.startUseDate = "not a date"; }, ""}, // only the length is checked
        {[](FixedAssetUpsert &a) { a.usefulYears = 1; a.originalValue = 0.01; }, ""},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_fixed_assets; DELETE FROM local_audit_logs");
        FixedAssetUpsert input = laptop();
        c.change(input);
        EXPECT_EQ(messageOf([&] { FixedAssets::upsert(*db, input); }), c.message);
        // An accepted input writes one asset and one audit row, a refused one writes neither.
        const qint64 written = c.message.isEmpty() ? 1 : 0;
        EXPECT_EQ(count("local_fixed_assets"), written) << c.message.toStdString();
        EXPECT_EQ(count("local_audit_logs"), written) << c.message.toStdString();
    }
}

TEST_F(FixedAssetRegisterTest, BookedDepreciationLocksTheFiguresButNotNameAndRemark)
{
    struct Case {
        const char *what;
        std::function<void(FixedAssetUpsert &)> change;
        bool allowed;
    };
    // Value and rate are compared with a small tolerance: a value off by 0.004 passes, one off by
    // 0.01 does not. The category case sets the years to 3 because furniture would bring its
    // default of 5, and then the change of years could be what is refused.
    const std::vector<Case> cases = {
        {"name and remark", [](FixedAssetUpsert &a) { a.name = "旧电脑"; a.remark = "备用"; }, true},
        {"value by 0.004", [](FixedAssetUpsert &a) { a.originalValue = 6000.004; }, true},
        {"value by 0.01", [](FixedAssetUpsert &a) { a.originalValue = 6000.01; }, false},
        {"category", [](FixedAssetUpsert &a) { a.categoryId = "furniture"; a.usefulYears = 3; }, false},
        {"years", [](FixedAssetUpsert &a) { a.usefulYears = 4; }, false},
        {"start date", [](FixedAssetUpsert &a) { a.startUseDate = "2024-03-16"; }, false},
        {"start date blanks only", [](FixedAssetUpsert &a) { a.startUseDate = " 2024-03-15 "; }, true},
        {"rate by 0.00005", [](FixedAssetUpsert &a) { a.residualRate = 0.05005; }, true},
        {"rate by 0.001", [](FixedAssetUpsert &a) { a.residualRate = 0.051; }, false},
    };
    const QString locked = "该资产已计提折旧，不可修改类目/原值/年限/开始使用日期/残值率；可修改名称与备注";
    // The round without a booking shows that the lock comes from the booked row alone, as every
    // edit in the table then goes through.
    for (const bool booked : {false, true}) {
        for (const Case &c : cases) {
            db->exec("DELETE FROM local_fixed_assets; DELETE FROM local_asset_depreciations; DELETE FROM local_audit_logs");
            const qint64 id = FixedAssets::upsert(*db, laptop());
            if (booked)
                bookDepreciation(id);
            const LocalFixedAsset before = *FixedAssets::get(*db, id);
            FixedAssetUpsert edit = laptop();
            // A set id turns the upsert into an edit of that asset.
            edit.id = id;
            c.change(edit);
            const bool refused = booked && !c.allowed;
            // The inner check is reached only if the edit is accepted, and then the same id must
            // come back. On a refusal the exception leaves before the comparison.
            EXPECT_EQ(messageOf([&] { EXPECT_EQ(FixedAssets::upsert(*db, edit), id); }), refused ? locked : QString())
                << c.what << " booked " << booked;
            const LocalFixedAsset after = *FixedAssets::get(*db, id);
            if (refused) {
                // Compares the whole asset, so a refusal that came after part of the write would
                // show.
                EXPECT_EQ(after, before) << c.what;
                EXPECT_EQ(count("local_audit_logs"), 1) << c.what;
            } else {
                // A tolerated difference is still saved: 6000.004 replaces 6000, even with
                // depreciation booked. The audit log then holds the create row and the update row.
                EXPECT_DOUBLE_EQ(after.originalValue, edit.originalValue) << c.what;
                EXPECT_EQ(after.name, edit.name.trimmed()) << c.what;
                EXPECT_EQ(count("local_audit_logs"), 2) << c.what;
            }
        }
    }
}

TEST_F(FixedAssetRegisterTest, EditingKeepsNumberAndStateAndPutsTheCategorySubjectBack)
{
    FixedAssetUpsert input = laptop();
    input.expenseClassId = "5601";
    input.expenseClassName = "销售费用";
    const qint64 id = FixedAssets::upsert(*db, input);
    // Sets a total of 300 without any booked row. The change of category below still goes through,
    // so the lock goes by the booked rows and not by this figure.
    db->execute("UPDATE local_fixed_assets SET accumulated_depreciation = 300, status = 'fully_depreciated',"
                " created_at = 'then' WHERE id = ?",
                {id});

    FixedAssetUpsert edit = laptop("T1");
    edit.id = id;
    edit.categoryId = "furniture";
    edit.name = "办公桌";
    edit.expenseClassId = "5601"; // applies to a new asset only
    FixedAssets::upsert(*db, edit);
    const SqlRow row = *db->queryOne("SELECT * FROM local_fixed_assets WHERE id = ?", {id});
    // The DZ prefix stays although furniture numbers start with BG: a number once given does not
    // follow the category.
    EXPECT_EQ(row.text("asset_no"), "DZ-0001");
    EXPECT_EQ(row.text("category_label"), "办公家具");
    // The edit gives no years, so the default of the new category replaces the 3 of electronics.
    EXPECT_EQ(row.integer("useful_years"), 5);
    EXPECT_EQ(row.text("asset_class_id"), "1601004");
    // Both the 5601 chosen at creation and the one sent with the edit give way to the default
    // subject.
    EXPECT_EQ(row.text("expense_class_id"), "5602");
    EXPECT_EQ(row.text("expense_class_name"), "管理费用");
    EXPECT_EQ(row.real("accumulated_depreciation"), 300);
    EXPECT_EQ(row.text("status"), "fully_depreciated");
    EXPECT_EQ(row.text("created_at"), "then");
    const SqlRow log = auditRows().back();
    EXPECT_EQ(log.text("action"), "asset_update");
    EXPECT_EQ(log.text("summary"), "更新资产 DZ-0001 办公桌");
    EXPECT_EQ(log.text("detail_json"), "");

    // A missing asset and one of another company get different messages. Neither attempt is
    // logged, so the create and the one good edit leave two audit rows.
    edit.id = id + 100;
    EXPECT_EQ(messageOf([&] { FixedAssets::upsert(*db, edit); }), "资产不存在");
    edit.id = id;
    edit.taxId = "T2";
    EXPECT_EQ(messageOf([&] { FixedAssets::upsert(*db, edit); }), "企业不匹配");
    EXPECT_EQ(auditRows().size(), 2u);
}

TEST_F(FixedAssetRegisterTest, DeletingAndDisposing)
{
    const qint64 booked = FixedAssets::upsert(*db, laptop());
    const qint64 fresh = FixedAssets::upsert(*db, laptop());
    bookDepreciation(booked);

    FixedAssets::remove(*db, fresh + 50); // no such asset: nothing happens
    EXPECT_EQ(messageOf([&] { FixedAssets::remove(*db, booked); }), "已计提过折旧的资产不可删除，请改为停用/处置");
    // Still just the two create rows: neither the unknown id nor the refused removal was logged.
    EXPECT_EQ(auditRows().size(), 2u);

    FixedAssets::remove(*db, fresh);
    // The row is really deleted, not marked, so the audit summary must carry the number and name
    // itself.
    EXPECT_FALSE(FixedAssets::get(*db, fresh));
    SqlRow log = auditRows().back();
    EXPECT_EQ(log.text("action"), "asset_delete");
    EXPECT_EQ(log.text("summary"), "删除资产 DZ-0002 笔记本电脑");
    EXPECT_EQ(log.text("target_id"), QString::number(fresh));
    // The largest number comes back once its asset is gone.
    EXPECT_EQ(FixedAssets::nextAssetNo(*db, "T1", "DZ"), "DZ-0002");

    // Unlike remove, which passes over an unknown id in silence, setStatus refuses it.
    EXPECT_EQ(messageOf([&] { FixedAssets::setStatus(*db, fresh, "disposed"); }), "资产不存在");
    // Disposal is open to an asset with booked depreciation; the refusal above points the user to
    // it.
    FixedAssets::setStatus(*db, booked, "disposed");
    const LocalFixedAsset disposed = *FixedAssets::get(*db, booked);
    EXPECT_EQ(disposed.status, "disposed");
    log = auditRows().back();
    EXPECT_EQ(log.text("action"), "asset_status");
    EXPECT_EQ(log.text("summary"), "资产 DZ-0001 状态 → disposed");
    EXPECT_EQ(log.text("tax_id"), "T1");
}

TEST_F(FixedAssetRegisterTest, ListingFiltersByDisposalKeywordAndStartMonth)
{
    // The status is set by SQL after the upsert, because a new asset starts out active. Numbers
    // run per category prefix in the order of the calls below.
    const auto add = [&](const char *category, const char *name, const char *start, const char *status) {
        FixedAssetUpsert input = laptop();
        input.categoryId = category;
        input.name = name;
        input.startUseDate = start;
        const qint64 id = FixedAssets::upsert(*db, input);
        db->execute("UPDATE local_fixed_assets SET status = ? WHERE id = ?", {status, id});
    };
    add("vehicle", "货车", "2024-06-30", "active");          // YS-0001
    add("electronics", "打印机", "2024-01-01", "disposed");  // DZ-0001
    add("furniture", "会议桌", "2023-12-31", "fully_depreciated"); // BG-0001
    add("electronics", "服务器", "2024-07-01", "active");     // DZ-0002
    // Stored in small letters to show that sorting ignores case: by character code dz-0003 would
    // come after YS-0001.
    storeNumber("dz-0003");
    db->execute("UPDATE local_fixed_assets SET start_use_date = '2025-01-01' WHERE asset_no = 'dz-0003'");
    // Belongs to another company and may not appear in any of the lists.
    FixedAssets::upsert(*db, laptop("T2"));

    struct Case {
        FixedAssetQuery query;
        QStringList expected;
    };
    // The keyword looks at name, number and category label; 电子 is in none of the names and matches
    // by label. Months include both ends, so 2024-01-01 and 2024-06-30 both fall in 2024-01 to
    // 2024-06. Bounds given the wrong way round are swapped, and a blank one leaves its end open.
    // Disposed assets are listed unless excluded, and fully depreciated ones stay in either way.
    const std::vector<Case> cases = {
        {{.taxId = "T1"}, {"BG-0001", "DZ-0001", "DZ-0002", "dz-0003", "YS-0001"}},
        {{.taxId = "T1", .includeDisposed = false}, {"BG-0001", "DZ-0002", "dz-0003", "YS-0001"}},
        {{.taxId = "T1", .keyword = " 电子 "}, {"DZ-0001", "DZ-0002", "dz-0003"}},
        {{.taxId = "T1", .keyword = "货"}, {"YS-0001"}},
        {{.taxId = "T1", .keyword = "bg-"}, {"BG-0001"}},
        {{.taxId = "T1", .periodFrom = "2024-01", .periodTo = "2024-06"}, {"DZ-0001", "YS-0001"}},
        {{.taxId = "T1", .periodFrom = " 2024-06 ", .periodTo = "2024-01"}, {"DZ-0001", "YS-0001"}},
        {{.taxId = "T1", .periodFrom = "2024-07", .periodTo = " "}, {"DZ-0002", "dz-0003"}},
        {{.taxId = "T1", .periodTo = "2023-12"}, {"BG-0001"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbers(c.query), c.expected) << c.query.keyword.toStdString();
}

TEST_F(FixedAssetRegisterTest, AFailedAuditRowTakesTheChangeBackWithIt)
{
    const qint64 id = FixedAssets::upsert(*db, laptop());
    // In SQLite, ABORT undoes just the failing statement. An asset change made before it is taken
    // back only if both share one transaction that is then rolled back, and that is what this test
    // checks.
    db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON local_audit_logs BEGIN SELECT RAISE(ABORT, 'audit full'); END");
    EXPECT_THROW(FixedAssets::upsert(*db, laptop()), SqlError);
    FixedAssetUpsert edit = laptop();
    edit.id = id;
    edit.name = "改名";
    EXPECT_THROW(FixedAssets::upsert(*db, edit), SqlError);
    EXPECT_THROW(FixedAssets::setStatus(*db, id, "disposed"), SqlError);
    EXPECT_THROW(FixedAssets::remove(*db, id), SqlError);

    // One row shows two things: the second laptop was not kept, and the first was not deleted.
    EXPECT_EQ(count("local_fixed_assets"), 1);
    const LocalFixedAsset asset = *FixedAssets::get(*db, id);
    EXPECT_EQ(asset.name, "笔记本电脑");
    EXPECT_EQ(asset.status, "active");
}

TEST(LocalLedgerAssets, TheRegisterRunsOnTheOpenBooks)
{
    // Declared before the ledger, so the directory is removed only after the ledger is destroyed.
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // Before an owner is bound the call fails with a state error instead of returning an empty
    // list.
    EXPECT_THROW(await(ledger.listFixedAssets({.taxId = "T1"})), LedgerStateError);
    await(ledger.bindOwner(3));
    const qint64 id = await(ledger.upsertFixedAsset({.taxId = "T1",
                                                     .categoryId = "machine",
                                                     .name = "车床",
                                                     .originalValue = 12000,
                                                     .startUseDate = "2024-01-10"}));
    EXPECT_EQ(await(ledger.getFixedAsset(id))->assetNo, "JQ-0001");
    await(ledger.setFixedAssetStatus(id, "disposed"));
    EXPECT_TRUE(await(ledger.listFixedAssets({.taxId = "T1", .includeDisposed = false})).empty());
    // No depreciation was booked for it, so a disposed asset can still be deleted.
    await(ledger.deleteFixedAsset(id));
    EXPECT_TRUE(await(ledger.listFixedAssets({.taxId = "T1"})).empty());
}
