#pragma once

#include "models/local_voucher.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class SqliteDatabase;

// Reading vouchers and numbering them. Plain synchronous code over an open ledger; fails with
// SqlError, or RowFormatError for a row with text where a number belongs.
namespace Vouchers {

// The company's live vouchers with their lines, newest period and number first. A non-blank period
// wins over the periods list; an empty list and a blank period mean every period. The keyword
// (a LIKE pattern, so "%" and "_" act as wildcards) matches the summary, date, posting id, period,
// number or "记-<number>".
std::vector<LocalVoucher> listVouchers(SqliteDatabase &db, const QString &taxId,
                                       const std::optional<QString> &keyword = std::nullopt,
                                       const std::optional<QString> &period = std::nullopt,
                                       const std::optional<QStringList> &periods = std::nullopt);
// " WHERE …" of listVouchers without its order, its values appended to params.
QString listCondition(const QString &taxId, const std::optional<QString> &keyword, const std::optional<QString> &period,
                      const std::optional<QStringList> &periods, QVariantList &params);
// The months of listCondition (" AND period …", its values appended to params); empty for every
// period.
QString periodCondition(const std::optional<QString> &period, const std::optional<QStringList> &periods,
                        QVariantList &params);
// The keyword condition of the voucher lists (" AND (…)", its values appended to params); empty
// for a blank keyword.
QString keywordCondition(const std::optional<QString> &keyword, QVariantList &params);
// The vouchers of "SELECT … FROM local_vouchers" + where (a WHERE clause and order, values bound),
// each with its lines.
std::vector<LocalVoucher> readVouchers(SqliteDatabase &db, const QString &where, const QVariantList &params);
// The rows readVouchers reads, handed on one by one instead of kept: each voucher without its lines
// in order, then the lines of all of them (voucherId set) by voucher and line number. Readers that
// keep the rows in another form hold no second copy of them.
void streamVoucherRows(SqliteDatabase &db, const QString &where, const QVariantList &params,
                       const std::function<void(LocalVoucher &&)> &onVoucher,
                       const std::function<void(LocalVoucherEntry &&)> &onLine);

std::vector<LocalVoucherEntry> listVoucherEntries(SqliteDatabase &db, qint64 voucherId);
// A voucher in any state (live, voided or in the recycle bin), or none.
std::optional<LocalVoucher> getVoucherById(SqliteDatabase &db, qint64 voucherId);

// One above the largest number of the company, period and word among all its vouchers, live,
// voided or in the recycle bin; 1 when there is none. Read it inside the transaction that writes
// the voucher.
qint64 nextVoucherNumber(SqliteDatabase &db, const QString &taxId, const QString &period,
                         const QString &word = QStringLiteral("记"));

// Debit lines first, then the others, each in the order given, renumbered from 1.
std::vector<LocalVoucherEntry> orderDebitThenCredit(const std::vector<LocalVoucherEntry> &lines);

} // namespace Vouchers
