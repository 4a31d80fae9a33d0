/*
 * Checks the declaration status of a period, the separate individual income tax status merged into
 * it, and the task and phone status records. fromJson fills defaults and cleans server texts
 * first; mergeWithIit then combines two already read values into a new one, so the merge cases
 * also depend on the reader's defaults. Wrongly typed numbers throw, whereas wrongly typed flags
 * simply read as false.
 */
#include "models/declare_status.h"
#include "models/declare_task.h"
#include "models/declare_xphone_status.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

DeclarePeriodStatus periodStatus(const char *json)
{
    return DeclarePeriodStatus::fromJson(jsonObject(json));
}

IitDeclarationStatus iitStatus(const char *json)
{
    return IitDeclarationStatus::fromJson(jsonObject(json));
}

} // namespace

TEST(DeclarePeriodStatus, DefaultsOnlyForMissingKeys)
{
    const DeclarePeriodStatus missing = periodStatus(R"({"tax_id": "T1"})");
    EXPECT_EQ(missing.taxLabel, "未申报");
    EXPECT_EQ(missing.iitLabel, "未申报");
    EXPECT_EQ(missing.taxSource, "none");
    EXPECT_EQ(missing.iitSource, "none");
    // An empty string that is present is kept, while null is treated like a missing key and gets
    // the default.
    const DeclarePeriodStatus empty = periodStatus(R"({"tax_label": "", "tax_source": "", "iit_label": null})");
    EXPECT_EQ(empty.taxLabel, "");
    EXPECT_EQ(empty.taxSource, "");
    EXPECT_EQ(empty.iitLabel, "未申报");

    // Each value is pasted into two flags at once, for example {"tax_declared": 1, "local_ok": 1}.
    // Only a JSON true switches a flag on; 1 and the text "true" do not.
    for (const char *flag : {"1", R"("true")", "false", "null"}) {
        const std::string json = std::string(R"({"tax_declared": )") + flag + R"(, "local_ok": )" + flag + "}";
        const DeclarePeriodStatus status = periodStatus(json.c_str());
        EXPECT_FALSE(status.taxDeclared) << flag;
        EXPECT_FALSE(status.localOk) << flag;
    }
    EXPECT_TRUE(periodStatus(R"({"tax_declared": true})").taxDeclared);

    // empty() stores the period and tax number exactly as passed, spaces included.
    EXPECT_EQ(DeclarePeriodStatus::empty(" 2024-03", "T1 ").period, " 2024-03");
    EXPECT_EQ(DeclarePeriodStatus::empty(" 2024-03", "T1 ").taxId, "T1 ");
}

TEST(DeclarePeriodStatus, ServerTextsAreSanitised)
{
    // Three clean-ups are shown: a leading name with its double colon is removed, 税局 becomes 客服 in
    // the contact advice, and runs of spaces shrink to one with the ends trimmed.
    const DeclarePeriodStatus status = periodStatus(
        R"({"tax_label": "Kestrelo：：已申报", "iit_label": "未开通，请联系税局开通", "message": " 查询  完成 "})");
    EXPECT_EQ(status.taxLabel, "已申报");
    EXPECT_EQ(status.iitLabel, "未开通，请联系客服开通");
    EXPECT_EQ(status.message, "查询 完成");
    EXPECT_EQ(iitStatus(R"({"label": "Kestrelo：：已申报"})").label, "已申报");
}

TEST(IitDeclarationStatus, ReaderAndUndeclared)
{
    const IitDeclarationStatus read = iitStatus(R"({"tax_id": "T1", "status": "declared", "declared": true,
        "source": "upstream", "srze": 1200.5, "ybtse": 0, "can_correct": true, "sbzl": "综合所得"})");
    EXPECT_TRUE(read.declared);
    EXPECT_EQ(read.source, "upstream");
    // The label default depends only on the missing key, not on the flag: it reads 未申报 although
    // declared is true.
    EXPECT_EQ(read.label, "未申报");
    // Amounts are strict: text or a boolean throws, while the flag in the check below that is
    // given as 1 reads as false.
    EXPECT_THROW(iitStatus(R"({"srze": "1200"})"), JsonFormatError);
    EXPECT_THROW(iitStatus(R"({"ybtse": true})"), JsonFormatError);
    EXPECT_FALSE(iitStatus(R"({"declared": 1})").declared);

    const IitDeclarationStatus undeclared = IitDeclarationStatus::undeclared();
    EXPECT_EQ(undeclared.label, "未申报");
    EXPECT_EQ(undeclared.message, "本属期综合所得尚未申报");
    EXPECT_FALSE(undeclared.declared);
    EXPECT_EQ(undeclared.source, "none");
}

