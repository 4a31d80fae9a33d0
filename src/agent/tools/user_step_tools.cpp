/*
 * Handles the two agent steps that wait for the user: a confirmation before a job goes on, and a
 * form that collects the data of an invoice. Each first prepares what the dialog shows from the
 * step's arguments and the request, then awaits the dialog host and turns the reply into a step
 * result. With no dialog host or no context nothing is shown, and the result is the same as when
 * the user cancels.
 */
#include "agent/tools/local_agent_executor.h"

#include "agent/tools/agent_dialog_host.h"
#include "agent/tools/invoice_args.h"
#include "models/agent_tool_call.h"
#include "models/json_read.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/typed_amount.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace {

// Tools whose message is a fact worth confirming; "ensure_iit_roster" has its own line.
bool toolMessageIsConfirmFact(const QString &tool)
{
    // These names have to equal the tool names of the steps exactly. The message of a tool that is
    // absent here does not reach the confirmation, and nothing reports that it was left out.
    static const QSet<QString> tools{
        "ledger_overview",     "voucher_summary",  "invoice_summary",   "bank_flow_summary",
        "subject_balance_hint", "cash_balance_by_bank", "report_query", "subject_balance_query",
        "voucher_query",       "counterparty_balance", "employee_count", "month_close_hint",
        "ensure_reports",      "open_item_summary", "fixed_asset_hint", "inspect_batch",
        "ledger_check",        "ledger_query",     "collect_invoice_args",
    };
    return tools.contains(tool);
}

