/*
 * Builds a month status list of companies by adding close state and work counts to the company
 * summaries. Each candidate is looked up in the period close records, the vouchers and the posting
 * tasks, then tested against the optional filters. Those that pass are copied, extended and
 * returned in the order of the summaries.
 */
#include "local/companies/company_status_summaries.h"

#include "local/companies/company_rows.h"
#include "local/companies/company_summaries.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_writes.h"

#include <algorithm>

namespace {

// Counts both NULL and empty deleted_at as not deleted. The period is compared exactly even when
// empty, whereas countUnauditedVouchers then drops its period condition.
qint64 liveVoucherCount(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers WHERE tax_id = ? AND period = ? AND voided = 0 "
                                    "AND (deleted_at IS NULL OR deleted_at = '')"),
                     {taxId, period})
        .toLongLong();
}

// Whether a count passes the yes/no filter: yes wants at least one, no wants none.
bool passes(const std::optional<bool> &wanted, qint64 count)
{
    // An absent filter lets any count through; a wanted false with a count of 3 fails, and with 0
    // passes.
    return !wanted || *wanted == (count > 0);
}

} // namespace

std::vector<QVariantMap> listCompanyStatusSummaries(SqliteDatabase &db, const CompanyStatusFilter &filter)
{
    const QString period = filter.period.trimmed();
    // Raised to 1 before the cast, because a negative int would turn into a huge size_t.
    const size_t limit = size_t(std::max(filter.limit, 1));
    // The 200 here bounds the candidates, while filter.limit bounds the matches. The status
    // filters run afterwards, so passing a limit of 10 down would cut off companies before they
    // were tested.
    const std::vector<QVariantMap> companies = listCompanySummaries(db, {.accountingStandard = filter.accountingStandard,
                                                                        .companyIndustry = filter.companyIndustry,
                                                                        .keyword = filter.keyword,
                                                                        .limit = 200,
                                                                        .taxType = filter.taxType});
    std::vector<QVariantMap> result;
    for (const QVariantMap &company : companies) {
        const QString taxId = company.value(QStringLiteral("tax_id")).toString().trimmed();
        if (taxId.isEmpty())
            continue;
        const PeriodCloseInfo close = Vouchers::getPeriodClose(db, taxId, period);
        const qint64 unaudited = CompanyRows::countUnauditedVouchers(db, taxId, period);
        const qint64 pending = CompanyRows::countPendingPostingTasks(db, taxId);
        const qint64 vouchers = liveVoucherCount(db, taxId, period);
        if ((filter.closed && *filter.closed != close.closed) || !passes(filter.hasUnaudited, unaudited) ||
            !passes(filter.hasPendingPosting, pending))
            continue;

        QVariantMap status = company;
        status.insert(QStringLiteral("period"), period);
        status.insert(QStringLiteral("closed"), close.closed);
        status.insert(QStringLiteral("closed_at"), close.closedAt);
        status.insert(QStringLiteral("unaudited_count"), unaudited);
        status.insert(QStringLiteral("pending_posting_count"), pending);
        status.insert(QStringLiteral("voucher_count"), vouchers);
        status.insert(QStringLiteral("has_unaudited"), unaudited > 0);
        status.insert(QStringLiteral("has_pending_posting"), pending > 0);
        result.push_back(std::move(status));
        // Tested after adding a match, so the loop stops without running the queries for the
        // remaining companies.
        if (result.size() >= limit)
            break;
    }
    return result;
}
