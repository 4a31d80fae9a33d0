/*
 * Answers questions about closed and open months and years from what the ledger reports for the
 * company's tax ID. The two listing handlers turn each record into a full row, cut it with pick
 * and write its message line from the cut row, then return all rows through okList. The two
 * single-state handlers fetch one close state and compare it with an optional expected value: a
 * mismatch gives an empty answer that states the real situation, a match gives one row. No state
 * is kept between calls.
 */
#include "agent/queries/period_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

#include <QDate>

namespace PeriodEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// These lists also set the key order of a row when no fields are asked for. carry_voucher_id is in
// none of them, so it appears only when a step requests it by name.
const QStringList periodDefaults = {"period", "closed", "has_voucher", "voucher_count", "closed_at"};
const QStringList closedPeriodDefaults = {"period", "closed", "closed_at"};
const QStringList periodCloseDefaults = {"period", "closed", "closed_at"};
const QStringList yearCloseDefaults = {"year", "closed", "closed_at"};

// An absent map key comes back as an invalid QVariant, whose toLongLong would be 0. Returning an
// empty value keeps "no voucher" apart from a voucher number.
OrderedJsonValue voucherIdValue(const QVariant &id)
{
    return id.isValid() ? OrderedJsonValue(id.toLongLong()) : OrderedJsonValue();
}

// The same rule for the typed close records, which hold the ID as an optional instead of a
// QVariant.
OrderedJsonValue voucherIdValue(const std::optional<qint64> &id)
{
    return id ? OrderedJsonValue(*id) : OrderedJsonValue();
}

// Builds the full row before projection. Keys missing from the ledger's map fall back to an empty
// text or false, except the two voucher values, which keep their absence.
OrderedJsonMap summaryRow(const QVariantMap &month)
{
    OrderedJsonMap row{{"period", month.value(QStringLiteral("period")).toString()},
                       {"closed", month.value(QStringLiteral("closed")).toBool()},
                       {"closed_at", month.value(QStringLiteral("closed_at")).toString()},
                       {"carry_voucher_id", voucherIdValue(month.value(QStringLiteral("carry_voucher_id")))},
                       {"has_voucher", month.value(QStringLiteral("has_voucher")).toBool()}};
    // The count is set only when the ledger supplied one, so vouchersText can tell an unknown
    // count from 0.
    if (month.contains(QStringLiteral("voucher_count")))
        row.set(QStringLiteral("voucher_count"), month.value(QStringLiteral("voucher_count")).toLongLong());
    return row;
}

QString vouchersText(const OrderedJsonMap &row)
{
    if (!row.value(QStringLiteral("has_voucher")).toBool())
        return QStringLiteral("无凭证");
    // Vouchers exist but the row holds no count, so the text says only that there are some. With a
    // count of 3 it reads "凭证 3 张".
    if (!row.contains(QStringLiteral("voucher_count")))
        return QStringLiteral("有凭证");
    return QStringLiteral("凭证 ") + Query::shown(row, QStringLiteral("voucher_count")) + QStringLiteral(" 张");
}

// "（" + the time + "）" when the time, trimmed, is not empty.
QString closeTimeInParentheses(const QString &closedAt)
{
    return closedAt.trimmed().isEmpty() ? QString() : QStringLiteral("（") + closedAt + QStringLiteral("）");
}

// Tries three sources in turn. An unreadable year filter is treated like a missing one and falls
// through to the query month.
int yearOfQuery(const LedgerQueryRequest &request)
{
    if (const std::optional<qint64> year = Query::intFilter(request.filters, QStringLiteral("year")))
        return int(*year);
    bool ok = false;
    // "2024-05" gives 2024. A period shorter than four characters skips the conversion and leaves
    // ok false, which selects the current year below.
    const int year = request.period.size() >= 4 ? request.period.left(4).toInt(&ok) : 0;
    return ok ? year : QDate::currentDate().year();
}

} // namespace PeriodEntitiesImpl

namespace PeriodEntities {

QCoro::Task<AgentStepLocalResult> periods(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using PeriodEntitiesImpl::Query;
    // The year stays text here because the ledger call takes it as an optional string; yearClose
    // needs a number and uses yearOfQuery instead.
    const QString year = Query::textFilter(request.filters, QStringLiteral("year"));
    const std::optional<bool> closed = Query::boolFilter(request.filters, QStringLiteral("closed"));
    // A blank year is passed as none, so the months are not narrowed to an empty text. As the
    // limit is applied inside this call, the hit_count of the answer is the number of months
    // returned, not of all the company has.
    auto reading = query.ledger().listPeriodSummaries(closed, request.limit, request.company.taxId,
                                                      year.isEmpty() ? std::nullopt : std::optional<QString>(year));
    const std::vector<QVariantMap> months = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const QVariantMap &month : months) {
        OrderedJsonMap row = Query::pick(request.fields, PeriodEntitiesImpl::summaryRow(month),
                                         PeriodEntitiesImpl::periodDefaults);
        // The line must be built before the row is moved into the list below.
        lines << AgentAnswerText::periodZh(Query::shown(row, QStringLiteral("period"))) + QLatin1Char(' ')
                     + (row.value(QStringLiteral("closed")).toBool() ? QStringLiteral("已结账") : QStringLiteral("未结账"))
                     + QStringLiteral(" · ") + PeriodEntitiesImpl::vouchersText(row);
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("period"), QStringLiteral("当前企业还没有属期/凭证月份记录。"));
    // The number is taken here, ahead of the call that moves rows away; inside that call the order
    // in which arguments are evaluated is not fixed.
    const QString head = QStringLiteral("属期 ") + QString::number(rows.size()) + QStringLiteral(" 个：");
    co_return Query::okList(QStringLiteral("period"), Query::listing(head, lines), std::move(rows));
}

