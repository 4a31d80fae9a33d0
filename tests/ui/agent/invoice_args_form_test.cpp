/*
 * Follows invoice data through the form of a collect_invoice_args step, from JSON arguments to
 * prefilled fields, through the user's edits, to the map reported on confirming. Values are
 * normalised at both ends: loose or unusable arguments become field texts or defaults, and field
 * texts become trimmed strings, numbers and codes. A refused confirm leaves the step open and the
 * result unset, so one form can be mended repeatedly before finished() is read. A step whose
 * company is absent or has a blank tax id ends without showing a form.
 */
#include "agent_dialogs_fixture.h"

#include "support/screen_input.h"
#include "ui/agent/invoice_args_form.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_text_field.h"

#include <QLineEdit>

#include <functional>

namespace {

using InvoiceArgsFormTest = AgentDialogsTest;

void typeIntoInvoiceField(MacTextField *field, const QString &text)
{
    // The keys must go to the inner line edit, which is the widget that takes the typing.
    screen_input::typeInto(field->lineEdit(), text);
}

TEST_F(InvoiceArgsFormTest, PrefillsFromTheStepsArguments)
{
    struct Case {
        const char *argsJson;
        // jshj wins over amount unless it is null: "12.50" beside 9 shows 12.50, while null beside
        // 500 shows 500. A bare .0 is dropped, so 300.0 shows as 300, but 12.50 keeps its zero.
        QString total;
        // Values below 1 are read as fractions and the others as percents: "0.06" shows 6% and 13
        // shows 13%. Zero, negative, non-numeric and non-finite values fall back to 1%.
        QString rate;
        // Five rates are on offer; a sixth entry appears when the argument brings one outside
        // them, such as 7 or 0.005.
        int rateEntries;
        // Only the code is understood, and it is trimmed first: " 1 " selects 个人, whereas 2 or the
        // word 个人 itself leaves the default 企业.
        QString buyerType;
        // The code has to be the string "032"; the number 32 has lost its leading zero and selects
        // the default.
        QString kind;
        // A blank name gives the default, but a real one keeps its outer spaces in the field.
        QString goods;
    };
    const Case cases[] = {
        {R"({"amount": 1200.0})", "1200", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"jshj": null, "amount": 500})", "500", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"jshj": "12.50", "amount": 9})", "12.50", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"jshj": "300.0"})", "300", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": 13})", "", "13%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": "0.06"})", "", "6%", 5, "企业", "数电普票", "技术服务费"},
        // Exactly 1 is one percent, not a rate of 100 %.
        {R"({"tax_rate": 1})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        // A rate the form does not offer is shown, never returned unseen.
        {R"({"tax_rate": 7})", "", "7%", 6, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": 0.005})", "", "0.5%", 6, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": 0})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": -3})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": "abc"})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": "inf"})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"tax_rate": "nan"})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"gmf_lx": 2})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"gmf_lx": "个人"})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"gmf_lx": " 1 ", "fplxdm": "032"})", "", "1%", 5, "个人", "数电专票", "技术服务费"},
        {R"({"fplxdm": 32})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"goods_name": "   "})", "", "1%", 5, "企业", "数电普票", "技术服务费"},
        {R"({"goods_name": " 咨询费 "})", "", "1%", 5, "企业", "数电普票", " 咨询费 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argsJson);
        start(toolStep(QStringLiteral("collect_invoice_args"), args(c.argsJson)));
        InvoiceArgsForm *form = waitForDialog<InvoiceArgsForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->totalField()->text(), c.total);
        EXPECT_EQ(form->rateChoice()->currentText(), c.rate);
        EXPECT_EQ(form->rateChoice()->count(), c.rateEntries);
        EXPECT_EQ(form->buyerTypeChoice()->currentText(), c.buyerType);
        EXPECT_EQ(form->kindChoice()->currentText(), c.kind);
        EXPECT_EQ(form->goodsNameField()->text(), c.goods);
        // Ends this step before the next round starts one, and shows that prefilled values are not
        // reported on cancel.
        click(form->cancelButton());
        EXPECT_EQ(finished(), (AgentStepLocalResult{.ok = false, .message = "已取消填写开票信息",
                                                     .summary = {{"tool", "collect_invoice_args"}},
                                                     .cancelled = true, .errorCode = "cancelled"}));
    }
}

