/*
 * Answers agent queries about workbench to-dos, audit log entries and registered partners. Each
 * query reads its filters, awaits one list from the ledger, and walks it in the order received
 * until enough rows have passed. A row that passes is cut down to the wanted fields by pick, and
 * its text line is built from that cut-down row, not from the source item. The lines become the
 * readable listing and the rows go along as data; when nothing passes, the query gives its empty
 * answer instead. The query object is held by reference, so it must outlive the coroutine.
 */
#include "local/agent_query/workflow_entities.h"

#include "local/agent_query/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "models/audit_log_item.h"
#include "models/declare_partner_item.h"
#include "models/workbench_todo_row.h"
#include "util/amount.h"

#include <algorithm>

namespace WorkflowEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// These lists are handed to pick next to the request's own fields. Each name must match a key that
// its query builds. Some keys are left out on purpose of being asked for by name, such as tax_id
// for to-dos and has_phone for partners.
const QStringList todoDefaults = {"company_name", "todo_type", "count"};
const QStringList auditDefaults = {"created_at", "action_label", "summary", "operator_name"};
const QStringList partnerDefaults = {"name", "position", "salary", "join_date", "has_id"};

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
    return row.value(key).toText();
}

bool filled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// No wish lets every row through. A wish of false is a real condition: has_phone = false keeps
// just the partners without a phone number.
bool flagPasses(const std::optional<bool> &wanted, bool actual)
{
    return !wanted || *wanted == actual;
}

} // namespace WorkflowEntitiesImpl

namespace WorkflowEntities {

QCoro::Task<AgentStepLocalResult> todos(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString type = Query::textFilter(request.filters, QStringLiteral("todo_type"));
    const QString &ownTaxId = request.company.taxId;
    auto reading = query.ledger().listTodos();
    const std::vector<WorkbenchTodoRow> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const WorkbenchTodoRow &todo : source) {
        // The limit counts rows that passed, not items looked at, because it is tested before the
        // filters and only kept rows are added. With a limit of 5, the walk stops at the item
        // after the fifth match. A limit of zero or less keeps nothing; the signed cast keeps that
        // comparison right for negative values.
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // An empty tax id on the company means to-dos of all companies. The type has to equal the
        // stored code, while the keyword may be any part of the company name or of that code, with
        // case counted.
        if ((!ownTaxId.isEmpty() && todo.taxId != ownTaxId) || (!type.isEmpty() && todo.todoType != type)
            || (!keyword.isEmpty() && !todo.companyName.contains(keyword) && !todo.todoType.contains(keyword)))
            continue;
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"todo_type", todo.todoType},
                                          {"count", todo.count},
                                          {"company_name", todo.companyName},
                                          {"tax_id", todo.taxId}},
                                         todoDefaults);
        // The line has to be built before the row is moved into the list below, since it reads its
        // values from the row.
        lines << Query::shown(row, QStringLiteral("company_name")) + QLatin1Char(' ')
                + todoTypeLabel(textOrEmpty(row, QStringLiteral("todo_type"))) + QStringLiteral(" × ")
                + Query::shown(row, QStringLiteral("count"));
        rows.push_back(std::move(row));
    }
    // This covers both an empty workbench and a filter that nothing matched.
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("todo"), QStringLiteral("工作台还没有相关待办。"));
    // The number is that of the rows returned, so with 8 matches and a limit of 5 the heading says
    // 5. It is taken before the rows are moved away.
    const QString head = QStringLiteral("待办 ") + QString::number(rows.size()) + QStringLiteral(" 项：");
    co_return Query::okList(QStringLiteral("todo"), Query::listing(head, lines), std::move(rows));
}

QCoro::Task<AgentStepLocalResult> auditLogs(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace WorkflowEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString action = Query::textFilter(request.filters, QStringLiteral("action"));
    const QString targetType = Query::textFilter(request.filters, QStringLiteral("target_type"));
    // A filtered scan looks further back, within a fixed window.
    const int readLimit = action.isEmpty() && keyword.isEmpty() ? request.limit : std::clamp(request.limit * 5, 1, 100);
    // The action and keyword are tested only after reading, so with either one set more entries
    // are read than are wanted: a limit of 10 reads 50, and a limit of 30 would read 150 but is
    // held to 100. The target type goes into the read itself and so does not widen it; an empty
    // one is passed as no value.
    auto reading = query.ledger().listAuditLogs(readLimit, targetType.isEmpty() ? std::nullopt : std::optional<QString>(targetType),
                                                request.company.taxId);
    const std::vector<AuditLogItem> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const AuditLogItem &entry : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        const QString label = entry.actionLabel();
        // The action filter matches any part of the stored action code. The keyword needs to be
        // found in just one of four texts: the summary, the code, its label or the operator's
        // name.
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
        // The operator is taken from the cut-down row, so the brackets disappear both when the
        // field was not wanted and when the name is blank.
        const QString operatorName = textOrEmpty(row, QStringLiteral("operator_name"));
        lines << Query::shown(row, QStringLiteral("created_at")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("action_label"))
                + QLatin1Char(' ') + Query::shown(row, QStringLiteral("summary"))
                + (filled(operatorName) ? QStringLiteral("（") + operatorName + QStringLiteral("）") : QString());
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("audit_log"), QStringLiteral("还没有相关操作审计记录。"));
    const QString head = QStringLiteral("操作记录 ") + QString::number(rows.size()) + QStringLiteral(" 条：");
    co_return Query::okList(QStringLiteral("audit_log"), Query::listing(head, lines), std::move(rows));
}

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
        // The flag filters work on the source item, so has_email can be filtered on even when it
        // is not among the wanted fields. A value of blanks alone counts as missing, here and in
        // the row's flags.
        if (!flagPasses(hasId, filled(partner.sfz)) || !flagPasses(hasPhone, filled(partner.phone))
            || !flagPasses(hasEmail, filled(partner.email))
            || (!keyword.isEmpty() && !partner.name.contains(keyword) && !partner.position.contains(keyword)))
            continue;
        // Only yes/no flags stand for the ID number, the phone and the e-mail address.
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"name", partner.name},
                                          {"position", partner.position},
                                          {"salary", partner.salary},
                                          {"join_date", partner.joinDate},
                                          {"has_id", filled(partner.sfz)},
                                          {"has_phone", filled(partner.phone)},
                                          {"has_email", filled(partner.email)}},
                                         partnerDefaults);
        // The pointer is null when the salary was left out of the row. The line then has no salary
        // part, and neither does it for a salary of zero; the row itself still carries the zero.
        const OrderedJsonValue *salary = row.find(QStringLiteral("salary"));
        lines << Query::shown(row, QStringLiteral("name")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("position"))
                + (salary && salary->toDouble() > 0 ? QStringLiteral(" 工资 ") + twoDecimalText(salary->toDouble()) : QString())
                + (row.value(QStringLiteral("has_id")).toBool() ? QString() : QStringLiteral("〔缺证件号〕"));
        rows.push_back(std::move(row));
    }
    // Reached when no partner is registered and equally when the flags or the keyword ruled all of
    // them out.
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("declare_partner"), QStringLiteral("还没有符合条件的合伙人/股东登记。"));
    const QString head = QStringLiteral("合伙人 ") + QString::number(rows.size()) + QStringLiteral(" 人：");
    co_return Query::okList(QStringLiteral("declare_partner"), Query::listing(head, lines), std::move(rows));
}

} // namespace WorkflowEntities
