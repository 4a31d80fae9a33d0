/*
 * Builds JSON requests for the declaration endpoints and turns the replies into model values. Tax
 * ids are trimmed and periods stripped of separators on the way out. Work that runs on the server
 * comes back as a task: run and issueBlueInvoice obtain its id, and waitTask polls getTask with it
 * until the task ends or the deadline passes. A task reply without a data object throws, while
 * status, message number and payroll reads fall back to defaults. The client and clock are held by
 * reference, so both must outlive any coroutine still running.
 */
#include "api/declare_api.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/endpoint_checks.h"
#include "models/json_read.h"

#include <QJsonArray>

namespace {

// Throws ApiException when data is missing or not an object, so polling never continues on a task
// view built from nothing.
DeclareTaskView taskOf(const QJsonObject &reply)
{
    return DeclareTaskView::fromJson(dataObjectOrFail(reply, QStringLiteral("申报任务响应为空")));
}

// More lenient than taskOf: toObject() yields an empty object when data is missing or of another
// type, so fromJson is still called and no exception is raised here.
DeclareXphoneStatus xphoneOf(const QJsonObject &reply)
{
    return DeclareXphoneStatus::fromJson(reply.value("data").toObject());
}

} // namespace

// "2024-05", " 2024/05 " and "2024.05" all give "202405". Only separators go: nothing is padded or
// validated, so "2024-5" gives "20245" and a blank period gives an empty string.
QString DeclareApi::toYyyyMm(const QString &period)
{
    QString text = period.trimmed();
    text.remove('-').remove('/').remove('.');
    return text;
}