// The form's starting total: the text of "jshj", else of "amount", without one trailing ".0".
QString invoicePrefillTotal(const QJsonObject &args)
{
    // "amount" is read only if the total is missing. Just the last two characters are compared, so
    // "100.0" becomes "100", while "100.50" and "100.00" stay as they are.
    const QJsonValue total = args.value(invoice_args::total);
    QString text = json::textOf(json::isMissing(total) ? args.value(QStringLiteral("amount")) : total);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

// The form's starting rate as a fraction: 13 and 1 are percentages, 0.06 is a fraction; anything
// unreadable, zero or negative gives the first choice.
double invoicePrefillRate(const QJsonObject &args)
{
    bool ok = false;
    // The C locale reads a dot as the decimal sign whatever the user's own locale is. A text such
    // as "13%" does not parse and ends at the first choice; the finite test shuts out infinities
    // and NaN, which a successful parse can still deliver.
    const double given = QLocale::c().toDouble(json::textOf(args.value(invoice_args::taxRate)).trimmed(), &ok);
    if (!ok || !std::isfinite(given) || given <= 0)
        return invoice_args::rateChoices.front();
    return taxRateFraction(given);
}

// What "user_confirm" shows: the company and period lines, the messages of up to four of the
// latest succeeded steps, newest first, then the step's title unless already there.
QStringList confirmFacts(const QJsonObject &args, const QString &companyName, const QString &period,
                         const std::vector<AgentJobStep> &succeededSteps)
{
    // The company and period lines count towards the six, which leaves four for step messages. The
    // title is added after the loop without this check, so the list can reach seven lines.
    constexpr qsizetype mostLines = 6;
    QStringList facts{QStringLiteral("企业：") + companyName, QStringLiteral("属期：") + period};
    for (auto step = succeededSteps.rbegin(); step != succeededSteps.rend() && facts.size() < mostLines; ++step) {
        if (!step->succeeded())
            continue;
        // A step may come without a tool name; it is then derived from the step, since the choice
        // below goes by that name.
        QString tool = step->tool.trimmed();
        if (tool.isEmpty())
            tool = AgentToolCall::fromStep(*step).tool;
        // A listed tool with a blank message adds nothing and uses up none of the four places. The
        // roster step adds a line in either case, its own message or the fixed text.
        const QString text = step->message.trimmed();
        if (toolMessageIsConfirmFact(tool) && !text.isEmpty())
            facts << text;
        else if (tool == QLatin1String("ensure_iit_roster"))
            facts << (text.isEmpty() ? QStringLiteral("花名册已就绪") : text);
    }
    // The title comes from the server: cleaned like every server text before it is shown.
    const QString title = sanitizeClientFacingText(json::textOf(args.value("title"))).trimmed();
    // contains() compares whole lines, so a title that is merely part of a longer fact is still
    // added.
    if (!title.isEmpty() && !facts.contains(title))
        facts << title;
    return facts;
}

struct ConfirmCopy {
    QString title;
    QString body;
};

// The confirmation's title and text for the job's playbook.
ConfirmCopy confirmCopy(const QString &playbook, const QString &companyName, const QString &period)
{
    // The invoice text names the company alone, the others name the period too, hence two openings
    // built on each other.
    const QString forCompany = QStringLiteral("将为「") + companyName + QStringLiteral("」");
    const QString forCompanyAndPeriod = forCompany + QStringLiteral("属期 ") + period;
    if (playbook == QLatin1String("invoice_blue")) {
        return {QStringLiteral("确认开具蓝票"),
                forCompany
                    + QStringLiteral("按下方要点开具数电蓝票。\n开具由服务端完成，聊天只回报号码等摘要；"
                                     "票面文件不落服务端长期存档。\n\n请核对确认要点。")};
    }
    if (playbook == QLatin1String("tax_flow")) {
        return {QStringLiteral("确认发起有流水企税申报"),
                forCompanyAndPeriod
                    + QStringLiteral(" 执行：\n1. 申报通道初始化\n2. 企税有流水申报（已从本地账本生成三大表）\n\n"
                                     "请确认税局密码已维护完整。")};
    }
    if (playbook == QLatin1String("iit_payroll")) {
        return {QStringLiteral("确认发起全员个税申报"),
                forCompanyAndPeriod
                    + QStringLiteral(" 执行个税全员工资申报。\n个税只需企业管理中的个税申报密码（无需办税小号）。\n"
                                     "请确认花名册与个税密码已维护完整。")};
    }
    if (playbook == QLatin1String("smart_posting")) {
        return {QStringLiteral("确认智能分录"),
                forCompanyAndPeriod + QStringLiteral(" 逐个上传票据并识别生成凭证。\n原件仅作识别，不长期存服务端。")};
    }
    if (playbook == QLatin1String("agent")) {
        return {QStringLiteral("确认继续执行"),
                forCompanyAndPeriod
                    + QStringLiteral(" 按当前工具流继续写操作。\n涉及申报/分录/结账的步骤会调用服务端或改写本地账本；"
                                     "明细仍只在本地。\n\n请核对下方确认要点。")};
    }
    // Reached by every playbook not matched above, the empty one included. A new playbook
    // therefore needs its own branch, or its users would be asked to confirm a zero declaration.
    return {QStringLiteral("确认发起零申报"),
            forCompanyAndPeriod
                + QStringLiteral(" 依次发起：\n1. 申报通道初始化\n2. 智能企税零申报\n3. 智能个税法人零申报\n\n"
                                 "请确认法人信息与税务密码已在企业管理/申报页维护完整。")};
}

// The invoice form's starting values from the step's arguments, under the keys of its answer;
// the total as the text to show, the rate as a fraction.
OrderedJsonMap invoicePrefill(const QJsonObject &args)
{
    const QString goods = json::textOf(args.value(invoice_args::goodsName));
    const QString buyerType = json::textOf(args.value(invoice_args::buyerType)).trimmed();
    const QString kind = json::textOf(args.value(invoice_args::kind)).trimmed();
    OrderedJsonMap prefill;
    prefill.set(invoice_args::buyerName, json::textOf(args.value(invoice_args::buyerName)));
    prefill.set(invoice_args::buyerTaxId, json::textOf(args.value(invoice_args::buyerTaxId)));
    // Both two-way choices have a default: a text that is not exactly the person value, an empty
    // one included, starts the form with an enterprise buyer, and one that is not the special kind
    // starts it with the ordinary kind.
    prefill.set(invoice_args::buyerType,
                buyerType == invoice_args::personBuyer ? invoice_args::personBuyer : invoice_args::enterpriseBuyer);
    prefill.set(invoice_args::kind, kind == invoice_args::specialKind ? invoice_args::specialKind
                                                                     : invoice_args::ordinaryKind);
    prefill.set(invoice_args::total, invoicePrefillTotal(args));
    prefill.set(invoice_args::taxRate, invoicePrefillRate(args));
    // Trimming serves only the test for a blank name; a name that is kept goes into the form with
    // its spaces.
    prefill.set(invoice_args::goodsName, goods.trimmed().isEmpty() ? invoice_args::defaultGoodsName : goods);
    return prefill;
}

} // namespace

