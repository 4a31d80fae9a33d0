#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class SqliteDatabase;

// The filters of the companies' month status list; an absent flag does not filter.
struct CompanyStatusFilter {
    QString accountingStandard;
    std::optional<bool> closed;
    QString companyIndustry;
    std::optional<bool> hasPendingPosting;
    std::optional<bool> hasUnaudited;
    QString keyword;
    int limit = 200; // 0 or less: one
    QString period;
    QString taxType;
};

// The company summaries (listCompanySummaries) with the close and workload state of one month:
// period, closed, closed_at, unaudited_count, pending_posting_count, voucher_count, has_unaudited and
// has_pending_posting. An empty period counts the unaudited vouchers of every month.
std::vector<QVariantMap> listCompanyStatusSummaries(SqliteDatabase &db, const CompanyStatusFilter &filter);