// Parameters are taken by value, here and in the other coroutines, because the frame must own them
// across suspension; a reference to a caller's temporary could dangle by the time the reply
// arrives.
QCoro::Task<DeclarePeriodStatus> DeclareApi::getPeriodStatus(QString period, QString taxId)
{
    const QueryMap query{{"tax_id", taxId.trimmed()}, {"period", toYyyyMm(period)}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/declare/period_status"), query);
    const QJsonValue data = reply.value("data");
    // A reply without a data object counts as a period with no status, not as an error. The
    // default receives the period and tax id as the caller wrote them, not the normalised forms
    // sent in the query.
    co_return data.isObject() ? DeclarePeriodStatus::fromJson(data.toObject()) : DeclarePeriodStatus::empty(period, taxId);
}

QCoro::Task<IitDeclarationStatus> DeclareApi::getIitStatus(QString period, QString taxId)
{
    const QueryMap query{{"tax_id", taxId.trimmed()}, {"period", toYyyyMm(period)}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/declare/iit_status"), query);
    const QJsonValue data = reply.value("data");
    // As with the period status, missing data is an answer here, namely undeclared; request
    // failures still propagate to the awaiting caller.
    co_return data.isObject() ? IitDeclarationStatus::fromJson(data.toObject()) : IitDeclarationStatus::undeclared();
}

QCoro::Task<ResolvedDeclareStatus> DeclareApi::resolveDeclareStatus(QString period, QString taxId)
{
    // The defaults are set up first so that each catch below has nothing to restore: a failed
    // fetch simply leaves its value untouched.
    DeclarePeriodStatus periodStatus = DeclarePeriodStatus::empty(period, taxId);
    IitDeclarationStatus iitStatus = IitDeclarationStatus::undeclared();

    // Both requests are under way before either is awaited.
    QCoro::Task<IitDeclarationStatus> iitFetch = getIitStatus(period, taxId);
    QCoro::Task<DeclarePeriodStatus> periodFetch = getPeriodStatus(period, taxId);
    bool answered = true;
    // Each fetch has its own try block, so losing one answer does not discard the other, and the
    // second task is still awaited after the first fails.
    try {
        iitStatus = co_await std::move(iitFetch);
    } catch (...) {
        answered = false;
    }
    try {
        periodStatus = co_await std::move(periodFetch);
    } catch (...) {
        answered = false;
    }
    // The merge runs even when one side is a default. If only the period fetch failed, the result
    // is the empty period merged with the real income tax status, and answered is false to tell it
    // from a full reply.
    co_return ResolvedDeclareStatus{iitStatus, periodStatus.mergeWithIit(iitStatus), answered};
}

// The result is keyed by the tax id the server reports, not the one requested. A company the reply
// leaves out has no entry, so callers must handle a missing key.
QCoro::Task<QMap<QString, DeclarePeriodStatus>> DeclareApi::batchPeriodStatus(bool includeUpstream, QString period,
                                                                             QStringList taxIds)
{
    QMap<QString, DeclarePeriodStatus> statuses;
    QJsonArray ids;
    for (const QString &taxId : taxIds) {
        if (!taxId.trimmed().isEmpty())
            ids.append(taxId.trimmed());
    }
    // With only blank ids, or none, the empty map is returned without a request.
    if (ids.isEmpty())
        co_return statuses;

    const QJsonObject body{{"period", toYyyyMm(period)}, {"tax_ids", ids}, {"include_upstream", includeUpstream}};
    const QJsonObject reply = co_await _client.postJson(QStringLiteral("/api/v1/declare/period_status/batch"), body);
    // Rows that are not objects or carry no tax id are skipped rather than failing the batch. If
    // an id occurs twice, insert replaces the value and the later row wins.
    for (const QJsonValue &row : reply.value("data").toArray()) {
        if (!row.isObject())
            continue;
        const DeclarePeriodStatus status = DeclarePeriodStatus::fromJson(row.toObject());
        if (!status.taxId.isEmpty())
            statuses.insert(status.taxId, status);
    }
    co_return statuses;
}

// Submits the declaration and returns the task as first reported, without waiting for it. Tax id
// and goal are sent even when blank; the period, reports and employees keys are left out when
// there is nothing to send.
QCoro::Task<DeclareTaskView> DeclareApi::run(std::vector<IitEmployeeRow> employees, QString goal, QString period,
                                             std::optional<DeclareReportsPayload> reports, QString taxId)
{
    QJsonObject body{{"tax_id", taxId.trimmed()}, {"goal", goal.trimmed()}};
    if (!period.trimmed().isEmpty())
        body.insert(QStringLiteral("period"), toYyyyMm(period));
    // Both tests are needed: the payload may be absent, or present but empty, and either way the
    // key is omitted.
    if (reports && !reports->isEmpty())
        body.insert(QStringLiteral("reports"), reports->toJson());
    if (!employees.empty()) {
        QJsonArray rows;
        for (const IitEmployeeRow &employee : employees)
            rows.append(employee.toServerJson());
        body.insert(QStringLiteral("employees"), rows);
    }
    co_return taskOf(co_await _client.postJson(QStringLiteral("/api/v1/declare/run"), body));
}

QCoro::Task<DeclareTaskView> DeclareApi::getTask(QString taskId)
{
    // The id is checked while the path is built, so a refused id throws before the client is
    // called.
    const QString path =
        QStringLiteral("/api/v1/declare/tasks/") + pathSegmentOrRefuse(taskId, QStringLiteral("任务号为空"));
    co_return taskOf(co_await _client.get(path));
}

// A task that has already ended is returned after one fetch, with no sleep. The outcome is not
// examined here; the caller reads it from the returned view.
QCoro::Task<DeclareTaskView> DeclareApi::waitTask(QString taskId)
{
    DeclareTaskView task = co_await getTask(taskId);
    // Taken after the first fetch, so the time that request needs does not count against the
    // limit.
    const WaitClock::TimePoint deadline = _clock.now() + pollLimit;
    while (!task.hasEnded()) {
        // The check precedes the sleep, so one more poll can land past the deadline. With instant
        // replies the check at 180 s still passes, the task is fetched again at 182 s, and only
        // then does the wait throw. The timeout ends the polling alone; no cancellation is sent to
        // the server.
        if (_clock.now() > deadline)
            throw ApiException(QStringLiteral("任务超时，请稍后查看：") + task.taskId);
        co_await _clock.sleep(pollInterval);
        // Later polls use the id from the latest reply rather than the argument.
        task = co_await getTask(task.taskId);
    }
    co_return task;
}

QCoro::Task<DeclareTaskView> DeclareApi::runAndWait(std::vector<IitEmployeeRow> employees, QString goal,
                                                    QString period, std::optional<DeclareReportsPayload> reports,
                                                    QString taxId)
{
    // A failed submission propagates before any polling starts. The arguments are moved because
    // they are not needed afterwards.
    const DeclareTaskView started =
        co_await run(std::move(employees), std::move(goal), std::move(period), std::move(reports), std::move(taxId));
    co_return co_await waitTask(started.taskId);
}

// Submits the invoice and waits under the same interval and limit as waitTask, so a timeout can be
// thrown after the server has already accepted the request. Buyer kind 1 is sent as "1", and 0, 2
// or any other value as "0".
QCoro::Task<DeclareTaskView> DeclareApi::issueBlueInvoice(BlueInvoiceRequest invoice)
{
    const QJsonObject body{
        {"tax_id", invoice.taxId.trimmed()},
        {"gmf_nsrmc", invoice.buyerName.trimmed()},
        {"gmf_nsrsbh", invoice.buyerTaxId.trimmed()},
        {"gmf_lx", invoice.buyerKind == 1 ? "1" : "0"},
        {"amount", invoice.amount},
        {"tax_rate", invoice.taxRate},
        {"goods_name", invoice.goodsName.trimmed()},
        {"fplxdm", "030"},
    };
    const QJsonObject reply = co_await _client.postJson(QStringLiteral("/api/v1/declare/invoice/blue"), body);
    const QString taskId = taskOf(reply).taskId;
    co_return co_await waitTask(taskId);
}

// Records the report's metadata; no file content is sent. The reply is discarded, here and in the
// next two methods, so normal completion means only that postJson did not throw.
QCoro::Task<> DeclareApi::saveReport(QString fileName, QString period, QString reportType, QString taxId)
{
    const QJsonObject body{
        {"tax_id", taxId.trimmed()},
        {"period", toYyyyMm(period)},
        {"report_type", reportType.trimmed()},
        {"file_name", fileName.trimmed()},
        {"file_url", ""},
    };
    co_await _client.postJson(QStringLiteral("/api/v1/declare/reports"), body);
}

QCoro::Task<> DeclareApi::savePartners(std::vector<DeclarePartnerItem> list, QString taxId)
{
    // An empty vector still sends a request, with an empty list.
    QJsonArray partners;
    for (const DeclarePartnerItem &partner : list)
        partners.append(partner.toJson());
    const QJsonObject body{{"tax_id", taxId.trimmed()}, {"list", partners}};
    co_await _client.postJson(QStringLiteral("/api/v1/declare/partners"), body);
}

// All five parameters are QString and follow alphabetical order, not the order of the body, so
// swapped arguments compile unnoticed. Blank values are sent as empty strings, unlike the optional
// fields of run.
QCoro::Task<> DeclareApi::saveLegalPerson(QString hireDate, QString idNo, QString mobile, QString name, QString taxId)
{
    const QJsonObject body{
        {"tax_id", taxId.trimmed()},
        {"legal_name", name.trimmed()},
        {"legal_id_no", idNo.trimmed()},
        {"legal_mobile", mobile.trimmed()},
        {"legal_hire_date", hireDate.trimmed()},
    };
    co_await _client.postJson(QStringLiteral("/api/v1/declare/legal_person"), body);
}

QCoro::Task<DeclareXphoneStatus> DeclareApi::getXphone(QString taxId)
{
    const QueryMap query{{"tax_id", taxId.trimmed()}};
    co_return xphoneOf(co_await _client.get(QStringLiteral("/api/v1/declare/xphone"), query));
}

// Uses POST where getXphone uses GET, yet parses the reply the same way, so the caller gets the
// status without a second read.
QCoro::Task<DeclareXphoneStatus> DeclareApi::allocateXphone(QString taxId)
{
    const QJsonObject body{{"tax_id", taxId.trimmed()}};
    co_return xphoneOf(co_await _client.postJson(QStringLiteral("/api/v1/declare/xphone/allocate"), body));
}

QCoro::Task<DeclareXphoneStatus> DeclareApi::sendXphone(QString taxId)
{
    const QJsonObject body{{"tax_id", taxId.trimmed()}};
    co_return xphoneOf(co_await _client.postJson(QStringLiteral("/api/v1/declare/xphone/send"), body));
}

// Fetches employee rows of the type run accepts. A reply without a data object gives an empty
// result instead of an exception.
QCoro::Task<IitFromPayrollResult> DeclareApi::previewIitFromPayroll(QString period, QString taxId)
{
    const QJsonObject body{{"tax_id", taxId.trimmed()}, {"period", toYyyyMm(period)}};
    const QJsonObject reply = co_await _client.postJson(QStringLiteral("/api/v1/declare/iit_employees/from_payroll"), body);
    const QJsonValue data = reply.value("data");
    if (!data.isObject())
        co_return IitFromPayrollResult{};
    json::integer(data.toObject(), QStringLiteral("missing_id_count")); // read only so a malformed reply fails
    co_return IitFromPayrollResult{json::objectList<IitEmployeeRow>(
        data.toObject(), QStringLiteral("list"), &IitEmployeeRow::fromServerJson, json::NonList::IsEmpty)};
}
