/*
 * Answers the requests a phone relays through the server, out of the local ledger. A poll lists
 * what is pending and handles the requests one after another: each is turned into an ordered JSON
 * answer for its kind and sent back as completed, or sent back as failed with an error text.
 * RelayAnswerRules holds the shape and size limits of the answers and touches no bridge state. The
 * coroutines share the bridge's busy flag, running flag and lifetime token, and check the token
 * after an await before they touch a member again.
 */
#include "agent/bridge/desktop_bridge_service.h"

#include "api/mobile_relay_api.h"
#include "local/local_ledger.h"
#include "models/mobile_relay_request.h"
#include "util/agent_answer_text.h"
#include "util/ordered_json_map.h"
#include "util/user_error.h"

#include <QJsonObject>

namespace {

struct RelayAnswerRules {
    static constexpr qsizetype maxBalanceRows = 80;
    static constexpr qsizetype maxRecentVouchers = 8;
    // Counted in UTF-16 units, as QString does. The ellipsis comes on top, so a text of 41 units
    // becomes 40 plus "…" while one of exactly 40 stays whole.
    static constexpr qsizetype maxResumeLength = 40;

    // The match is exact and case-sensitive. Text that names neither of the other two reports
    // selects the income report instead of failing.
    static FinancialReportType reportTypeOf(const QString &text)
    {
        if (text == QLatin1String("balance"))
            return FinancialReportType::balance;
        if (text == QLatin1String("cash_flow") || text == QLatin1String("cashFlow"))
            return FinancialReportType::cashFlow;
        return FinancialReportType::income;
    }

    static QString shortResume(const QString &resume)
    {
        return resume.size() > maxResumeLength ? resume.left(maxResumeLength) + QStringLiteral("…") : resume;
    }

    // Marked noreturn so that _buildRelayResult may end in this call without a co_return. The
    // exception surfaces in _answerRelay, which sends its text back as the failure.
    [[noreturn]] static void refuseKind() { throw UserError(QStringLiteral("不支持的查询类型")); }

    static OrderedJsonMap head(const QString &kind, const QString &taxId, const QString &period)
    {
        return {{"kind", kind}, {"tax_id", taxId}, {"period", period}};
    }

    // The "report_type" of the arguments as text, trimmed; "income" when absent or null.
    static QString reportTypeText(const QJsonObject &args)
    {
        const QJsonValue given = args.value(QStringLiteral("report_type"));
        if (given.isUndefined() || given.isNull())
            return QStringLiteral("income");
        return AgentAnswerText::argumentText(given).trimmed();
    }

    static void addReport(OrderedJsonMap &answer, const QString &reportType, const std::vector<ReportLine> &lines)
    {
        OrderedJsonList rows;
        for (const ReportLine &line : lines) {
            rows.push_back(OrderedJsonMap{{"code", line.code}, {"name", line.name}, {"amount", line.amount},
                                          {"level", line.level}, {"emphasized", line.emphasized}});
        }
        answer.set(QStringLiteral("report_type"), reportType);
        answer.set(QStringLiteral("lines"), rows);
    }

    // Keeps the first 80 rows in the ledger's order. total_rows still gives the full size, so a
    // table of 200 subjects yields 80 rows and total_rows 200, which tells the reader that the
    // list was cut.
    static void addBalances(OrderedJsonMap &answer, const std::vector<SubjectBalanceRow> &table)
    {
        OrderedJsonList rows;
        for (const SubjectBalanceRow &row : table) {
            if (qsizetype(rows.size()) == maxBalanceRows)
                break;
            rows.push_back(OrderedJsonMap{{"class_id", row.classId},
                                          {"class_name", row.name},
                                          {"opening_debit", row.openingDebit},
                                          {"opening_credit", row.openingCredit},
                                          {"period_debit", row.periodDebit},
                                          {"period_credit", row.periodCredit},
                                          {"ending_debit", row.closingDebit},
                                          {"ending_credit", row.closingCredit}});
        }
        answer.set(QStringLiteral("total_rows"), qint64(table.size()));
        answer.set(QStringLiteral("rows"), rows);
    }

