/*
 * Reads server posting tasks, with their entries, open items, bank flows and asset hints, and
 * checks which inputs are forgiven and which fail. Integers such as ids, statuses and directions
 * are strict, and one wrong value anywhere in the nested lists makes the read of the whole task
 * throw. Flags and hint amounts accept several forms. The document kind is settled while reading
 * and then drives the label and the bank flow check. Bank flow hints must also survive being
 * stored as JSON text and read back.
 */
#include "models/posting_task.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Takes the literal as it is, so a JsonFormatError from the reader passes through to the calling
// test.
PostingTaskDetail detail(const char *json)
{
    return PostingTaskDetail::fromJson(jsonObject(json));
}

} // namespace

TEST(PostingTaskDetail, ReadsATaskWithItsLists)
{
    // Mixes the accepted forms in one task: a number among the entries, amounts as numbers and as
    // text, padded names, and a document kind at both levels.
    const PostingTaskDetail task = detail(R"({
        "id": 42, "posting_id": "P-42", "tax_id": "T1", "status": 2, "balanced": true, "error_msg": null,
        "entries": [7, {"class_id": "1002", "class_name": "银行存款", "class_side": 0, "amount": 1500.5,
                        "resume": "收款", "date_record": "2024-03-05", "voucher_group": "G1"},
                    {"class_id": "6001", "class_side": 1, "amount": "1,500.50", "voucher_group": "G1"}],
        "understand": {"summary": "三月工资", "biz_type": "工资", "doc_type": "bank_flow"},
        "doc_type": "salary",
        "open_items": [{"item_type": "salary", "class_id": "2211", "amount": "8000", "period": "2024-03",
                        "expect_pay_period": "2024-04"}],
        "bank_flows": [{"group": "BF1", "amount": 10, "direction": 1}],
        "fixed_assets": [{"name": " 电脑 ", "category_id": " office ", "original_value": 5000, "useful_years": 3}]})");
    EXPECT_EQ(task.id, 42);
    EXPECT_EQ(task.postingId, "P-42");
    EXPECT_EQ(task.status, 2);
    EXPECT_TRUE(task.balanced);
    EXPECT_EQ(task.errorMsg, "");
    ASSERT_EQ(task.entries.size(), 2u) << "the number element is skipped";
    // Entry amounts are held as text, so a number is turned into its text form.
    EXPECT_EQ(task.entries[0].amount, "1500.5");
    EXPECT_EQ(task.entries[1].amount, "1,500.50") << "text kept as sent";
    EXPECT_EQ(task.entries[1].classSide, 1);
    EXPECT_EQ(task.summary, "三月工资");
    EXPECT_EQ(task.bizType, "工资");
    EXPECT_EQ(task.docType, "salary") << "the top-level kind wins";
    ASSERT_EQ(task.openItems.size(), 1u);
    // The amount of an open item is a real, unlike that of an entry, so the text "8000" is
    // converted.
    EXPECT_DOUBLE_EQ(task.openItems[0].amount, 8000);
    ASSERT_EQ(task.fixedAssets.size(), 1u);
    // Both the name and the category id of an asset hint lose their outer spaces.
    EXPECT_EQ(task.fixedAssets[0].name, "电脑");
    EXPECT_EQ(task.fixedAssets[0].categoryId, "office");
    EXPECT_EQ(task.fixedAssets[0].usefulYears, 3);
    ASSERT_EQ(task.bankFlows.size(), 1u);
    EXPECT_EQ(task.bankFlows[0].direction, 1);
}

TEST(PostingTaskDetail, FlagsOfSeveralForms)
{
    // The first part is raw JSON, so R"("1")" stands for the text and "1" for the number. Both
    // count as true, but the text "true" doesn't, and neither does 2.
    const std::vector<std::pair<const char *, bool>> balanced = {
        {"true", true}, {"1", true}, {R"("1")", true}, {"1.0", true},
        {"2", false}, {R"("true")", false}, {"false", false}, {"null", false},
    };
    for (const auto &[value, expected] : balanced) {
        const std::string json = std::string(R"({"balanced": )") + value + "}";
        EXPECT_EQ(detail(json.c_str()).balanced, expected) << value;
    }
    const std::vector<std::pair<const char *, bool>> skip = {
        {"true", true}, {"1", true}, {R"("1")", true}, {R"("true")", false}, {"0", false}, {"false", false},
    };
    for (const auto &[value, expected] : skip) {
        // The same value is spliced into both keys, which holds skip_posting and need_accrue to
        // one shared rule.
        const std::string json = std::string(R"({"skip_posting": )") + value + R"(, "need_accrue": )" + value + "}";
        const BankFlowTxHint hint = BankFlowTxHint::fromJson(jsonObject(json.c_str()));
        EXPECT_EQ(hint.skipPosting, expected) << value;
        EXPECT_EQ(hint.needAccrue, expected) << value;
    }
}

TEST(PostingTaskDetail, WrongKindsFailTheWholeRead)
{
    // Two kinds of failure are mixed here: a list replaced by an object, and a number sent as text
    // at the top or inside a list. An element that isn't an object is merely skipped, but an
    // object with a bad field is not.
    for (const char *json : {
             R"({"status": "2"})",
             R"({"id": "42"})",
             R"({"entries": {"class_id": "1"}})",
             R"({"entries": [{"class_side": "1"}]})",
             R"({"bank_flows": [{"direction": "1"}]})",
             R"({"fixed_assets": [{"useful_years": "3"}]})",
         })
        EXPECT_THROW(detail(json), JsonFormatError) << json;
    // The brief form of a task follows the same strict rule for its status.
    EXPECT_THROW(PostingTaskBrief::fromJson(jsonObject(R"({"status": "1"})")), JsonFormatError);
}

