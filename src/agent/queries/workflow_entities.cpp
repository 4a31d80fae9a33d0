/*
 * Turns posting tasks, to-dos, operation log entries, declaration files and partners into result
 * rows with a Chinese summary text. Each coroutine takes its filters from the request, awaits one
 * ledger list and walks it until the limit is reached, skipping what does not match. A match is
 * projected with Query::pick and written as a text line from the projected row; only then is the
 * row moved into the result, so rows and lines stay in step. The helpers sit in a namespace of
 * their own, which each coroutine opens inside its body.
 */
#include "agent/queries/workflow_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "models/audit_log_item.h"
#include "models/declare_partner_item.h"
#include "models/declare_report_file.h"
#include "models/workbench_todo_row.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>

namespace WorkflowEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// The names in these five lists must match keys of the row built for the same entity. Fields such
// as posting_id, balanced, tax_id or has_phone are written into the full rows but are not among
// the defaults.
const QStringList postingTaskDefaults = {"period", "status_label", "summary", "source_file_name", "error_msg"};
const QStringList declareReportDefaults = {"period", "report_type_label", "file_name", "has_file"};
const QStringList todoDefaults = {"company_name", "todo_type", "count"};
const QStringList auditDefaults = {"created_at", "action_label", "summary", "operator_name"};
const QStringList partnerDefaults = {"name", "position", "salary", "join_date", "has_id"};

// An unknown status keeps its number in the label, so 7 reads 状态7 and does not pass for one of the
// four known states.
QString postingStatusLabel(qint64 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("待处理");
    case 1:
        return QStringLiteral("进行中");
    case 2:
        return QStringLiteral("已完成");
    case 3:
        return QStringLiteral("失败");
    default:
        return QStringLiteral("状态") + QString::number(status);
    }
}

// A flag of the source that counts only when it is exactly true.
bool exactlyTrue(const QVariant &value)
{
    // The type check matters because toBool alone would also accept the number 1 or the text
    // "true"; both count as false here.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Builds the full row, before any projection, from a loosely typed map. The caller filters on this
// row, so the flags in it must already be settled by exactlyTrue.
OrderedJsonMap postingTaskRow(const QVariantMap &task)
{
    // A key missing from the map yields an invalid QVariant, whose toString is empty, so an absent
    // text needs no check of its own.
    const auto text = [&task](const char *key) { return task.value(QLatin1String(key)).toString(); };
    const qint64 status = task.value(QStringLiteral("status")).toLongLong(); // none counts as 0
    return {{"posting_id", text("posting_id")},
            {"status", status},
            {"summary", text("summary")},
            {"error_msg", text("error_msg")},
            {"balanced", exactlyTrue(task.value(QStringLiteral("balanced")))},
            {"period", text("period")},
            {"source_file_name", text("source_file_name")},
            {"has_source_file", exactlyTrue(task.value(QStringLiteral("has_source_file")))},
            {"updated_at", text("updated_at")},
            {"status_label", postingStatusLabel(status)}};
}

// Only the label goes through this mapping: "income" gets the display name of "profit" and
// "cash_flow" that of "cashflow". The report_type field of the row keeps the stored type.
QString reportTypeLabel(const QString &type)
{
    // The agent's own names of two statements.
    if (type == QLatin1String("income"))
        return declareReportDisplayName(QStringLiteral("profit"));
    if (type == QLatin1String("cash_flow"))
        return declareReportDisplayName(QStringLiteral("cashflow"));
    return declareReportDisplayName(type);
}

QString todoTypeLabel(const QString &type)
{
    if (type == QLatin1String("posting"))
        return QStringLiteral("待分录");
    if (type == QLatin1String("audit"))
        return QStringLiteral("待审核");
    if (type == QLatin1String("declare"))
        return QStringLiteral("待申报");
    return type;
}

// A text the projection may have left out: empty then.
QString textOrEmpty(const OrderedJsonMap &row, const QString &key)
{
    // Used where a missing field should leave nothing in the text line, and where the result is
    // tested before brackets are put around it.
    return row.value(key).toText();
}

} // namespace WorkflowEntitiesImpl