    static void addVouchers(OrderedJsonMap &answer, const std::vector<LocalVoucher> &vouchers)
    {
        qint64 unaudited = 0;
        OrderedJsonList recent;
        // The loop must not stop once the recent list is full, because the unaudited count covers
        // every voucher. With 20 vouchers, 5 of them at audit status 0, the answer holds
        // voucher_count 20, unaudited_count 5 and 8 recent entries.
        for (const LocalVoucher &voucher : vouchers) {
            if (voucher.auditStatus == 0)
                ++unaudited;
            if (qsizetype(recent.size()) < maxRecentVouchers) {
                recent.push_back(OrderedJsonMap{
                    {"voucher_no", AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo)},
                    {"resume", shortResume(voucher.resume)},
                    {"audit_status", voucher.auditStatus}});
            }
        }
        answer.set(QStringLiteral("voucher_count"), qint64(vouchers.size()));
        answer.set(QStringLiteral("unaudited_count"), unaudited);
        answer.set(QStringLiteral("recent"), recent);
    }
};

} // namespace

QCoro::Task<> DesktopBridgeService::_pollRelays()
{
    if (_relaysBusy || !_running)
        co_return;
    // Set before the first await. Ticks come every 4 s and do not wait for one another, so a slow
    // pass would otherwise overlap with the next and answer the same request twice.
    _relaysBusy = true;
    const Lifetime alive = _lifetime;
    try {
        const std::vector<MobileRelayRequest> requests = co_await _relayApi.listPendingDesktopRelays();
        for (const MobileRelayRequest &request : requests) {
            // The token comes first: _running is a member and may be read only while the bridge
            // exists. Requests left over after a stop are not answered in this pass.
            if (alive.expired() || !_running)
                break;
            co_await _answerRelay(request);
        }
    } catch (...) {
        // A failed listing loses only this pass.
    }
    // Reached after success, a stop or an exception alike, so the flag cannot stay set on a living
    // bridge.
    if (!alive.expired())
        _relaysBusy = false;
}

// Catches its own failures, so one bad request does not end the loop in _pollRelays. The request
// is taken by value and lives in this coroutine's frame across the awaits.
QCoro::Task<> DesktopBridgeService::_answerRelay(MobileRelayRequest request)
{
    const Lifetime alive = _lifetime;
    // Carries the error text out of the handler, since C++ forbids co_await inside a catch block.
    QString failure;
    try {
        const OrderedJsonMap result = co_await _buildRelayResult(request);
        if (alive.expired())
            co_return;
        co_await _relayApi.completeDesktopRelay(true, request.requestId, result);
        co_return;
    } catch (...) {
        failure = AgentAnswerText::errorText(std::current_exception());
    }
    if (alive.expired())
        co_return;
    try {
        co_await _relayApi.completeDesktopRelay(false, request.requestId, std::nullopt, failure);
    } catch (...) {
        // The request stays pending; a later tick answers it again.
    }
}

QCoro::Task<OrderedJsonMap> DesktopBridgeService::_buildRelayResult(MobileRelayRequest request)
{
    // Only the books of the request's own company are read.
    const QString taxId = request.taxId.trimmed();
    const QString period = request.period.trimmed();
    // The answer repeats the trimmed tax id and period, the same values the ledger is asked with.
    OrderedJsonMap answer = RelayAnswerRules::head(request.kind, taxId, period);

    if (request.kind == QLatin1String("reports")) {
        const QString reportType = RelayAnswerRules::reportTypeText(request.args);
        const std::vector<ReportLine> lines =
            co_await _ledger.buildFinancialReport(period, taxId, RelayAnswerRules::reportTypeOf(reportType));
        // Echoes the request's own wording, not the enum: "cashFlow" comes back as "cashFlow",
        // although "cash_flow" selects the same report.
        RelayAnswerRules::addReport(answer, reportType, lines);
        co_return answer;
    }
    if (request.kind == QLatin1String("subject_balance")) {
        // Built before the await: GCC 12 cannot keep a braced list's array across it.
        const QStringList months(period);
        const std::vector<SubjectBalanceRow> table = co_await _ledger.subjectBalanceSheet(months, taxId);
        RelayAnswerRules::addBalances(answer, table);
        co_return answer;
    }
    if (request.kind == QLatin1String("voucher_summary")) {
        const std::vector<LocalVoucher> vouchers = co_await _ledger.listVouchers(taxId, std::nullopt, period);
        RelayAnswerRules::addVouchers(answer, vouchers);
        co_return answer;
    }
    // Each known kind has returned by now, so only an unknown one gets here.
    RelayAnswerRules::refuseKind();
}
