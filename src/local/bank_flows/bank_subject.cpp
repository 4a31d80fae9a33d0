/*
 * Chooses the bank subject for a flow's booking from three sources in turn: vouchers of the flow's
 * own posting, the company's chart of accounts, and its voucher history as a whole. The two
 * voucher lookups share one query and differ only in an added condition. Codes from the vouchers
 * and from the chart pass the same detail check, so plain 1002 is returned just when no source
 * yields a detail subject.
 */
#include "local/bank_flows/bank_subject.h"

#include "local/chart/chart_of_accounts.h"
#include "local/db/posting_id_match.h"
#include "local/db/sqlite_database.h"
#include "models/bank_flow_item.h"

#include <vector>

namespace BankFlows {

namespace {

// The bank detail subject on most lines of the company's live vouchers matching extraCondition.
std::optional<BankSubject> mostUsedBankLine(SqliteDatabase &db, const QString &extraCondition, QVariantList params)
{
    // extraCondition is spliced in before GROUP BY, so it must start with " AND ", and its
    // parameters must follow the tax id in params. Lines are counted, not vouchers, and a code
    // booked under two names forms two groups. Equal counts go to the lower code.
    const QString sql = QStringLiteral(
        "SELECT e.class_id AS code, e.class_name AS name, COUNT(*) AS uses"
        " FROM local_voucher_entries e JOIN local_vouchers v ON v.id = e.voucher_id"
        " WHERE v.tax_id = ? AND v.voided = 0 AND (v.deleted_at IS NULL OR v.deleted_at = '')"
        " AND e.class_id LIKE '1002%' AND length(e.class_id) > 4")
        + extraCondition
        + QStringLiteral(" GROUP BY e.class_id, e.class_name ORDER BY uses DESC, e.class_id ASC LIMIT 1");
    const std::optional<SqlRow> row = db.queryOne(sql, params);
    if (!row)
        return std::nullopt;
    const QString code = row->text(QStringLiteral("code")).trimmed();
    const QString name = row->text(QStringLiteral("name")).trimmed();
    // SQL measured the untrimmed code: "1002" with a trailing space has length 5 there but is no
    // detail subject once trimmed. The result is then none, not the runner-up.
    if (!isBankDetailClassId(code))
        return std::nullopt;
    return BankSubject{code, name.isEmpty() ? code : name};
}

} // namespace

bool isBankDetailClassId(const QString &code)
{
    const QString trimmed = code.trimmed();
    return trimmed.startsWith(QStringLiteral("1002")) && trimmed.size() > 4;
}

std::optional<BankSubject> bankDetailFromSourcePosting(SqliteDatabase &db, const QString &taxId, const QString &postingId)
{
    const QString id = postingId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const PostingIdMatch match = PostingIdMatch::ownOrGrouped(QStringLiteral("v.posting_id"), id);
    return mostUsedBankLine(db, QStringLiteral(" AND ") + match.condition, QVariantList{taxId} + match.params);
}

std::optional<BankSubject> mostUsedBankDetail(SqliteDatabase &db, const QString &taxId)
{
    return mostUsedBankLine(db, {}, {taxId});
}

BankSubject resolveBankSubject(SqliteDatabase &db, const QString &taxId, const BankFlowItem &flow)
{
    if (!flow.sourcePostingId.trimmed().isEmpty()) {
        // A posting without a live bank detail line decides nothing, and the search goes on with
        // the chart.
        if (std::optional<BankSubject> fromPosting = bankDetailFromSourcePosting(db, taxId, flow.sourcePostingId))
            return *fromPosting;
    }
    std::vector<BankSubject> candidates;
    for (const SubjectItem &subject : ChartOfAccounts::listLocalCompanySubjects(db, taxId)) {
        if (isBankDetailClassId(subject.classId))
            candidates.push_back({subject.classId, subject.displayName()});
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (std::optional<BankSubject> used = mostUsedBankDetail(db, taxId)) {
        for (const BankSubject &candidate : candidates) {
            // The chart's entry is preferred for its display name. A used code that the chart
            // lacks is still returned, named as on the voucher lines.
            if (candidate.code == used->code)
                return candidate;
        }
        return *used;
    }
    if (candidates.empty())
        return {QStringLiteral("1002"), QStringLiteral("银行存款")};
    // Nothing here sorts the candidates: this is the first in the order the chart listing gave.
    return candidates.front();
}

} // namespace BankFlows