QCoro::Task<AgentStepLocalResult> closedPeriods(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using PeriodEntitiesImpl::Query;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    auto reading = query.ledger().listClosedPeriods(request.company.taxId);
    const std::vector<PeriodCloseInfo> months = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    // Walks the ledger's list from its back, so newest first depends on the ledger returning the
    // oldest month first. The limit counts rows kept, not months looked at: with limit 12 and a
    // keyword, skipped months do not use up places.
    for (auto it = months.crbegin(); it != months.crend() && qsizetype(rows.size()) < request.limit; ++it) {
        // A month passes if either text contains the keyword, case-sensitively. "2024-05" thus
        // finds May 2024 itself and also an earlier month whose close time contains that text.
        if (!keyword.isEmpty() && !it->period.contains(keyword) && !it->closedAt.contains(keyword))
            continue;
        OrderedJsonMap row = Query::pick(request.fields,
                                         {{"period", it->period},
                                          {"closed", it->closed},
                                          {"closed_at", it->closedAt},
                                          {"carry_voucher_id", PeriodEntitiesImpl::voucherIdValue(it->carryVoucherId)}},
                                         PeriodEntitiesImpl::closedPeriodDefaults);
        lines << AgentAnswerText::periodZh(Query::shown(row, QStringLiteral("period"))) + QStringLiteral("已结账")
                     + PeriodEntitiesImpl::closeTimeInParentheses(
                         row.contains(QStringLiteral("closed_at")) ? Query::shown(row, QStringLiteral("closed_at")) : QString());
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("closed_period"), QStringLiteral("还没有已结账的月份。"));
    const QString head = QStringLiteral("已结账月份 ") + QString::number(rows.size()) + QStringLiteral(" 个：");
    co_return Query::okList(QStringLiteral("closed_period"), Query::listing(head, lines), std::move(rows));
}

QCoro::Task<AgentStepLocalResult> periodClose(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using PeriodEntitiesImpl::Query;
    auto reading = query.ledger().getPeriodClose(request.company.taxId, request.period);
    const PeriodCloseInfo state = co_await reading;
    // The filter states what the asker expects and does not choose among records. Without it the
    // state is reported as it is.
    const std::optional<bool> expected = Query::boolFilter(request.filters, QStringLiteral("closed"));
    const QString pz = AgentAnswerText::periodZh(request.period);
    // Asking for closed true while the month is open gives no rows and hit_count 0, with the
    // message that it is not closed yet. The text is therefore the opposite of the expectation.
    if (expected && *expected != state.closed)
        co_return query.emptyAnswer(QStringLiteral("period_close"),
                                    pz + (*expected ? QStringLiteral("尚未结账。") : QStringLiteral("已经结账了。")));

    std::vector<OrderedJsonMap> rows{Query::pick(request.fields,
                                                 {{"period", request.period},
                                                  {"closed", state.closed},
                                                  {"closed_at", state.closedAt},
                                                  {"carry_voucher_id", PeriodEntitiesImpl::voucherIdValue(state.carryVoucherId)}},
                                                 PeriodEntitiesImpl::periodCloseDefaults)};
    // The message reads the ledger's state and not the projected row, so asking for a few fields
    // cannot change its wording. Both branches are made QString because string-builder
    // concatenation would give them different types.
    const QString message = state.closed
        ? QString(pz + QStringLiteral("已经结账") + PeriodEntitiesImpl::closeTimeInParentheses(state.closedAt) + QStringLiteral("。"))
        : QString(pz + QStringLiteral("尚未结账。"));
    // An open month is a found answer too: the count is 1 and no_data stays false.
    co_return Query::okList(QStringLiteral("period_close"), message, std::move(rows), {.hitCount = 1});
}

QCoro::Task<AgentStepLocalResult> yearClose(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using PeriodEntitiesImpl::Query;
    // The year is settled once, and the lookup, the row and the messages all use this value. A
    // year filter of 2023 wins over a query month of "2024-05".
    const int year = PeriodEntitiesImpl::yearOfQuery(request);
    auto reading = query.ledger().getYearClose(request.company.taxId, year);
    const YearCloseState state = co_await reading;
    const std::optional<bool> expected = Query::boolFilter(request.filters, QStringLiteral("closed"));
    const QString yearText = QString::number(year);
    // As in periodClose, a mismatch becomes an empty answer: expecting false for a year that is
    // closed reports that it is already closed.
    if (expected && *expected != state.closed)
        co_return query.emptyAnswer(QStringLiteral("year_close"),
                                    yearText + (*expected ? QStringLiteral("年尚未年结。") : QStringLiteral("年已经年结了。")));

    // The year goes into the row as a number, whereas the month rows carry their period as text.
    std::vector<OrderedJsonMap> rows{Query::pick(request.fields,
                                                 {{"year", year},
                                                  {"closed", state.closed},
                                                  {"closed_at", state.closedAt},
                                                  {"carry_voucher_id", PeriodEntitiesImpl::voucherIdValue(state.carryVoucherId)}},
                                                 PeriodEntitiesImpl::yearCloseDefaults)};
    const QString message = state.closed
        ? QString(yearText + QStringLiteral("年已经年结") + PeriodEntitiesImpl::closeTimeInParentheses(state.closedAt) + QStringLiteral("。"))
        : QString(yearText + QStringLiteral("年尚未年结。"));
    // One year gives exactly one row, whether it is closed or open, so the count is fixed at 1.
    co_return Query::okList(QStringLiteral("year_close"), message, std::move(rows), {.hitCount = 1});
}

} // namespace PeriodEntities
