/*
 * Turns the loosely typed JSON arguments of a step into one LedgerQueryRequest, passes it to the
 * handler that the dispatch table gives for the entity, and turns an unusable name or a handler's
 * exception into a failure answer. Handlers read their filters through the static readers, where
 * an unreadable number or flag counts as not given. On the way back pick cuts each record to the
 * wanted keys, listing writes the message and okList builds the summary. Nothing here changes the
 * object after construction; its question is used only for the wording of empty answers.
 */
#include "agent/queries/local_agent_ledger_query.h"

#include "agent/queries/ledger_query_table.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Absent and null both count as not given.
bool queryArgGiven(const QJsonObject &map, const QString &key)
{
    // QJsonObject::value gives Undefined for a missing key. An empty text, 0 or false still counts
    // as given, so such a value stops a fallback to another key.
    const QJsonValue value = map.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Lower-cases because its results are compared with fixed names. Filter texts go through
// textFilter instead, which keeps their case.
QString queryArgText(const QJsonObject &map, const QString &key)
{
    return AgentAnswerText::argumentText(map.value(key)).trimmed().toLower();
}

// A JSON number's integer part, clamped into the range of qint64 before it is converted.
qint64 queryTruncated(double number)
{
    // The bound lies just under 2^63 (about 9.223e18), since converting a double outside the range
    // of qint64 is undefined behaviour. 1e300 becomes 9.2e18, and -2.7 becomes -2.
    constexpr double bound = 9.2e18;
    return qint64(std::trunc(std::clamp(number, -bound, bound)));
}

// The whole text must be a decimal integer: "12" reads, while "12.5", "12abc" and a value too
// large for qint64 give none.
std::optional<qint64> queryIntegerText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QCoro::Task<AgentStepLocalResult> LocalAgentLedgerQuery::run(QJsonObject args, CompanyItem company, QString period)
{
    // "table" is read only when "entity" is absent or null. An "entity" of blanks is given but
    // empty, so it ends in the failure below even if "table" holds a name.
    const QString entity = queryArgGiven(args, QStringLiteral("entity")) ? queryArgText(args, QStringLiteral("entity"))
                                                                          : queryArgText(args, QStringLiteral("table"));
    if (entity.isEmpty())
        co_return AgentStepLocalResult::failure(QStringLiteral("请说明要查的数据类型，例如发票、凭证、银行流水、科目余额等"));

    LedgerQueryRequest request{
        .company = std::move(company),
        .period = std::move(period),
        .fields = stringList(args.value(QStringLiteral("fields"))),
        .filters = asMap(args.value(QStringLiteral("filters"))),
        .limit = clampLimit(args.value(QStringLiteral("limit"))),
        .agg = queryArgGiven(args, QStringLiteral("agg")) ? queryArgText(args, QStringLiteral("agg")) : QStringLiteral("none"),
    };
    // The step's own answer_shape wins over the one in filters. Either way it is written back
    // trimmed and lower-cased, which existenceEmptyMessage relies on for its exact comparison with
    // "existence".
    const QString shape = queryArgGiven(args, QStringLiteral("answer_shape"))
        ? queryArgText(args, QStringLiteral("answer_shape"))
        : queryArgText(request.filters, QStringLiteral("answer_shape"));
    if (!shape.isEmpty())
        request.filters.insert(QStringLiteral("answer_shape"), shape);

    const LedgerQueryEntity *found = findLedgerQueryEntity(entity);
    if (!found) {
        co_return AgentStepLocalResult::failure(
            QStringLiteral("暂不支持查询类型「") + AgentAnswerText::echoed(entity)
            + QStringLiteral("」。可查：凭证、分录、发票、流水、回单、开放项、科目余额、科目字典、固定资产、折旧、花名册、报表行、期初、"
                             "月结/年结、属期列表、总账、明细账、当前企业、客户企业列表、多企业结账/待审状态、审计日志、待办、分录任务、"
                             "申报三大表、合伙人。"));
    }
    // The co_await has to stay inside the try: an exception in the handler's coroutine surfaces
    // when its task is awaited, so returning the task unawaited would bypass the catch. The
    // handler holds a reference to this object, which must outlive the await.
    try {
        co_return co_await found->handler(*this, std::move(request));
    } catch (...) {
        co_return AgentStepLocalResult::failure(QStringLiteral("账本查询失败：")
                                                + AgentAnswerText::errorText(std::current_exception()));
    }
}

QStringList LocalAgentLedgerQuery::stringList(const QJsonValue &value)
{
    QStringList out;
    if (value.isString()) {
        // The "+" takes a run of separators as one, so "a, b，c" gives a, b and c. A separator at
        // either end still leaves an empty piece, which the loop drops.
        static const QRegularExpression separators(QStringLiteral("[,，、\\s]+"));
        for (const QString &piece : value.toString().split(separators)) {
            if (!piece.trimmed().isEmpty())
                out << piece.trimmed();
        }
    } else if (value.isArray()) {
        // List items are not split further: ["a,b"] stays the single item "a,b".
        for (const QJsonValue &item : value.toArray()) {
            const QString text = AgentAnswerText::argumentText(item).trimmed();
            if (!text.isEmpty())
                out << text;
        }
    }
    return out;
}

QJsonObject LocalAgentLedgerQuery::asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

int LocalAgentLedgerQuery::clampLimit(const QJsonValue &value)
{
    constexpr int fallback = 12;
    std::optional<qint64> read;
    if (value.isDouble())
        read = queryTruncated(value.toDouble());
    else
        read = queryIntegerText(AgentAnswerText::argumentText(value));
    // Zero and negative limits take the same fallback as unreadable ones, so 0 gives 12 rather
    // than no rows.
    if (!read || *read < 1)
        return fallback;
    // The minimum is taken in qint64 before narrowing, so even 9.2e18 becomes 30 and not a wrapped
    // int. 7.9 arrives here as 7.
    return int(std::min<qint64>(*read, 30));
}

std::optional<qint64> LocalAgentLedgerQuery::intFilter(const QJsonObject &filters, const QString &key)
{
    if (!queryArgGiven(filters, key))
        return std::nullopt;
    const QJsonValue value = filters.value(key);
    if (value.isDouble())
        return queryTruncated(value.toDouble());
    return queryIntegerText(AgentAnswerText::argumentText(value));
}

std::optional<double> LocalAgentLedgerQuery::numFilter(const QJsonObject &filters, const QString &key)
{
    if (!queryArgGiven(filters, key))
        return std::nullopt;
    const QJsonValue value = filters.value(key);
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    // The C locale fixes "." as the decimal point whatever the machine's regional settings are.
    const double read = QLocale::c().toDouble(AgentAnswerText::argumentText(value).trimmed(), &ok);
    // Texts such as "inf" or "nan" can read as doubles. They are dropped because a NaN bound would
    // make every ordered comparison false.
    if (!ok || !std::isfinite(read))
        return std::nullopt;
    return read;
}

std::optional<bool> LocalAgentLedgerQuery::boolFilter(const QJsonObject &filters, const QString &key)
{
    if (!queryArgGiven(filters, key))
        return std::nullopt;
    const QJsonValue value = filters.value(key);
    if (value.isBool())
        return value.toBool();
    const QString text = AgentAnswerText::argumentText(value).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
        return false;
    // Any other text, such as "maybe", counts as no filter and not as false, so it excludes
    // nothing.
    return std::nullopt;
}

QString LocalAgentLedgerQuery::textFilter(const QJsonObject &filters, const QString &key)
{
    return AgentAnswerText::argumentText(filters.value(key)).trimmed();
}

bool LocalAgentLedgerQuery::flagPasses(const std::optional<bool> &wanted, bool actual)
{
    // A wanted false is a real test and rejects records whose flag is true; only a missing filter
    // lets both through.
    return !wanted || *wanted == actual;
}

bool LocalAgentLedgerQuery::filled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

OrderedJsonMap LocalAgentLedgerQuery::pick(const QStringList &fields, const OrderedJsonMap &row, const QStringList &defaults)
{
    const auto copied = [&row](const QStringList &keys) {
        OrderedJsonMap out;
        for (const QString &key : keys) {
            // Unknown keys are skipped and a repeated key is copied once, at its first place:
            // fields {"closed", "x", "closed"} give just closed.
            if (const OrderedJsonValue *value = row.find(key); value && !out.contains(key))
                out.set(key, *value);
        }
        return out;
    };
    OrderedJsonMap projected = copied(fields.isEmpty() ? defaults : fields);
    // If none of the asked keys exists, as with {"x"}, the defaults step in, so a misspelt field
    // does not yield an empty row.
    return projected.isEmpty() ? copied(defaults) : projected;
}

AgentStepLocalResult LocalAgentLedgerQuery::okList(const QString &entity, const QString &message,
                                                   std::vector<OrderedJsonMap> rows, const LedgerQueryExtras &extras)
{
    // The count is read before the rows are moved out below. A caller passes its own count when
    // more records matched than it lists, for example 40 hits with 12 rows.
    const qint64 hitCount = extras.hitCount.value_or(qint64(rows.size()));
    OrderedJsonMap summary{{"entity", entity}, {"hit_count", hitCount}, {"agg", AgentAnswerText::echoed(extras.agg)}};
    if (extras.sum)
        summary.set(QStringLiteral("sum"), roundedToCents(*extras.sum));
    if (!extras.answerShape.trimmed().isEmpty())
        summary.set(QStringLiteral("answer_shape"), AgentAnswerText::echoed(extras.answerShape.trimmed().toLower()));
    if (!extras.period.trimmed().isEmpty())
        summary.set(QStringLiteral("period_zh"), AgentAnswerText::periodZh(extras.period));
    if (!extras.keyword.trimmed().isEmpty())
        summary.set(QStringLiteral("keyword"), AgentAnswerText::echoed(extras.keyword.trimmed()));
    if (extras.rawCount)
        summary.set(QStringLiteral("raw_count"), *extras.rawCount);
    summary.set(QStringLiteral("rows"), OrderedJsonList(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())));
    // Follows the hit count, not the rows: a result with hits but no listed rows still has data.
    summary.set(QStringLiteral("no_data"), hitCount == 0);
    return {.ok = true, .message = message, .summary = std::move(summary)};
}

