/*
 * Holds the stateless rules that checks apply to amounts, subject codes, statement lines, dates
 * and step arguments. Subject balances are summed by picking rows, reducing them to leaves through
 * LeafCodes and adding one side, which keeps parents from being counted with their children.
 * Limits are compared with a small allowance for floating-point noise, while text output is
 * rounded separately. The argument readers turn loosely typed JSON into bounded values and use the
 * caller's fallback when a value cannot be read.
 */
#include "agent/checks/check_routines.h"

#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace CheckRoutines {

namespace {

// Far below a thousandth of a cent, and above what adding and subtracting cent amounts of this size
// leaves behind in a double.
double binaryNoiseAt(double limit)
{
    // The allowance grows with the limit: 50000 gives 5e-8, while limits up to 1000 get the floor
    // of 1e-9.
    return std::max(1e-9, std::abs(limit) * 1e-12);
}

} // namespace

bool isAbove(double amount, double limit)
{
    // 0.1 + 0.2 exceeds 0.3 by about 5.6e-17 in a double, which is within the allowance and so not
    // above.
    return amount - limit > binaryNoiseAt(limit);
}

bool reaches(double amount, double limit)
{
    return amount - limit >= -binaryNoiseAt(limit);
}

double entryAmt(const LocalVoucherEntry &line)
{
    return parseAmount(line.amount);
}

QString voucherSearchText(const MonthVoucher &voucher)
{
    // No separator is put between the summaries, so a keyword can also match across the seam of
    // two of them.
    QString text = voucher.resume;
    for (const MonthVoucherLine &line : voucher.entries)
        text += line.resume;
    return text;
}

QString voucherLabel(const MonthVoucher &voucher)
{
    return AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo);
}

std::vector<const SubjectBalanceRow *> leafRows(const std::vector<const SubjectBalanceRow *> &set)
{
    // Leaves are judged within the given set, not the whole table: a row whose children were not
    // picked still counts as a leaf. The returned pointers are those of the set, so the table
    // behind them must stay alive and unchanged.
    const LeafCodes leaves(set);
    std::vector<const SubjectBalanceRow *> out;
    for (const SubjectBalanceRow *row : set) {
        if (leaves.isLeaf(row->classId))
            out.push_back(row);
    }
    return out;
}

bool startsWithAnyCode(const QString &code, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&code](const char *prefix) { return code.startsWith(QLatin1String(prefix)); });
}

bool containsAnyWord(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char *word) { return text.contains(QString::fromUtf8(word)); });
}

bool isRevenueSubject(const QString &classId, const QString &className)
{
    // Prefixes take in sub-accounts, so 500101 matches 5001. The names are listed separately
    // because "主营业务收入" does not contain "营业收入" as a run of characters.
    return startsWithAnyCode(classId, {"5001", "5051", "6001", "6051"})
        || containsAnyWord(className, {"主营业务收入", "其他业务收入", "营业收入"});
}

bool isCogsSubject(const QString &classId, const QString &className)
{
    return startsWithAnyCode(classId, {"5401", "5402", "6401", "6402"})
        || containsAnyWord(className, {"主营业务成本", "其他业务成本", "营业成本"});
}

bool isPlClassId(const QString &code)
{
    const QString trimmed = code.trimmed();
    return trimmed.startsWith(QLatin1Char('5')) || trimmed.startsWith(QLatin1Char('6'));
}

double lineAmount(const std::vector<IncomeStatementLine> &lines, const QStringList &names, bool ytd)
{
    // Line order outranks name order: an earlier line matching the second name wins over a later
    // one matching the first. The search ends at the first match even when its amount is 0.
    for (const IncomeStatementLine &line : lines) {
        for (const QString &name : names) {
            if (line.name.contains(name))
                return ytd ? line.ytdAmount : line.periodAmount;
        }
    }
    return 0;
}

double preferProfit(const std::vector<IncomeStatementLine> &lines, bool ytd)
{
    const double total = lineAmount(lines, {QStringLiteral("利润总额")}, ytd);
    // The absolute value keeps a loss: a total of -200 is returned, and net profit is used just
    // when the total is practically zero.
    if (std::abs(total) > zeroTolerance)
        return total;
    return lineAmount(lines, {QStringLiteral("净利润")}, ytd);
}

double statedTaxRate(double stored)
{
    // The margin above 1 keeps a stored 1 with binary noise from being read as one percent.
    return stored > 1.000001 ? stored / 100 : stored;
}

int monthDiff(const QString &from, const QString &to)
{
    if (from.size() < 7 || to.size() < 7)
        return 0;
    const auto part = [](const QString &text, qsizetype at, qsizetype length) {
        bool ok = false;
        const int value = text.mid(at, length).toInt(&ok);
        return ok ? value : 0;
    };
    // From 2023-11 to 2024-02 this is 1 * 12 + 2 - 11 = 3. Characters are read by position, so a
    // day after the month is ignored, and an unreadable part counts as 0.
    return (part(to, 0, 4) - part(from, 0, 4)) * 12 + part(to, 5, 2) - part(from, 5, 2);
}