namespace WorkflowEntities {

// Keyword, month and status are applied by the ledger, while the source file and balance flags are
// tested here on the rows it returns. That split is why only these two flags change how much is
// read.
QCoro::Task<AgentStepLocalResult> postingTasks(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const std::optional<qint64> status = Query::intFilter(request.filters, QStringLiteral("status"));
    const QString month = Query::textFilter(request.filters, QStringLiteral("period"));
    const std::optional<bool> hasSourceFile = Query::boolFilter(request.filters, QStringLiteral("has_source_file"));
    const std::optional<bool> balanced = Query::boolFilter(request.filters, QStringLiteral("balanced"));
    // A filtered scan looks further back, within a fixed window.
    const int readLimit = hasSourceFile || balanced ? std::clamp(request.limit * 3, 1, 50) : request.limit;
    // An empty month is passed as "no month", which leaves the tasks unrestricted by period; the
    // period of the request itself is not used for the read.
    auto reading = query.ledger().listLocalPostingTaskSummaries(
        keyword, readLimit, month.isEmpty() ? std::nullopt : std::optional<QString>(month), status, request.company.taxId);
    const std::vector<QVariantMap> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const QVariantMap &task : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // The flags are tested on the full row because the projection below may drop them. Testing
        // the projected row would make the result depend on which fields were asked for.
        OrderedJsonMap full = postingTaskRow(task);
        if (!Query::flagPasses(hasSourceFile, full.value(QStringLiteral("has_source_file")).toBool())
            || !Query::flagPasses(balanced, full.value(QStringLiteral("balanced")).toBool()))
            continue;
        OrderedJsonMap row = Query::pick(request.fields, full, postingTaskDefaults);
        // Taken from the projected row, so an error message that was not among the chosen fields
        // does not slip into the text either.
        const QString error = textOrEmpty(row, QStringLiteral("error_msg"));
        lines << Query::shown(row, QStringLiteral("period")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("status_label"))
                + QLatin1Char(' ') + textOrEmpty(row, QStringLiteral("source_file_name")) + QLatin1Char(' ')
                + textOrEmpty(row, QStringLiteral("summary"))
                + (Query::filled(error) ? QStringLiteral("（") + error + QStringLiteral("）") : QString());
        // The move comes last because the text line above still reads from row.
        rows.push_back(std::move(row));
    }
    const QString entity = QStringLiteral("posting_task");
    if (rows.empty()) {
        // The request's period serves only for the wording of the empty answer when no month
        // filter was given.
        const QString hintMonth = month.isEmpty() ? request.period : month;
        co_return query.emptyAnswer(entity, AgentAnswerText::periodZh(hintMonth) + QStringLiteral("还没有相关智能分录任务。"));
    }
    const QString head = QStringLiteral("智能分录任务 ") + QString::number(rows.size()) + QStringLiteral(" 条：");
    co_return Query::okList(entity, Query::listing(head, lines), std::move(rows));
}

// The ledger call takes no arguments, so company, type and keyword are all matched in the loop,
// and the limit counts only to-dos that passed.
QCoro::Task<AgentStepLocalResult> todos(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString type = Query::textFilter(request.filters, QStringLiteral("todo_type"));
    // A reference is enough here: request belongs to the coroutine frame and outlives the
    // suspension below.
    const QString &ownTaxId = request.company.taxId;
    auto reading = query.ledger().listTodos();
    const std::vector<WorkbenchTodoRow> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const WorkbenchTodoRow &todo : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // An empty own tax id switches the company test off. The type must be equal, while the
        // keyword may be any part of the company name or of the raw type; the Chinese label is not
        // searched.
        if ((!ownTaxId.isEmpty() && todo.taxId != ownTaxId) || (!type.isEmpty() && todo.todoType != type)
            || (!keyword.isEmpty() && !todo.companyName.contains(keyword) && !todo.todoType.contains(keyword)))
            continue;
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"todo_type", todo.todoType},
                                          {"count", todo.count},
                                          {"company_name", todo.companyName},
                                          {"tax_id", todo.taxId}},
                                         todoDefaults);
        lines << Query::shown(row, QStringLiteral("company_name")) + QLatin1Char(' ')
                + todoTypeLabel(textOrEmpty(row, QStringLiteral("todo_type"))) + QStringLiteral(" × ")
                + Query::shown(row, QStringLiteral("count"));
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("todo"), QStringLiteral("工作台还没有相关待办。"));
    const QString head = QStringLiteral("待办 ") + QString::number(rows.size()) + QStringLiteral(" 项：");
    co_return Query::okList(QStringLiteral("todo"), Query::listing(head, lines), std::move(rows));
}