QString LocalAgentLedgerQuery::emptyForAsk(const QString &hint) const
{
    return AgentAnswerText::noData(_question, hint);
}

AgentStepLocalResult LocalAgentLedgerQuery::emptyAnswer(const QString &entity, const QString &hint,
                                                        const LedgerQueryExtras &extras) const
{
    // Works on a copy so that agg, keyword and period still reach the summary. The count is forced
    // to 0, whatever the caller had set.
    LedgerQueryExtras none = extras;
    none.hitCount = 0;
    return okList(entity, emptyForAsk(hint), {}, none);
}

QString LocalAgentLedgerQuery::existenceEmptyMessage(const QJsonObject &filters, const QString &noun,
                                                     const QString &fallback, const QString &period)
{
    if (AgentAnswerText::argumentText(filters.value(QStringLiteral("answer_shape"))) != QLatin1String("existence"))
        return fallback;
    return AgentAnswerText::periodZh(period) + QStringLiteral("还没有") + noun + QStringLiteral("（尚未导入/上传）。");
}

QString LocalAgentLedgerQuery::listing(const QString &head, const QStringList &lines)
{
    QString out = head + QStringLiteral("\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line break goes before each line but the first, so the message has no trailing
        // break.
        if (i > 0)
            out += QLatin1Char('\n');
        out += QStringLiteral("· ") + lines.at(i);
    }
    return out;
}

QString LocalAgentLedgerQuery::shown(const OrderedJsonMap &row, const QString &key)
{
    return row.value(key).toDisplayText();
}

QString LocalAgentLedgerQuery::shownMoney(const OrderedJsonMap &row, const QString &key)
{
    const OrderedJsonValue *value = row.find(key);
    // A missing or null amount prints a bare "0", while a stored one goes through twoDecimalText.
    return value && !value->isNull() ? twoDecimalText(value->toDouble()) : QStringLiteral("0");
}

QString LocalAgentLedgerQuery::firstTextFilter(const QJsonObject &filters, const QStringList &keys)
{
    for (const QString &key : keys) {
        // The first given key decides even when its text is blank: with keyword "" and class_name
        // "x" the result is empty, not "x".
        if (queryArgGiven(filters, key))
            return textFilter(filters, key);
    }
    return {};
}
