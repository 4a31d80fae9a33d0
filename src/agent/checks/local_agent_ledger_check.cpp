/*
 * Runs one named ledger check for an agent step and turns failures into answers. The id is read
 * and looked up first, so a bad id costs no ledger access; then the check runs inside a callback
 * given to the ledger, with the database and the month's reads at hand, and its result is awaited.
 */
#include "agent/checks/local_agent_ledger_check.h"

#include "agent/checks/check_context.h"
#include "agent/checks/ledger_check_table.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

QString LocalAgentLedgerCheck::checkIdOf(const QJsonObject &args)
{
    for (const char *key : {"check", "type", "kind"}) {
        const QJsonValue value = args.value(QLatin1String(key));
        // A key holding an empty text still wins over the later ones; just an absent or null value
        // moves the search on.
        if (!value.isUndefined() && !value.isNull())
            return AgentAnswerText::argumentText(value).trimmed().toLower();
    }
    return {};
}

QCoro::Task<AgentStepLocalResult> LocalAgentLedgerCheck::run(QJsonObject args, CompanyItem company, QString period)
{
    const QString id = checkIdOf(args);
    if (id.isEmpty())
        co_return AgentStepLocalResult::failure(QStringLiteral("请说明要核对的内容，例如借贷平衡、毛利率、红字凭证等"));
    const LedgerCheckEntry *entry = findLedgerCheck(id);
    if (!entry) {
        co_return AgentStepLocalResult::failure(QStringLiteral("暂不支持该核对类型「") + AgentAnswerText::echoed(id)
                                                + QStringLiteral("」，请换一种说法，例如借贷平衡、毛利率、账龄等"));
    }
    try {
        const LedgerCheck check = entry->check;
        QJsonObject given = entry->takesArgs ? std::move(args) : QJsonObject();
        // The callback owns all it needs, _question included, so it does not depend on this
        // coroutine's locals or on the object.
        auto task = _ledger.withMonthReads([check, question = _question, company = std::move(company),
                                            period = std::move(period), given = std::move(given)](SqliteDatabase &db, MonthReads &reads) {
            return check(LedgerCheckContext(db, question, company, period, given, &reads));
        });
        // Awaited inside the try, so that an exception from the check reaches the catch below.
        co_return co_await task;
    } catch (...) {
        co_return AgentStepLocalResult::failure(QStringLiteral("账本核对失败：")
                                                + AgentAnswerText::errorText(std::current_exception()));
    }
}
