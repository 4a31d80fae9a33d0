#pragma once

#include "models/agent_step_local_result.h"
#include "models/company_item.h"
#include "util/ordered_json_map.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LocalLedger;
class QJsonValue;

// What an entity handler is given: the arguments of the step, read once by run.
struct LedgerQueryRequest {
    CompanyItem company;
    QString period;       // the job's "YYYY-MM"; may be empty
    QStringList fields;   // the row keys asked for; empty: the entity's defaults
    QJsonObject filters;  // a copy; "answer_shape" set here when the step gave one
    int limit = 12;       // 1..30
    QString agg;          // trimmed, lower-cased; "none" when absent
};

// The values an entity hands to the query result besides its rows.
struct LedgerQueryExtras {
    QString agg = QStringLiteral("none");
    QString answerShape;
    std::optional<qint64> hitCount; // none: the number of rows
    QString keyword;
    QString period; // the summary's period_zh, when not empty
    std::optional<qint64> rawCount;
    std::optional<double> sum;
};

// The read-only query tool of the agent's "ledger_query" steps: one object per step, made with the
// ledger and the job's question, one run, then dropped. Each entity reads its lists through the
// ledger and filters them in memory; nothing the step says becomes SQL. The entities live in the
// dispatch table (ledger_query_table.cpp) and their family files; the helpers below are theirs.
class LocalAgentLedgerQuery {
public:
    LocalAgentLedgerQuery(LocalLedger &ledger, QString question) : _ledger(ledger), _question(std::move(question)) {}

    // Never fails: a failure is an answer with ok false and a Chinese message.
    QCoro::Task<AgentStepLocalResult> run(QJsonObject args, CompanyItem company, QString period);

    LocalLedger &ledger() const { return _ledger; }
    const QString &question() const { return _question; }

    // ---- Argument readers ----

    // A text split at commas (",", "，", "、") and white space, or a list's items as text; trimmed,
    // empty ones dropped, duplicates kept. Anything else: none.
    static QStringList stringList(const QJsonValue &value);
    // A copy of a map; anything else is an empty map.
    static QJsonObject asMap(const QJsonValue &value);
    // A number's integer part, else the text read as an integer (12 when it does not read); below 1
    // gives 12, above 30 gives 30.
    static int clampLimit(const QJsonValue &value);
    // Absent, null or unreadable: none.
    static std::optional<qint64> intFilter(const QJsonObject &filters, const QString &key);
    static std::optional<double> numFilter(const QJsonObject &filters, const QString &key);
    // A flag, or "true"/"1"/"yes" and "false"/"0"/"no" in any case.
    static std::optional<bool> boolFilter(const QJsonObject &filters, const QString &key);
    // The value written as text and trimmed; empty when absent or null.
    static QString textFilter(const QJsonObject &filters, const QString &key);
    // The text filter of the first key that is present and not null ("keyword", else "class_name").
    static QString firstTextFilter(const QJsonObject &filters, const QStringList &keys);
    // Whether a record's flag passes a flag filter: there is none, or it is the same.
    static bool flagPasses(const std::optional<bool> &wanted, bool actual);
    // Whether a stored text (a path, an ID number) holds more than white space.
    static bool filled(const QString &text);

    // ---- Answers ----

    // The requested keys that the row holds, in the asked order, each once; when none of them is
    // there, the default keys that the row holds.
    static OrderedJsonMap pick(const QStringList &fields, const OrderedJsonMap &row, const QStringList &defaults);
    // The query result: ok, the message, and the summary entity, hit_count, agg, [sum],
    // [answer_shape], [period_zh], [keyword], [raw_count], rows, no_data.
    static AgentStepLocalResult okList(const QString &entity, const QString &message, std::vector<OrderedJsonMap> rows,
                                       const LedgerQueryExtras &extras = {});
    // The message of an empty answer, with the entity's hint.
    QString emptyForAsk(const QString &hint) const;
    // The empty answer: no rows, hit_count 0, no_data true.
    AgentStepLocalResult emptyAnswer(const QString &entity, const QString &hint, const LedgerQueryExtras &extras = {}) const;
    // With the filters' answer_shape "existence": "<period>还没有<noun>（尚未导入/上传）。"; otherwise the
    // fallback.
    static QString existenceEmptyMessage(const QJsonObject &filters, const QString &noun, const QString &fallback,
                                         const QString &period);
    // A head ending in "：" and the rows' lines, each begun with "· ".
    static QString listing(const QString &head, const QStringList &lines);
    // A row value as a message prints it; a key the projection left out prints "null".
    static QString shown(const OrderedJsonMap &row, const QString &key);
    // An amount with two decimals; "0" when the projection left it out.
    static QString shownMoney(const OrderedJsonMap &row, const QString &key);

private:
    LocalLedger &_ledger;
    QString _question;
};
