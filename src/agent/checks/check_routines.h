#pragma once

#include "local/reads/month_vouchers.h"
#include "models/financial_statements.h"
#include "models/local_voucher.h"
#include "models/subject_balance_row.h"
#include "util/ordered_json_map.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// Routines every check shares: amounts, subject tests, statement lines and months. Pure functions.
namespace CheckRoutines {

// The amount zero tolerance: below this in absolute value an amount counts as zero.
inline constexpr double zeroTolerance = 0.005;

// Whether an amount as computed lies above a limit (or reaches it). The amount is compared as it is,
// never rounded to cents first (1.004 is above 1); only the binary noise of sums of cent amounts
// is absorbed, so that a difference of exactly the limit stays at the limit.
bool isAbove(double amount, double limit);
bool reaches(double amount, double limit);

// A line's amount by the one amount reader: "1,000.00" is 1000, unreadable text 0.
double entryAmt(const LocalVoucherEntry &line);
inline double entryAmt(const MonthVoucherLine &line) { return line.amount; }
// The sum of the amounts of the voucher's debit (side 0) lines.
template <class Voucher> double debitTotal(const Voucher &voucher)
{
    double total = 0;
    for (const auto &line : voucher.entries) {
        if (line.classSide == 0)
            total += entryAmt(line);
    }
    return total;
}
// The text the keyword checks search: the voucher's summary directly followed by its lines' summaries.
QString voucherSearchText(const MonthVoucher &voucher);
// The voucher as messages name it: 记-12.
QString voucherLabel(const MonthVoucher &voucher);

// A balance row's closing net, debit minus credit: debit balances are positive.
inline double rowNet(const SubjectBalanceRow &row) { return row.closingDebit - row.closingCredit; }
// A balance row's opening net, debit minus credit.
inline double openingNet(const SubjectBalanceRow &row) { return row.openingDebit - row.openingCredit; }
// The rows of a set (the picked rows of a family) that are leaves of that set, in the set's order.
std::vector<const SubjectBalanceRow *> leafRows(const std::vector<const SubjectBalanceRow *> &set);
// The rows of the table that pass the test, in table order.
template <class Pick> std::vector<const SubjectBalanceRow *> pickRows(const std::vector<SubjectBalanceRow> &table, Pick pick)
{
    std::vector<const SubjectBalanceRow *> picked;
    for (const SubjectBalanceRow &row : table) {
        if (pick(row))
            picked.push_back(&row);
    }
    return picked;
}

// The picked rows of the table that no picked row extends: the sum of their debit balances, or with
// creditPositive of their credit balances (as positive amounts); a row on the other side adds nothing.
template <class Pick> double leafSideSum(const std::vector<SubjectBalanceRow> &table, Pick pick, bool creditPositive)
{
    double sum = 0;
    for (const SubjectBalanceRow *row : leafRows(pickRows(table, pick))) {
        const double net = rowNet(*row);
        if (!creditPositive && net > 0)
            sum += net;
        else if (creditPositive && net < 0)
            sum -= net;
    }
    return sum;
}

// Whether the code begins with one of the prefixes.
bool startsWithAnyCode(const QString &code, std::initializer_list<const char *> prefixes);
// Whether the text contains one of the words (UTF-8).
bool containsAnyWord(const QString &text, std::initializer_list<const char *> words);

// Revenue subject (5001, 5051, 6001, 6051, or a revenue name); the caller tests the credit side.
bool isRevenueSubject(const QString &classId, const QString &className);
template <class Line> bool isRevenueCredit(const Line &line) { return isRevenueSubject(line.classId, line.className); }
// Cost-of-sales subject (5401, 5402, 6401, 6402, or a cost name); the caller tests the debit side.
bool isCogsSubject(const QString &classId, const QString &className);
template <class Line> bool isCogsDebit(const Line &line) { return isCogsSubject(line.classId, line.className); }
// A profit-and-loss code: the trimmed code begins with 5 or 6.
bool isPlClassId(const QString &code);

// The first line (in order) whose label contains one of the names (in order): its year-to-date
// column when ytd, else its second column; 0 when none does.
double lineAmount(const std::vector<IncomeStatementLine> &lines, const QStringList &names, bool ytd = false);
// "利润总额", or "净利润" when that is not above the zero tolerance.
double preferProfit(const std::vector<IncomeStatementLine> &lines, bool ytd);

// An invoice's stored tax rate as a fraction: above 1.000001 it is a percentage (13 → 0.13);
// anything else is a fraction already (0.13, and 1 meaning 100 %).
double statedTaxRate(double stored);

// Months from one "YYYY-MM" to another (may be negative); 0 when either is shorter than 7.
int monthDiff(const QString &from, const QString &to);
// "2024/7/31", "2024年3月5日", "2024-03-05" → "YYYY-MM"; empty when no 20xx year-month is found.
QString dateToYm(const QString &date);

// A net of at least the zero tolerance in absolute value.
bool carriesBalance(double net);

// The leaf test over one balance table: a code is a leaf when no other code of the table extends it
// (begins with it and is longer). Sums over a family add leaves only, so a parent and its children
// never count twice.
class LeafCodes {
public:
    explicit LeafCodes(const std::vector<SubjectBalanceRow> &rows);
    explicit LeafCodes(const std::vector<const SubjectBalanceRow *> &rows);
    // The same test over the table's codes trimmed, for readers that compare codes trimmed.
    static LeafCodes ofTrimmedCodes(const std::vector<SubjectBalanceRow> &rows);
    bool isLeaf(const QString &code) const { return !_extended.contains(code); }

private:
    LeafCodes() = default;
    void addCode(const QString &code);

    QSet<QString> _extended;
};

// A bank payment that looks like it went to a private person: a private-payment keyword in the
// counterpart and summary, or else a counterpart shaped like a personal name (two to four CJK
// characters) that names no company, bank or tax office.
bool looksLikePrivateTransfer(const QString &counterpart, const QString &resume);

// A bank flow's direction as the checks write it: "收入" for 1 (money in), "支出" for any other.
QString flowDirectionZh(qint64 direction);

// Fixed-point text with the given decimals and no thousands separators ("-0" never appears).
QString fixedText(double value, int decimals);
// The value that its fixed text of the given decimals reads back as.
double roundedTo(double value, int decimals);
// The first `shown` findings as message lines and as finding maps, in order.
struct ShownFindings {
    QStringList lines;
    OrderedJsonList hits;
};
template <class Finding, class Line, class Map>
ShownFindings shownFindings(const std::vector<Finding> &findings, qsizetype shown, Line line, Map map)
{
    ShownFindings out;
    for (qsizetype i = 0; i < qsizetype(findings.size()) && i < shown; ++i) {
        out.lines << line(findings[size_t(i)]);
        out.hits.push_back(map(findings[size_t(i)]));
    }
    return out;
}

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
// The value as text, trimmed and lower-cased; the fallback when that is empty or the value is a
// number that is not finite.
QString text(const QJsonObject &args, const QString &key, const QString &fallback = {});

} // namespace CheckArgs