TEST_F(InvoiceArgsFormTest, RefusesInOrderInTheToastThenReportsTheMap)
{
    // Two fields are bad from the start, so the order of the refusals shows which is checked
    // first: the buyer, then the total.
    start(toolStep(QStringLiteral("collect_invoice_args"), args(R"({"gmf_nsrmc": "  ", "jshj": "abc"})")));
    InvoiceArgsForm *form = waitForDialog<InvoiceArgsForm>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("填写开票信息"));
    EXPECT_EQ(labelTexts(form, "agentSellerLine"), QStringList{QStringLiteral("销方：杭州甲有限公司")});
    ASSERT_TRUE(staysOpenOnEscapeAndClose(form));

    // Edits add up from step to step; each changes at most one field, so the refusal moves on only
    // when the earlier fault is mended.
    struct Step {
        const char *name;
        std::function<void()> edit;
        QString refusal;
    };
    const Step steps[] = {
        {"blank buyer", [] {}, "请填写购方名称"},
        {"unreadable total", [&] { typeIntoInvoiceField(form->buyerNameField(), QStringLiteral(" 宁波乙有限公司 ")); },
         "金额格式不正确"},
        {"zero total", [&] { typeIntoInvoiceField(form->totalField(), QStringLiteral("0")); }, "请填写价税合计"},
        {"negative total", [&] { typeIntoInvoiceField(form->totalField(), QStringLiteral("-5")); }, "请填写价税合计"},
        {"empty total", [&] { typeIntoInvoiceField(form->totalField(), QString()); }, "请填写价税合计"},
        {"enterprise without a tax id", [&] { typeIntoInvoiceField(form->totalField(), QStringLiteral("1,200.00")); },
         "企业购方请填写税号"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Three steps in a row expect the same words, so an old toast would let a click that
        // showed nothing pass.
        delete currentTopToast();
        step.edit();
        click(form->confirmButton());
        EXPECT_EQ(toast(), step.refusal);
        ASSERT_TRUE(currentTopToast());
        EXPECT_EQ(currentTopToast()->window(), form->window());
        EXPECT_TRUE(form->isVisible());
        // A refusal must not end the step, or the agent would go on without the data.
        EXPECT_FALSE(result.has_value());
    }
    // Trimming applies to the reported map only; the fields keep what was typed.
    EXPECT_EQ(form->buyerNameField()->text(), QStringLiteral(" 宁波乙有限公司 "));
    EXPECT_EQ(form->totalField()->text(), QStringLiteral("1,200.00"));

    typeIntoInvoiceField(form->buyerTaxIdField(), QStringLiteral(" 91330200B "));
    typeIntoInvoiceField(form->goodsNameField(), QStringLiteral("   "));
    click(form->confirmButton());
    // Labels turn into codes and texts into numbers: 企业 is "0", 普票 is "030", "1,200.00" is 1200.0
    // and 1% is 0.01. The blanked goods name falls back to its default.
    const OrderedJsonMap filled{{"gmf_nsrmc", "宁波乙有限公司"}, {"gmf_nsrsbh", "91330200B"}, {"gmf_lx", "0"},
                                {"fplxdm", "030"},          {"jshj", 1200.0},              {"tax_rate", 0.01},
                                {"goods_name", "技术服务费"}};
    OrderedJsonMap summary = filled;
    summary.set("tool", "collect_invoice_args");
    EXPECT_EQ(finished(), (AgentStepLocalResult{.ok = true,
                                                 .message = "已填写开票信息：购方 宁波乙有限公司，普票，价税合计 1200.00",
                                                 .summary = summary}));
}

TEST_F(InvoiceArgsFormTest, PersonBuyerSpecialKindAndAnUnofferedRatePass)
{
    // A person needs no tax id, so confirming passes with gmf_nsrsbh reported as an empty string.
    // The unoffered 7 comes back as 0.07.
    start(toolStep(QStringLiteral("collect_invoice_args"),
                   args(R"({"gmf_nsrmc": "张三", "amount": 1000, "tax_rate": 7, "goods_name": "咨询费"})")));
    InvoiceArgsForm *form = waitForDialog<InvoiceArgsForm>();
    ASSERT_TRUE(form);
    form->buyerTypeChoice()->setCurrentIndex(form->buyerTypeChoice()->findText(QStringLiteral("个人")));
    form->kindChoice()->setCurrentIndex(form->kindChoice()->findText(QStringLiteral("数电专票")));
    click(form->confirmButton());
    const AgentStepLocalResult filled = finished();
    EXPECT_EQ(filled.message, QStringLiteral("已填写开票信息：购方 张三，专票，价税合计 1000.00"));
    // Comparing the JSON text also pins the key order and the number form, 1000.0 and not 1000.
    EXPECT_EQ(filled.summary.toJsonText(),
              QStringLiteral(R"({"gmf_nsrmc":"张三","gmf_nsrsbh":"","gmf_lx":"1","fplxdm":"032","jshj":1000.0,)"
                             R"("tax_rate":0.07,"goods_name":"咨询费","tool":"collect_invoice_args"})"));

    // Picking an offered rate replaces the unoffered one.
    start(toolStep(QStringLiteral("collect_invoice_args"),
                   args(R"({"gmf_nsrmc": "张三", "gmf_lx": "1", "amount": "￥ 88", "tax_rate": 7})")));
    form = waitForDialog<InvoiceArgsForm>();
    ASSERT_TRUE(form);
    form->rateChoice()->setCurrentIndex(form->rateChoice()->findText(QStringLiteral("13%")));
    click(form->confirmButton());
    const AgentStepLocalResult picked = finished();
    EXPECT_EQ(picked.summary.value("tax_rate").toDouble(), 0.13);
    // The currency mark and the space in "￥ 88" are skipped when the amount is read.
    EXPECT_EQ(picked.summary.value("jshj").toDouble(), 88.0);
}

TEST_F(InvoiceArgsFormTest, NoCompanyOrNoTaxIdShowsNoForm)
{
    CompanyItem noTaxId = company();
    noTaxId.taxId = QStringLiteral("  ");
    // No company and a company whose tax id is only spaces must end alike.
    for (const std::optional<CompanyItem> &stepCompany : {std::optional<CompanyItem>(), std::optional(noTaxId)}) {
        start(toolStep(QStringLiteral("collect_invoice_args")), stepCompany);
        // Nothing is clicked: the step has to finish by itself, or the agent would wait for a form
        // that never shows.
        EXPECT_EQ(finished(), (AgentStepLocalResult{.ok = false, .message = "未选择企业", .missing = {"企业"},
                                                     .summary = {{"tool", "collect_invoice_args"}},
                                                     .errorCode = "missing_context"}));
        EXPECT_EQ(window.findChild<InvoiceArgsForm *>(), nullptr);
    }
}

} // namespace