TEST(DeclarePeriodStatus, MergeWithTheIncomeTaxStatus)
{
    // own and iit are the two inputs as JSON; the fields after them are what the merged status
    // must hold.
    struct Case {
        const char *why;
        const char *own;
        const char *iit;
        bool declared;
        QString source;
        QString label;
        bool localOk;
        bool upstreamOk;
    };
    // The source follows from who declared: own side only gives "local", both give "both", neither
    // gives "none". If only the other side declared, its source "local" is kept and anything else
    // becomes "upstream". The other side's label wins when it declared. A declaration on the own
    // side also sets localOk, even without local_ok in the JSON. When nobody declared, the own
    // label 自定义 and source "local" are reset to the defaults.
    const std::vector<Case> cases = {
        {"declared here only", R"({"iit_declared": true, "iit_label": "已申报（本地）"})",
         R"({"declared": false, "label": "未申报"})", true, "local", "已申报（本地）", true, false},
        {"declared upstream only", R"({})", R"({"declared": true, "source": "upstream", "label": "已申报"})", true,
         "upstream", "已申报", false, false},
        {"declared there from local records", R"({})",
         R"({"declared": true, "source": "local", "label": "已申报", "local_ok": true})", true, "local", "已申报",
         true, false},
        {"an unknown source counts as upstream", R"({})", R"({"declared": true, "source": "x", "label": "L"})", true,
         "upstream", "L", false, false},
        {"declared on both", R"({"iit_declared": true, "iit_label": "甲"})",
         R"({"declared": true, "label": "乙", "upstream_ok": true})", true, "both", "乙", true, true},
        {"declared nowhere", R"({"iit_label": "自定义", "iit_source": "local", "upstream_ok": true})",
         R"({"declared": false, "label": "x"})", false, "none", "未申报", false, true},
    };
    for (const Case &c : cases) {
        const DeclarePeriodStatus merged = periodStatus(c.own).mergeWithIit(iitStatus(c.iit));
        EXPECT_EQ(merged.iitDeclared, c.declared) << c.why;
        EXPECT_EQ(merged.iitSource, c.source) << c.why;
        EXPECT_EQ(merged.iitLabel, c.label) << c.why;
        EXPECT_EQ(merged.localOk, c.localOk) << c.why;
        // upstreamOk holds if either side reports it: the "both" row gets it from the income tax
        // status, the last row from the period status.
        EXPECT_EQ(merged.upstreamOk, c.upstreamOk) << c.why;
    }

    // Merging touches only the income tax result: identity, goals and the enterprise tax fields
    // must come through unchanged.
    const DeclarePeriodStatus own = periodStatus(R"({"tax_id": "T1", "period": "202403", "tax_declared": true,
        "tax_goal": "tax_zero", "tax_label": "已申报", "tax_source": "both", "iit_goal": "iit_zero"})");
    const DeclarePeriodStatus merged = own.mergeWithIit(IitDeclarationStatus::undeclared());
    EXPECT_EQ(merged.taxId, "T1");
    EXPECT_EQ(merged.taxGoal, "tax_zero");
    EXPECT_EQ(merged.taxSource, "both");
    EXPECT_EQ(merged.iitGoal, "iit_zero");
    EXPECT_TRUE(merged.taxDeclared);
}

TEST(DeclarePeriodStatus, MergedMessagesAppearOnce)
{
    // Messages are compared after trimming, so " 已核对 " and "已核对" give one text. Different ones are
    // joined with ；, own message first, and a blank one adds no separator.
    const std::vector<std::tuple<const char *, const char *, QString>> cases = {
        {R"({"message": " 已核对 "})", R"({"message": "已核对"})", "已核对"},
        {R"({"message": "企税已申报"})", R"({"message": "个税未申报"})", "企税已申报；个税未申报"},
        {R"({"message": "  "})", R"({"message": "个税未申报"})", "个税未申报"},
        {R"({})", R"({})", ""},
    };
    for (const auto &[own, iit, expected] : cases)
        EXPECT_EQ(periodStatus(own).mergeWithIit(iitStatus(iit)).message, expected) << own << iit;
}

TEST(DeclareTaskView, ReadsTheTaskAndItsEnd)
{
    const DeclareTaskView task = DeclareTaskView::fromJson(jsonObject(R"({"task_id": "K1", "status": "paused",
        "message": "Kestrelo：：需要短信验证", "tax_id": "T1", "goal": "setup",
        "steps": [{"step_no": 1, "ok": 1, "step_name": "登录"}, "x"]})"));
    EXPECT_EQ(task.taskId, "K1");
    EXPECT_EQ(task.message, "需要短信验证");
    // A paused task counts as ended but not as ok, so code that waits for the end must still check
    // ok().
    EXPECT_TRUE(task.hasEnded());
    EXPECT_FALSE(task.ok());
    for (const char *status : {"success", "failed", "paused"})
        EXPECT_TRUE(DeclareTaskView{.status = status}.hasEnded()) << status;
    for (const char *status : {"running", "queued", ""})
        EXPECT_FALSE(DeclareTaskView{.status = status}.hasEnded()) << status;
    // As with jobs, one step number given as text rejects the whole task.
    EXPECT_THROW(DeclareTaskView::fromJson(jsonObject(R"({"steps": [{"step_no": "1"}]})")), JsonFormatError);
}

TEST(DeclareXphoneStatus, DefaultsWithoutData)
{
    // An empty object is valid input and gives false, empty texts and a cooldown of 0; a cooldown
    // sent as text throws.
    EXPECT_EQ(DeclareXphoneStatus::fromJson({}), (DeclareXphoneStatus{false, "", "", 0}));
    EXPECT_THROW(DeclareXphoneStatus::fromJson(jsonObject(R"({"send_cooldown_sec": "60"})")), JsonFormatError);
}