QString LocalAgentExecutor::dialogCompanyName(const AgentToolRequest &request)
{
    return request.company ? request.company->companyName : QStringLiteral("未选企业");
}

// The request is taken by value and the texts are locals, so all of them stay in the coroutine's
// frame while the dialog is open.
QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_userConfirm(AgentToolRequest request)
{
    const QString companyName = dialogCompanyName(request);
    QString playbook = json::textOf(request.args.value("playbook"));
    // The playbook in the step's arguments goes before that of the request, and it decides both
    // the wording and the value echoed in the summary.
    if (playbook.isEmpty())
        playbook = request.playbook;
    const QStringList facts = confirmFacts(request.args, companyName, request.period, request.succeededSteps);
    const ConfirmCopy copy = confirmCopy(playbook, companyName, request.period);
    // Starts as a refusal, so that a step whose question could not be shown does not pass as
    // confirmed.
    bool confirmed = false;
    if (_dialogs && request.context)
        confirmed = co_await _dialogs->confirm(request.context.data(), copy.title, copy.body, facts);
    // ok = false comes with the cancelled flag, which sets a user's refusal apart from a step that
    // failed.
    if (!confirmed)
        co_return AgentStepLocalResult{.ok = false, .message = QStringLiteral("用户取消确认"), .cancelled = true};
    co_return AgentStepLocalResult{
        .ok = true,
        .message = QStringLiteral("用户已确认"),
        .summary = {{"confirmed", true},
                    {"playbook", AgentAnswerText::echoed(playbook)},
                    {"facts", AgentAnswerText::echoed(facts)}},
    };
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_collectInvoiceArgs(AgentToolRequest request)
{
    // A tax id made only of spaces counts as no company. Later lines read request.company without
    // another test and rely on this return.
    if (!request.company || request.company->taxId.trimmed().isEmpty())
        co_return noCompanyAnswer();
    // Stays empty both when the form could not be opened and when it gave nothing back; the two
    // cases end in the same cancelled answer.
    std::optional<OrderedJsonMap> filled;
    if (_dialogs && request.context) {
        filled = co_await _dialogs->invoiceForm(request.context.data(), request.company->companyName,
                                                invoicePrefill(request.args));
    }
    if (!filled)
        co_return AgentStepLocalResult{.ok = false, .message = QStringLiteral("已取消填写开票信息"), .cancelled = true};
    // The message picks out buyer, kind and total for reading, whereas the summary is the complete
    // form answer under the invoice_args keys. A kind other than the special one is worded as
    // ordinary.
    const bool special = filled->value(invoice_args::kind).toText() == invoice_args::specialKind;
    co_return AgentStepLocalResult{
        .ok = true,
        .message = QStringLiteral("已填写开票信息：购方 ") + filled->value(invoice_args::buyerName).toText()
            + QStringLiteral("，") + (special ? QStringLiteral("专票") : QStringLiteral("普票"))
            + QStringLiteral("，价税合计 ") + twoDecimalText(filled->value(invoice_args::total).toDouble()),
        .summary = *filled,
    };
}