// The ledger applies target_type and the company; action and keyword are matched here, after the
// read. A target_type filter alone therefore does not need a larger read.
QCoro::Task<AgentStepLocalResult> auditLogs(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString action = Query::textFilter(request.filters, QStringLiteral("action"));
    const QString targetType = Query::textFilter(request.filters, QStringLiteral("target_type"));
    // A filtered scan looks further back, within a fixed window.
    const int readLimit = action.isEmpty() && keyword.isEmpty() ? request.limit : std::clamp(request.limit * 5, 1, 100);
    auto reading = query.ledger().listAuditLogs(readLimit, targetType.isEmpty() ? std::nullopt : std::optional<QString>(targetType),
                                                request.company.taxId);
    const std::vector<AuditLogItem> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const AuditLogItem &entry : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // Worked out before the filter because the keyword may match the label as well as the
        // stored action; the same text then goes into the row.
        const QString label = entry.actionLabel();
        // The action filter accepts a part of the stored action, so "del" keeps "delete". Both
        // filters must hold when both are given, but for the keyword one match among summary,
        // action, label and operator name is enough.
        if ((!action.isEmpty() && !entry.action.contains(action))
            || (!keyword.isEmpty() && !entry.summary.contains(keyword) && !entry.action.contains(keyword)
                && !label.contains(keyword) && !entry.operatorName.contains(keyword)))
            continue;
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"action", entry.action},
                                          {"action_label", label},
                                          {"target_type", entry.targetType},
                                          {"target_id", entry.targetId},
                                          {"summary", entry.summary},
                                          {"operator_name", entry.operatorName},
                                          {"created_at", entry.createdAt}},
                                         auditDefaults);
        // The operator is bracketed at the end of the line only when there is one to show, which
        // avoids an empty pair of brackets.
        const QString operatorName = textOrEmpty(row, QStringLiteral("operator_name"));
        lines << Query::shown(row, QStringLiteral("created_at")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("action_label"))
                + QLatin1Char(' ') + Query::shown(row, QStringLiteral("summary"))
                + (Query::filled(operatorName) ? QStringLiteral("（") + operatorName + QStringLiteral("）") : QString());
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("audit_log"), QStringLiteral("还没有相关操作审计记录。"));
    const QString head = QStringLiteral("操作记录 ") + QString::number(rows.size()) + QStringLiteral(" 条：");
    co_return Query::okList(QStringLiteral("audit_log"), Query::listing(head, lines), std::move(rows));
}

// Only the month and the company go to the ledger. Report type, file flag and keyword are tested
// on the returned list, and the answer shape then decides between a listing and a one-sentence
// reply.
QCoro::Task<AgentStepLocalResult> declareReports(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString reportType = Query::textFilter(request.filters, QStringLiteral("report_type"));
    const QString periodFilter = Query::textFilter(request.filters, QStringLiteral("period"));
    // The period filter wins over the request's period. The same month is used for the read, the
    // wording and the period reported with the result, so the three cannot disagree.
    const QString month = periodFilter.isEmpty() ? request.period : periodFilter;
    const std::optional<bool> hasFile = Query::boolFilter(request.filters, QStringLiteral("has_file"));
    const QString answerShape = AgentAnswerText::argumentText(request.filters.value(QStringLiteral("answer_shape")));
    auto reading = query.ledger().listDeclareReports(month, request.company.taxId);
    const std::vector<DeclareReportFile> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const DeclareReportFile &report : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        const QString label = reportTypeLabel(report.reportType);
        // The type filter compares the stored type, before reportTypeLabel maps it. has_file is
        // derived from the path with the same Query::filled test that fills the row field below.
        if ((!reportType.isEmpty() && report.reportType != reportType) || !Query::flagPasses(hasFile, Query::filled(report.filePath))
            || (!keyword.isEmpty() && !report.reportType.contains(keyword) && !report.fileName.contains(keyword)))
            continue;
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"period", report.period},
                                          {"report_type", report.reportType},
                                          {"report_type_label", label},
                                          {"file_name", report.fileName},
                                          {"has_file", Query::filled(report.filePath)},
                                          {"updated_at", report.updatedAt}},
                                         declareReportDefaults);
        lines << Query::shown(row, QStringLiteral("report_type_label")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("file_name"))
                + (row.value(QStringLiteral("has_file")).toBool() ? QString() : QStringLiteral("（缺文件）"));
        rows.push_back(std::move(row));
    }

    const QString entity = QStringLiteral("declare_report");
    const QString monthZh = AgentAnswerText::periodZh(month);
    if (rows.empty()) {
        // The fallback wording is prepared first and handed to existenceEmptyMessage together with
        // the filters and the month. The result carries an explicit hit count of 0.
        const QString fallback = query.emptyForAsk(monthZh + QStringLiteral("还没有本地申报三大表文件登记。"));
        co_return Query::okList(entity, Query::existenceEmptyMessage(request.filters, QStringLiteral("申报三大表文件"), fallback, month),
                                {}, {.answerShape = answerShape, .hitCount = 0, .keyword = keyword, .period = month});
    }
    if (answerShape == QLatin1String("existence")) {
        // The count is taken before the call because the same call moves rows away, and the order
        // in which arguments are evaluated is not fixed.
        const qint64 count = qint64(rows.size());
        co_return Query::okList(entity, monthZh + QStringLiteral("已有申报三大表文件 ") + QString::number(count) + QStringLiteral(" 份。"),
                                std::move(rows),
                                {.agg = QStringLiteral("count"), .answerShape = answerShape, .hitCount = count, .period = month});
    }
    const QString head = monthZh + QStringLiteral("申报表登记 ") + QString::number(rows.size()) + QStringLiteral(" 份：");
    co_return Query::okList(entity, Query::listing(head, lines), std::move(rows), {.answerShape = answerShape, .period = month});
}