QString dateToYm(const QString &date)
{
    // The stored form "2024-03-05" needs no pattern: its first seven characters are the answer.
    const auto digitAt = [&date](qsizetype i) { return date.at(i).isDigit() && date.at(i).unicode() < 128; };
    // The size test must come first, as date.at needs a valid index. digitAt rejects non-ASCII
    // digits, which isDigit alone would accept.
    if (date.size() >= 7 && date.startsWith(QStringLiteral("20")) && digitAt(2) && digitAt(3) && date.at(4) == QLatin1Char('-')
        && digitAt(5) && digitAt(6))
        return date.left(7);
    QString text = date.trimmed();
    // Slashes and the Chinese year and month signs become hyphens so that one pattern serves them
    // all: "2024/7/31" turns into "2024-7-31" and gives "2024-07". "20240305" has no separator and
    // gives an empty string.
    text.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QStringLiteral("年"), QStringLiteral("-")).replace(QStringLiteral("月"), QStringLiteral("-"));
    static const QRegularExpression yearMonth(QStringLiteral("(20\\d{2})-(\\d{1,2})"));
    const QRegularExpressionMatch match = yearMonth.match(text);
    if (!match.hasMatch())
        return {};
    bool ok = false;
    const int month = match.captured(2).toInt(&ok);
    return match.captured(1) + QLatin1Char('-') + QStringLiteral("%1").arg(ok ? month : 0, 2, 10, QLatin1Char('0'));
}

bool carriesBalance(double net)
{
    return std::abs(net) >= zeroTolerance;
}

LeafCodes::LeafCodes(const std::vector<SubjectBalanceRow> &rows)
{
    for (const SubjectBalanceRow &row : rows)
        addCode(row.classId);
}

LeafCodes::LeafCodes(const std::vector<const SubjectBalanceRow *> &rows)
{
    for (const SubjectBalanceRow *row : rows)
        addCode(row->classId);
}

LeafCodes LeafCodes::ofTrimmedCodes(const std::vector<SubjectBalanceRow> &rows)
{
    // The set then holds trimmed prefixes, so callers must pass trimmed codes to isLeaf as well.
    LeafCodes leaves;
    for (const SubjectBalanceRow &row : rows)
        leaves.addCode(row.classId.trimmed());
    return leaves;
}

void LeafCodes::addCode(const QString &code)
{
    // Stores every proper prefix but not the code itself, so repeated codes remain leaves. 100201
    // adds 1, 10, 100, 1002 and 10020, after which 1002 is no leaf and 100201 still is.
    for (qsizetype length = 1; length < code.size(); ++length)
        _extended.insert(code.left(length));
}

bool looksLikePrivateTransfer(const QString &counterpart, const QString &resume)
{
    // Keywords are tested before the company words and outrank them: a payment to a company with
    // "报销" in its summary still counts as private.
    const QString text = counterpart + resume;
    if (containsAnyWord(text, {"私", "个人", "工资", "报销", "借款", "公转私"}))
        return true;
    const QString party = counterpart.trimmed();
    // Without this exclusion a short name such as "中国银行" would fit the personal-name pattern
    // below.
    if (party.isEmpty() || containsAnyWord(party, {"公司", "有限", "银行", "税务"}))
        return false;
    static const QRegularExpression personalName(QStringLiteral("^[\\x{4e00}-\\x{9fff}]{2,4}$"));
    return personalName.match(party).hasMatch();
}

QString flowDirectionZh(qint64 direction)
{
    return direction == 1 ? QStringLiteral("收入") : QStringLiteral("支出");
}

QString fixedText(double value, int decimals)
{
    // Rounding first removes a negative zero: -0.001 with two decimals prints "0.00", not "-0.00".
    return QString::number(roundedTo(value, decimals), 'f', decimals);
}

double roundedTo(double value, int decimals)
{
    // Adding zero turns the -0 of a tiny negative value into 0.
    return QString::number(value, 'f', decimals).toDouble() + 0.0;
}

} // namespace CheckRoutines

namespace CheckArgs {

namespace {

bool checkArgGiven(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

std::optional<double> checkArgNumber(const QJsonValue &value)
{
    if (!checkArgGiven(value))
        return std::nullopt;
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    bool ok = false;
    // The C locale makes the reading independent of the machine's regional settings. Text can also
    // spell an infinity or NaN, hence the finite test after it.
    const double read = QLocale::c().toDouble(AgentAnswerText::argumentText(value).trimmed(), &ok);
    if (!ok || !std::isfinite(read))
        return std::nullopt;
    return read;
}

} // namespace

int integer(const QJsonObject &args, const QString &key, int fallback, int min, int max)
{
    const QJsonValue value = args.value(key);
    if (!checkArgGiven(value))
        return fallback;
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return fallback;
        // Clamping precedes the cast because converting an out-of-range double to int is
        // undefined. With the range 1 to 5, 7.9 becomes 5 and 2.7 becomes 2; min must not exceed
        // max.
        return int(std::trunc(std::clamp(number, double(min), double(max))));
    }
    bool ok = false;
    // Text must be a whole number: "7.9" takes the fallback although the number 7.9 is truncated.
    // The fallback itself is returned unclamped.
    const qint64 read = AgentAnswerText::argumentText(value).trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qint64>(read, min, max));
}

double decimal(const QJsonObject &args, const QString &key, double fallback)
{
    return checkArgNumber(args.value(key)).value_or(fallback);
}

double decimal(const QJsonObject &args, const QString &key, double fallback, double min, double max)
{
    // The fallback is clamped too, unlike in integer.
    return std::clamp(decimal(args, key, fallback), min, max);
}

QString text(const QJsonObject &args, const QString &key, const QString &fallback)
{
    const QJsonValue value = args.value(key);
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return fallback;
    const QString read = AgentAnswerText::argumentText(value).trimmed().toLower();
    // The fallback is returned as given, not lower-cased, so callers comparing the result should
    // pass it in lower case.
    return read.isEmpty() ? fallback : read;
}

} // namespace CheckArgs
