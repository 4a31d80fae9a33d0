#pragma once

#include "models/financial_statements.h"
#include "models/local_voucher.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

// Routines every check shares: amounts, subject tests, statement lines and months. Pure functions.
namespace CheckRoutines {

// The amount zero tolerance: below this in absolute value an amount counts as zero.
inline constexpr double zeroTolerance = 0.005;

// A line's amount by the one amount reader: "1,000.00" is 1000, unreadable text 0.
double entryAmt(const LocalVoucherEntry &line);
// The sum of the amounts of the voucher's debit (side 0) lines.
double debitTotal(const LocalVoucher &voucher);

// Revenue subject (5001, 5051, 6001, 6051, or a revenue name); the caller tests the credit side.
bool isRevenueCredit(const LocalVoucherEntry &line);
// Cost-of-sales subject (5401, 5402, 6401, 6402, or a cost name); the caller tests the debit side.
bool isCogsDebit(const LocalVoucherEntry &line);
// A profit-and-loss code: the trimmed code begins with 5 or 6.
bool isPlClassId(const QString &code);

// The first line (in order) whose label contains one of the names (in order): its year-to-date
// column when ytd, else its second column; 0 when none does.
double lineAmount(const std::vector<IncomeStatementLine> &lines, const QStringList &names, bool ytd = false);
// "利润总额", or "净利润" when that is not above the zero tolerance.
double preferProfit(const std::vector<IncomeStatementLine> &lines, bool ytd);

// Months from one "YYYY-MM" to another (may be negative); 0 when either is shorter than 7.
int monthDiff(const QString &from, const QString &to);
// "2024/7/31", "2024年3月5日", "2024-03-05" → "YYYY-MM"; empty when no 20xx year-month is found.
QString dateToYm(const QString &date);

} // namespace CheckRoutines

// Readers of the step's arguments for the checks that take them. Absent, null, unreadable or
// non-finite values take the fallback; numbers are clamped before they are converted.
namespace CheckArgs {

// A number truncated toward zero, or a text that reads as a whole number; then clamped to min..max.
int integer(const QJsonObject &args, const QString &key, int fallback, int min, int max);
// A number as it is, or a text that reads as a decimal number.
double decimal(const QJsonObject &args, const QString &key, double fallback);
// The same, then clamped to min..max.
double decimal(const QJsonObject &args, const QString &key, double fallback, double min, double max);
// The value as text, trimmed and lower-cased; the fallback when that is empty.
QString text(const QJsonObject &args, const QString &key, const QString &fallback = {});

} // namespace CheckArgs