TEST(PostingTaskDetail, HintAmountsAcceptNumericText)
{
    // Unreadable text and booleans give 0 rather than an error, and both hint types share this
    // behaviour. A hint with amount 0 may therefore come from a bad value.
    const std::vector<std::pair<const char *, double>> cases = {
        {R"({"amount": 12.5})", 12.5}, {R"({"amount": "12.5"})", 12.5}, {R"({"amount": "十二"})", 0},
        {R"({"amount": true})", 0}, {R"({})", 0},
    };
    for (const auto &[json, expected] : cases) {
        EXPECT_DOUBLE_EQ(PostingOpenItemHint::fromJson(jsonObject(json)).amount, expected) << json;
        EXPECT_DOUBLE_EQ(BankFlowTxHint::fromJson(jsonObject(json)).amount, expected) << json;
    }
    EXPECT_DOUBLE_EQ(PostingFixedAssetHint::fromJson(jsonObject(R"({"original_value": "3000.25"})")).originalValue,
                     3000.25);
}

TEST(PostingTaskDetail, DefaultsOfMissingValues)
{
    // The text in understand is not an object and is treated as if nothing had been sent, so its
    // fields stay empty.
    const PostingTaskDetail task = detail(R"({"understand": "text", "doc_type": ""})");
    EXPECT_EQ(task.summary, "");
    EXPECT_EQ(task.bizType, "");
    EXPECT_EQ(task.docType, "");
    EXPECT_EQ(task.docTypeLabel(), "其他");
    EXPECT_EQ(BankFlowTxHint::fromJson({}).direction, 2) << "an outflow when missing";
    // A category of spaces is empty once trimmed and falls back to "other", the same as null or a
    // missing key.
    for (const char *json : {R"({"category_id": "  "})", R"({})", R"({"category_id": null})"}) {
        const PostingFixedAssetHint asset = PostingFixedAssetHint::fromJson(jsonObject(json));
        EXPECT_EQ(asset.categoryId, "other") << json;
        // Missing years stay 0 here, whereas LocalFixedAsset::fromRow fills in 5, so a 0 has to be
        // dealt with before it serves as a real duration.
        EXPECT_EQ(asset.usefulYears, 0);
    }
}

TEST(PostingTaskDetail, DocumentKindAndItsLabel)
{
    // An empty top-level kind doesn't count as given, so the one inside understand is used.
    const PostingTaskDetail fromUnderstand = detail(R"({"doc_type": "", "understand": {"doc_type": "salary"}})");
    EXPECT_EQ(fromUnderstand.docType, "salary");
    EXPECT_EQ(fromUnderstand.docTypeLabel(), "工资表");

    // Known kinds have fixed labels. For an unknown one such as "contract" the business type is
    // shown if there is one, and the general label otherwise.
    const std::vector<std::pair<const char *, QString>> labels = {
        {R"({"doc_type": "bank_flow"})", "银行流水"},
        {R"({"doc_type": "social_security"})", "社保"},
        {R"({"doc_type": "invoice"})", "发票"},
        {R"({"doc_type": "opening_balance"})", "科目余额表/期初"},
        {R"({"doc_type": "contract", "understand": {"biz_type": "采购"}})", "采购"},
        {R"({"doc_type": "contract"})", "其他"},
    };
    for (const auto &[json, label] : labels)
        EXPECT_EQ(detail(json).docTypeLabel(), label) << json;
}

TEST(PostingTaskDetail, BankFlowTask)
{
    // Any one of three signs is enough: the document kind, a bank flow in the list, or an entry
    // whose voucher group starts with BF in capitals. The last case has a list with no objects in
    // it; after reading it is empty and doesn't count.
    const std::vector<std::pair<const char *, bool>> cases = {
        {R"({"doc_type": "bank_flow"})", true},
        {R"({"bank_flows": [{"group": "X"}]})", true},
        {R"({"entries": [{"voucher_group": "G1"}, {"voucher_group": "BF3"}]})", true},
        {R"({"entries": [{"voucher_group": "bf3"}]})", false},
        {R"({"doc_type": "salary", "bank_flows": [1]})", false},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(detail(json).isBankFlow(), expected) << json;
}

TEST(BankFlowTxHint, StoredFormRoundTrips)
{
    // The hints are built by position, so a change in the order of the members would shift these
    // values. The empty one checks that a record of defaults also comes back equal.
    const std::vector<BankFlowTxHint> hints = {
        {"BF1", "2024-03-05", 1, 1234.56, "甲公司", "货款", "6222000011112222", "income", "open_item", true, false},
        {"BF2", "2024-03-06", 2, 0.1, "", "", "", "", "", false, true},
        {},
    };
    QJsonArray stored;
    for (const BankFlowTxHint &hint : hints)
        stored.append(hint.toJson());
    // Going through real text, and not just through QJsonObject, also covers how numbers such as
    // 0.1 are written and parsed.
    const QByteArray text = QJsonDocument(stored).toJson(QJsonDocument::Compact);

    const QJsonArray reread = QJsonDocument::fromJson(text).array();
    // Stops the test on a length mismatch, before the loop reads elements by index.
    ASSERT_EQ(reread.size(), static_cast<qsizetype>(hints.size()));
    for (size_t i = 0; i < hints.size(); ++i)
        EXPECT_EQ(BankFlowTxHint::fromJson(reread[i].toObject()), hints[i]) << i;

    const QJsonObject json = hints[0].toJson();
    EXPECT_TRUE(json.value("skip_posting").isBool());
    // The direction must be stored as a number, since fromJson throws on text.
    EXPECT_TRUE(json.value("direction").isDouble());
    // One key for each of the eleven members: a new member has to be added to toJson, fromJson and
    // this count.
    EXPECT_EQ(json.keys().size(), 11);
}