// The ledger narrows by company only; the three presence flags and the keyword are tested here.
// The keyword looks at name and position alone, so it cannot be used to search the ID number,
// phone or e-mail.
QCoro::Task<AgentStepLocalResult> declarePartners(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const std::optional<bool> hasId = Query::boolFilter(request.filters, QStringLiteral("has_id"));
    const std::optional<bool> hasPhone = Query::boolFilter(request.filters, QStringLiteral("has_phone"));
    const std::optional<bool> hasEmail = Query::boolFilter(request.filters, QStringLiteral("has_email"));
    auto reading = query.ledger().listDeclarePartners(request.company.taxId);
    const std::vector<DeclarePartnerItem> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const DeclarePartnerItem &partner : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // Each flag filter has three states: absent keeps everyone, true keeps partners whose
        // field is filled, and false keeps those who lack it.
        if (!Query::flagPasses(hasId, Query::filled(partner.sfz)) || !Query::flagPasses(hasPhone, Query::filled(partner.phone))
            || !Query::flagPasses(hasEmail, Query::filled(partner.email))
            || (!keyword.isEmpty() && !partner.name.contains(keyword) && !partner.position.contains(keyword)))
            continue;
        // Only yes/no flags stand for the ID number, the phone and the e-mail address.
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"name", partner.name},
                                          {"position", partner.position},
                                          {"salary", partner.salary},
                                          {"join_date", partner.joinDate},
                                          {"has_id", Query::filled(partner.sfz)},
                                          {"has_phone", Query::filled(partner.phone)},
                                          {"has_email", Query::filled(partner.email)}},
                                         partnerDefaults);
        // The pointer is null when the projection left salary out, so it must be checked before
        // use. It points into row and is therefore read before row is moved.
        const OrderedJsonValue *salary = row.find(QStringLiteral("salary"));
        lines << Query::shown(row, QStringLiteral("name")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("position"))
                + (salary && salary->toDouble() > 0 ? QStringLiteral(" 工资 ") + twoDecimalText(salary->toDouble()) : QString())
                + (row.value(QStringLiteral("has_id")).toBool() ? QString() : QStringLiteral("〔缺证件号〕"));
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("declare_partner"), QStringLiteral("还没有符合条件的合伙人/股东登记。"));
    // This is the number of partners listed, which the limit may have cut short, and it is read
    // before rows are moved.
    const QString head = QStringLiteral("合伙人 ") + QString::number(rows.size()) + QStringLiteral(" 人：");
    co_return Query::okList(QStringLiteral("declare_partner"), Query::listing(head, lines), std::move(rows));
}

} // namespace WorkflowEntities
