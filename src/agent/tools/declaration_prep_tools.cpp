/*
 * Prepares two inputs of a tax declaration, each in a step of its own. The statements step builds
 * the reports from the ledger and hands the whole payload on in the summary. The roster step takes
 * the stored roster or, when there is none, derives one from payroll through the server and stores
 * it; it then checks the ID numbers before it gives out any person. A failed build or payroll sync
 * comes back as an answer that is not ok and says what is missing.
 */
#include "api/api_exception.h"
#include "api/declare_api.h"
#include "agent/tools/local_agent_executor.h"
#include "local/local_ledger.h"
#include "local/statements/declare_reports_builder.h"
#include "models/roster_placeholder.h"
#include "session/books_of_call.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>

// What a later declaration step needs, prepared from the local books: the three statements in
// declaration form, and the month's income-tax roster. The roster's persons reach the server only in
// this step's answer, only once every one of them has an ID number; a placeholder never leaves here.

namespace {

const QString rosterMissingItem = QStringLiteral("个税花名册");

AgentStepLocalResult rosterFailure(const QString &message)
{
    // The count of 0 gives a failed roster step the same summary key that a successful one has.
    return {.ok = false, .message = message, .missing = {rosterMissingItem}, .summary = {{"count", 0}}};
}

// The server's payroll persons as roster rows of the company and month; a person without an ID number
// is kept apart by the placeholder of its position. Only real persons stay.
std::vector<IitEmployeeRow> payrollRosterRows(const std::vector<IitEmployeeRow> &persons, const QString &taxId,
                                              const QString &period)
{
    std::vector<IitEmployeeRow> rows;
    for (size_t i = 0; i < persons.size(); ++i) {
        // The placeholder follows the person's position in the server's list, not in the result.
        // Persons dropped further down therefore do not shift the placeholders of those after
        // them.
        IitEmployeeRow row = persons[i];
        row.id.reset();
        row.taxId = taxId;
        row.period = period;
        // Trimming comes first so that an ID number made of spaces also counts as absent.
        row.zzhm = row.zzhm.trimmed();
        if (row.zzhm.isEmpty())
            row.zzhm = RosterPlaceholder::idNumberAt(qsizetype(i));
        if (row.source.trimmed().isEmpty())
            row.source = QStringLiteral("payroll");
        // The test comes last and so sees the row with its placeholder and source already filled
        // in.
        if (row.isUsablePayrollPerson())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ensureReports(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    // Declared outside the try block because the message and the summary below still need it.
    DeclareReportsPayload payload;
    try {
        payload = co_await DeclareReportsBuilder::buildFromLedger(*request.company, _ledger, request.period,
                                                                  request.company->taxId);
    } catch (...) {
        // The error text has to be taken inside the handler, where the exception is still the
        // current one.
        const QString error = AgentAnswerText::errorText(std::current_exception());
        co_return AgentStepLocalResult{
            .ok = false,
            .message = QStringLiteral("账本无法生成三大表：") + error + QStringLiteral("。请确认属期凭证齐全后重试"),
            .missing = {QStringLiteral("账本报表")},
            .summary = {{"from_ledger", true}, {"error", error}},
        };
    }
    QString message = QStringLiteral("已从账本生成三大表（") + payload.granularity + QStringLiteral(" · ") + payload.anchor
        + QStringLiteral("）");
    // The first line that meets either condition wins, in statement order. If none does, the
    // message merely leaves out the profit and the step still succeeds.
    const auto netProfit = std::find_if(payload.income.begin(), payload.income.end(), [](const DeclareReportLinePayload &line) {
        return line.name.contains(QStringLiteral("净利润")) || line.rowNo == 32;
    });
    if (netProfit != payload.income.end())
        message += QStringLiteral("；净利润累计 ") + shortestDecimalText(netProfit->ytdAmount);
    co_return AgentStepLocalResult{
        .ok = true,
        .message = message,
        .summary = {{"ready", true},
                    {"from_ledger", true},
                    {"income_rows", qint64(payload.income.size())},
                    {"balance_rows", qint64(payload.balance.size())},
                    {"cash_flow_rows", qint64(payload.cashFlow.size())},
                    {"reports", payload.toOrderedJson()}},
    };
}

QCoro::Task<AgentStepLocalResult> LocalAgentExecutor::_ensureIitRoster(AgentToolRequest request)
{
    if (!request.company)
        co_return noCompanyAnswer();
    const QString taxId = request.company->taxId;
    // Created before the first co_await, so it dates from the start of the step and not from after
    // the waits, during which the session may move to other books. A BooksSwitchedError is
    // answered below like other sync failures.
    const BooksOfCall books(_ledger, _session);
    std::vector<IitEmployeeRow> rows = co_await _ledger.listIitEmployees(request.period, taxId);
    // A stored roster takes precedence: payroll is consulted only when the month has no rows at
    // all.
    if (rows.empty()) {
        try {
            const IitFromPayrollResult payroll = co_await _declareApi.previewIitFromPayroll(request.period, taxId);
            rows = payrollRosterRows(payroll.rows, taxId, request.period);
            // An empty result is not written. `writing` lives until the end of this block and so
            // spans the awaited replacement.
            if (!rows.empty()) {
                const AttachmentWrite writing = books.beginWrite();
                co_await _ledger.replaceIitEmployees(rows, request.period, taxId);
            }
        } catch (const ApiException &refused) {
            co_return rosterFailure(refused.message());
        } catch (const BooksSwitchedError &switched) {
            co_return rosterFailure(switched.message());
        } catch (...) {
            co_return rosterFailure(QStringLiteral("从工资表同步失败：") + AgentAnswerText::errorText(std::current_exception()));
        }
    }
    // Reached when nothing was stored and payroll gave no usable person either.
    if (rows.empty())
        co_return rosterFailure(QStringLiteral("本属期花名册为空：请先智能分录上传工资表，或到经典做账 · 智能申报手动添加"));

    OrderedJsonList employees;
    qint64 missing = 0;
    for (IitEmployeeRow &person : rows) {
        // A placeholder comes back empty here, which marks the person as lacking an ID number.
        // Only this copy of the rows changes, not the ledger.
        person.zzhm = RosterPlaceholder::knownIdNumber(person.zzhm);
        if (person.zzhm.isEmpty())
            ++missing;
        else
            employees.push_back(person.toOrderedServerJson());
    }
    const qint64 count = qint64(rows.size());
    // One gap holds back the whole list. With 5 persons of whom 2 lack a number, the answer
    // reports count 5 and missing_id_count 2 and contains no employees.
    if (missing > 0) {
        co_return AgentStepLocalResult{
            .ok = false,
            .message = QStringLiteral("花名册有 ") + QString::number(missing) + QStringLiteral(" 人缺证件号，请到智能申报补全后再继续"),
            .missing = {QStringLiteral("证件号码")},
            .summary = {{"count", count}, {"missing_id_count", missing}},
        };
    }
    co_return AgentStepLocalResult{
        .ok = true,
        .message = QStringLiteral("花名册已就绪，共 ") + QString::number(count) + QStringLiteral(" 人（当次草稿，不落长期库）"),
        .summary = {{"count", count}, {"employees", employees}},
    };
}
