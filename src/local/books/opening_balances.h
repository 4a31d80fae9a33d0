#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include <vector>

class SqliteDatabase;
struct PostingTaskDetail;

// An imported opening balance of one code, as it applies to a range of months.
struct OpeningBalanceRecord {
    QString classId;   // trimmed
    QString className; // as stored, may be empty
    double credit = 0;
    double debit = 0;
};

// For each code, the row with the latest as-of month not later than firstPeriod; older rows of the
// same code are ignored, not added. A blank tax id or any failure while reading gives none: the
// books then show no imported balances rather than fail.
std::vector<OpeningBalanceRecord> openingBalancesApplicable(SqliteDatabase &db, const QString &firstPeriod,
                                                            const QString &taxId);

// Replaces the company's opening balances of one month by the balances a trial-balance task read:
// its lines summed per code (amounts read with "," removed), one row per code on the side of its
// net, in one transaction. Returns the number of codes summed. A blank tax id or month, or a task
// without one usable line, writes nothing and keeps the month's balances.
int replaceOpeningBalancesFromPosting(SqliteDatabase &db, const QString &asOfPeriod, const PostingTaskDetail &task,
                                      const QString &taxId);

// Whether the company may still import opening balances: it has none yet and no voucher outside
// the recycle bin.
bool canImportOpeningBalance(SqliteDatabase &db, const QString &taxId);

// Rows for the agent's query: class_id, class_name, debit, credit, as_of_period, updated_at; by
// code, the limit held to 1..50.
std::vector<QVariantMap> listOpeningBalanceSummaries(SqliteDatabase &db, const std::optional<QString> &asOfPeriod,
                                                     const std::optional<QString> &classId, const QString &keyword,
                                                     int limit, const QString &taxId);
