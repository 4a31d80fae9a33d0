/*
 * Builds cash flow statements by the direct method in a single pass over a company's voucher
 * lines, for several requested periods at once. CashFlowPass gathers the lines of one voucher,
 * split into cash and counterparts, and when the next voucher begins it hands the finished one to
 * each run, which spreads the cash over the counterparts' items. Cash balances are summed line by
 * line alongside. At the end each run aligns its flows with the real change in cash and prints its
 * two columns. Lines must arrive grouped by voucher, and the reports are taken after the last
 * line.
 */
#include "local/statements/cash_flow_statement.h"

#include "local/books/code_index.h"
#include "local/books/live_voucher_lines.h"
#include "local/statements/cash_flow_rules.h"
#include "local/statements/profit_loss_rules.h"
#include "local/statements/statement_period.h"
#include "util/period_util.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <cmath>
#include <vector>

namespace {

using Flows = std::array<double, cashFlowItemCount>;

// The item's value is the index, which relies on CashFlowItem counting from 0 without gaps and on
// cashFlowItemCount matching it.
double &at(Flows &flows, CashFlowItem item)
{
    return flows[size_t(item)];
}

double valueOf(const Flows &flows, CashFlowItem item)
{
    return flows[size_t(item)];
}

// What a line's code and name say for the statement, worked out once per distinct pair.
struct Subject {
    QString code;
    QString name;
    bool cash = false;
    bool tax = false;
    // Both directions are worked out in advance, because the same account can face a receipt in
    // one voucher and a payment in another.
    CashFlowItem inflow{};
    CashFlowItem outflow{};
};

// Hands out small integer indexes for the distinct pairs of code and name, so that the word tests
// run once per pair and not once per line.
class Subjects {
public:
    int indexOf(const LiveVoucherLines &line)
    {
        // Packs both indexes into one key, the code in the upper 32 bits and the name in the
        // lower: code 3 with name 5 gives 3 * 2^32 + 5. The cast through quint32 keeps the name
        // index from spilling into the upper half.
        const quint64 key = (quint64(quint32(_codes.indexOf(line.classIdUtf8()))) << 32)
            | quint32(_names.indexOf(line.classNameUtf8()));
        const auto it = _indexes.find(key);
        if (it != _indexes.end())
            return it->second;
        Subject subject;
        subject.code = _codes.text(int(key >> 32));
        subject.name = _names.text(int(key & 0xffffffffu));
        subject.cash = CashFlowRules::isCashSubject(subject.code, subject.name);
        subject.tax = CashFlowRules::isTaxCounterpart(subject.code, subject.name);
        subject.inflow = CashFlowRules::classifyCashFlow(subject.code, subject.name, true);
        subject.outflow = CashFlowRules::classifyCashFlow(subject.code, subject.name, false);
        _subjects.push_back(std::move(subject));
        _indexes.emplace(key, int(_subjects.size()) - 1);
        return int(_subjects.size()) - 1;
    }

    // The reference points into a growing vector, so it must not be kept across a call of indexOf.
    // Lines therefore store the index.
    const Subject &operator[](int index) const { return _subjects[size_t(index)]; }

private:
    CodeIndex _codes;
    CodeIndex _names;
    std::unordered_map<quint64, int> _indexes;
    std::vector<Subject> _subjects;
};

struct Line {
    int subject = 0;
    // The side of the line. For cash, debit means money received.
    bool debit = true;
    double amount = 0;
};

struct Voucher {
    QString resume;
    std::vector<Line> cash;
    std::vector<Line> other;

    // Empties the lines but leaves the summary, which add() overwrites when the next voucher
    // starts. The vectors keep their capacity for reuse.
    void clear()
    {
        cash.clear();
        other.clear();
    }
};

// Splits each cash line of one voucher over its counterparts, in proportion to their amounts.
void addFlowsOf(const Voucher &voucher, const Subjects &subjects, Flows &flows)
{
    // A voucher with cash lines alone, such as a transfer from bank to cash on hand, moves no
    // money in or out and gives no flows.
    if (voucher.cash.empty() || voucher.other.empty())
        return;
    std::vector<const Line *> counterparts;
    for (const Line &line : voucher.other)
        if (!subjects[line.subject].tax)
            counterparts.push_back(&line);
    // With nothing but tax lines opposite, as in a tax payment, the taxes themselves are the
    // counterparts.
    if (counterparts.empty())
        for (const Line &line : voucher.other)
            counterparts.push_back(&line);
    // Absolute amounts, so that negative lines do not cancel the others and each share stays
    // between 0 and 1.
    double total = 0;
    for (const Line *line : counterparts)
        total += std::fabs(line->amount);

    for (const Line &cash : voucher.cash) {
        const double moved = std::fabs(cash.amount);
        if (moved == 0)
            continue;
        // The direction comes from the side of the line, not from the sign of its amount, which
        // was dropped above.
        const bool inflow = cash.debit;
        // All counterpart amounts are zero, so there is no proportion to split by and a division
        // would fail. The whole movement is classified by the summary, with an empty code.
        if (!(total > 0)) {
            at(flows, CashFlowRules::classifyCashFlow({}, voucher.resume, inflow)) += moved;
            continue;
        }
        for (const Line *line : counterparts) {
            const Subject &counterpart = subjects[line->subject];
            // A counterpart without a name is classified by the voucher's summary.
            const CashFlowItem item = !counterpart.name.isEmpty()
                ? (inflow ? counterpart.inflow : counterpart.outflow)
                : CashFlowRules::classifyCashFlow(counterpart.code, voucher.resume, inflow);
            // With 113 received against income lines of 60 and 40 and a tax line of 13, the total
            // is 100 and the shares are 67.8 and 45.2. The full 113 is spread, so the tax travels
            // with the income.
            at(flows, item) += std::fabs(line->amount) / total * moved;
        }
    }
}

// The five cash balances the statement reads, each a sum of signed cash lines (debit adds).
struct CashBalances {
    double closing = 0;          // through the last month
    double openingOfSpan = 0;    // before the first month of the granularity
    double openingOfYear = 0;    // before January of the year
    double openingOfPrevious = 0; // before January of the previous year
    double closingOfPrevious = 0; // through December of the previous year
};

struct Bounds {
    QString firstOfSpan;
    QString yearStart;
    QString previousYearStart;
    QString previousYearEnd;
};

// Which of the balances a voucher's month counts in (every one read counts in the closing).
struct CashPlaces {
    bool openingOfSpan = false;
    bool openingOfYear = false;
    bool openingOfPrevious = false;
    bool closingOfPrevious = false;
};

// Compares months as text. For the second quarter of 2024 the bounds are 2024-04, 2024-01, 2023-01
// and 2023-12: a voucher of 2023-12 then counts in the openings of span and year and in the
// previous closing, but not in the previous opening.
CashPlaces placesOf(const Bounds &bounds, const QString &period)
{
    return {period < bounds.firstOfSpan, period < bounds.yearStart, period < bounds.previousYearStart,
            period <= bounds.previousYearEnd};
}

void addCash(CashBalances &balances, const CashPlaces &places, double signedAmount)
{
    balances.closing += signedAmount;
    if (places.openingOfSpan)
        balances.openingOfSpan += signedAmount;
    if (places.openingOfYear)
        balances.openingOfYear += signedAmount;
    if (places.openingOfPrevious)
        balances.openingOfPrevious += signedAmount;
    if (places.closingOfPrevious)
        balances.closingOfPrevious += signedAmount;
}

// Opening and closing are filled in report(), while the flows grow during the pass.
struct Column {
    Flows flows{};
    double opening = 0;
    double closing = 0;
};

double operatingNet(const Flows &f)
{
    using enum CashFlowItem;
    return valueOf(f, salesIn) + valueOf(f, otherOpIn) - valueOf(f, purchaseOut) - valueOf(f, payrollOut)
        - valueOf(f, taxOut) - valueOf(f, otherOpOut);
}

double investingNet(const Flows &f)
{
    using enum CashFlowItem;
    return valueOf(f, investRecoverIn) + valueOf(f, investIncomeIn) + valueOf(f, disposeAssetIn)
        - valueOf(f, investPayOut) - valueOf(f, buyAssetOut);
}

double financingNet(const Flows &f)
{
    using enum CashFlowItem;
    return valueOf(f, borrowIn) + valueOf(f, capitalIn) - valueOf(f, repayPrincipalOut)
        - valueOf(f, repayInterestOut) - valueOf(f, dividendOut);
}

// Lines 2 and 6 absorb whatever the classified movements miss of the real change in cash.
void alignToNetIncrease(Column &column)
{
    // Positive when the classified flows exceed the change in cash. With net flows of 500 and cash
    // up by 450 the gap is 50, and other payments grow by 50. With the signs reversed other
    // receipts grow instead, so an adjustment only adds and does not push an item below zero.
    const double gap = operatingNet(column.flows) + investingNet(column.flows) + financingNet(column.flows)
        - (column.closing - column.opening);
    if (std::fabs(gap) < 0.005)
        return;
    if (gap > 0)
        at(column.flows, CashFlowItem::otherOpOut) += gap;
    else
        at(column.flows, CashFlowItem::otherOpIn) += -gap;
}

struct PrintedLine {
    const char *label;
    int rowNo;
    bool bold;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    double (*amount)(const Column &);
};

template <CashFlowItem item> double itemAmount(const Column &c)
{
    return valueOf(c.flows, item);
}

// Stands in for the section headings, so that each printed line has a function to call.
double none(const Column &)
{
    return 0;
}

// The printed order of the statement. Nets and balances are computed from the column when printed,
// so they include the alignment done before.
const std::array<PrintedLine, 25> printedLines = {{
    {"一、经营活动产生的现金流量：", 0, true, none},
    {"    销售产成品、商品、提供劳务收到的现金", 1, false, itemAmount<CashFlowItem::salesIn>},
    {"    收到其他与经营活动有关的现金", 2, false, itemAmount<CashFlowItem::otherOpIn>},
    {"    购买原材料、商品、接受劳务支付的现金", 3, false, itemAmount<CashFlowItem::purchaseOut>},
    {"    支付的职工薪酬", 4, false, itemAmount<CashFlowItem::payrollOut>},
    {"    支付的税费", 5, false, itemAmount<CashFlowItem::taxOut>},
    {"    支付其他与经营活动有关的现金", 6, false, itemAmount<CashFlowItem::otherOpOut>},
    {"    经营活动产生的现金流量净额", 7, true, [](const Column &c) { return operatingNet(c.flows); }},
    {"二、投资活动产生的现金流量：", 0, true, none},
    {"    收回短期投资、长期债券投资和长期股权投资收到的现金", 8, false, itemAmount<CashFlowItem::investRecoverIn>},
    {"    取得投资收益收到的现金", 9, false, itemAmount<CashFlowItem::investIncomeIn>},
    {"    处置固定资产、无形资产和其他非流动资产收回的现金净额", 10, false, itemAmount<CashFlowItem::disposeAssetIn>},
    {"    短期投资、长期债券投资和长期股权投资支付的现金", 11, false, itemAmount<CashFlowItem::investPayOut>},
    {"    购建固定资产、无形资产和其他非流动资产支付的现金", 12, false, itemAmount<CashFlowItem::buyAssetOut>},
    {"    投资活动产生的现金流量净额", 13, true, [](const Column &c) { return investingNet(c.flows); }},
    {"三、筹资活动产生的现金流量：", 0, true, none},
    {"    取得借款收到的现金", 14, false, itemAmount<CashFlowItem::borrowIn>},
    {"    吸收投资者投资收到的现金", 15, false, itemAmount<CashFlowItem::capitalIn>},
    {"    偿还借款本金支付的现金", 16, false, itemAmount<CashFlowItem::repayPrincipalOut>},
    {"    偿还借款利息支付的现金", 17, false, itemAmount<CashFlowItem::repayInterestOut>},
    {"    分配利润支付的现金", 18, false, itemAmount<CashFlowItem::dividendOut>},
    {"    筹资活动产生的现金流量净额", 19, true, [](const Column &c) { return financingNet(c.flows); }},
    {"四、现金净增加额", 20, true, [](const Column &c) { return c.closing - c.opening; }},
    {"加：期初现金余额", 21, false, [](const Column &c) { return c.opening; }},
    {"五、期末现金余额", 22, true, [](const Column &c) { return c.closing; }},
}};

// One statement being summed while the lines of one pass go by: its months, its columns and its
// cash balances. A voucher after the statement's last month counts nowhere in it.
class CashFlowRun {
public:
    CashFlowRun(const QString &period, ReportGranularity granularity)
        : _granularity(granularity), _months(statementColumns(period, granularity)),
          _bounds(boundsOf(period, granularity))
    {
    }

    // A new voucher of this month and summary (the close's carry vouchers move no cash flows).
    void startVoucher(QByteArrayView periodUtf8, bool carry)
    {
        // The month's flags depend on its text alone for a given run, so they are looked up again
        // and not recomputed for each voucher.
        const Month &month = _monthsSeen.get(periodUtf8, [&](const QString &period) {
            return Month{placesOf(_bounds, period), _months.first.contains(period), _months.second.contains(period),
                         period <= _months.throughPeriod};
        });
        // A carry voucher is barred from the flows, but its scope and places are still set, so any
        // cash line in it counts in the balances.
        _inFirst = !carry && month.inFirst;
        _inSecond = !carry && month.inSecond;
        _inScope = month.inScope;
        _places = month.places;
    }

    void addCash(double signedAmount)
    {
        // The lines read reach to the latest month of all requested statements, so a run for an
        // earlier month has to skip what lies after its own end. The leading :: is needed because
        // this method hides the free function of the same name.
        if (_inScope)
            ::addCash(_balances, _places, signedAmount);
    }

    void endVoucher(const Voucher &voucher, const Subjects &subjects)
    {
        // Both tests are separate, as one voucher can belong to both columns, for instance to the
        // year so far and to the current month.
        if (_inFirst)
            addFlowsOf(voucher, subjects, _first.flows);
        if (_inSecond)
            addFlowsOf(voucher, subjects, _second.flows);
    }

    const QString &throughPeriod() const { return _months.throughPeriod; }

    CashFlowStatementReport report()
    {
        // The first column runs from the start of the year to the last month.
        _first.opening = _balances.openingOfYear;
        _first.closing = _balances.closing;
        // For a yearly statement the second column is the previous year, with that year's own
        // opening and closing. Otherwise it is the month or quarter itself and shares its closing
        // with the first column.
        if (_granularity == ReportGranularity::year) {
            _second.opening = _balances.openingOfPrevious;
            _second.closing = _balances.closingOfPrevious;
        } else {
            _second.opening = _balances.openingOfSpan;
            _second.closing = _balances.closing;
        }
        alignToNetIncrease(_first);
        alignToNetIncrease(_second);

        CashFlowStatementReport report;
        report.periodLabel = PeriodUtil::granularityLabel(_granularity, _months.lastMonth);
        switch (_granularity) {
        case ReportGranularity::month:
            report.title = QStringLiteral("现金流量表");
            report.secondColumnTitle = QStringLiteral("本期金额");
            break;
        case ReportGranularity::quarter:
            report.title = QStringLiteral("现金流量表季报");
            report.secondColumnTitle = QStringLiteral("本季金额");
            break;
        case ReportGranularity::year:
            report.title = QStringLiteral("现金流量表年报");
            report.secondColumnTitle = QStringLiteral("上年金额");
            break;
        }
        report.formCode = QStringLiteral("会小企03表");
        for (const PrintedLine &line : printedLines)
            report.lines.push_back({QString::fromUtf8(line.label), line.rowNo, line.amount(_first), line.amount(_second), line.bold});
        return report;
    }

private:
    // A month's places are worked out once per distinct text.
    struct Month {
        CashPlaces places;
        bool inFirst = false;
        bool inSecond = false;
        bool inScope = false;
    };

    // For 2024-05 by quarter this gives 2024-04, 2024-01, 2023-01 and 2023-12; by month the first
    // bound is 2024-05 itself.
    static Bounds boundsOf(const QString &period, ReportGranularity granularity)
    {
        const int year = PeriodUtil::yearOf(period);
        const QString previousYear = QString::number(year - 1);
        return {PeriodUtil::expandGranularity(period, granularity).first(), QString::number(year) + "-01",
                previousYear + "-01", previousYear + "-12"};
    }

    ReportGranularity _granularity;
    StatementColumns _months;
    Bounds _bounds;
    TextMemo<Month> _monthsSeen;
    Column _first;
    Column _second;
    CashBalances _balances;
    CashPlaces _places;
    // These flags hold for the current voucher, from startVoucher until the next one starts. They
    // begin as false, so ending a voucher before any has started adds nothing.
    bool _inFirst = false;
    bool _inSecond = false;
    bool _inScope = false;
};

} // namespace

// The state of a pass, shared by its runs: one table of subjects and one voucher buffer serve all
// statements, so each line is decoded and classified once.
struct CashFlowPass::Runs {
    // A summary's carry test is worked out once per distinct text.
    struct Summary {
        QString text;
        bool carry = false;
    };

    std::vector<std::unique_ptr<CashFlowRun>> runs;
    QString through;
    Subjects subjects;
    Voucher voucher;
    // A start value meant to differ from the first voucher's id, so that the first line opens a
    // voucher.
    qint64 voucherId = -1;
    TextMemo<Summary> summaries;

    // Closes the gathered voucher in each run and empties the buffer. On an empty buffer, as at
    // the very first line, addFlowsOf returns at once.
    void flush()
    {
        for (const auto &run : runs)
            run->endVoucher(voucher, subjects);
        voucher.clear();
    }
};

CashFlowPass::CashFlowPass(const std::vector<CashFlowAsk> &asks) : _runs(std::make_unique<Runs>())
{
    for (const CashFlowAsk &ask : asks) {
        _runs->runs.push_back(std::make_unique<CashFlowRun>(ask.period, ask.granularity));
        // Keeps the latest end month of all requests, which bounds what has to be read. Without
        // requests it stays empty.
        _runs->through = std::max(_runs->through, _runs->runs.back()->throughPeriod());
    }
}

// Defined here and not in the class, because destroying the unique_ptr needs the complete type
// Runs.
CashFlowPass::~CashFlowPass() = default;

const QString &CashFlowPass::throughPeriod() const
{
    return _runs->through;
}

void CashFlowPass::add(const LiveVoucherLines &lines)
{
    Runs &r = *_runs;
    // A change of id is the sole sign that a voucher has ended. Lines of one voucher that arrived
    // apart would be split as two vouchers, each with a part of its counterparts.
    if (lines.voucherId() != r.voucherId) {
        // The old voucher must be closed before startVoucher replaces the flags that say which
        // columns it counts in, and before its summary is overwritten.
        r.flush();
        r.voucherId = lines.voucherId();
        const Runs::Summary &summary = r.summaries.get(lines.voucherResumeUtf8(), [](const QString &text) {
            return Runs::Summary{text, ProfitLossRules::isPlCarryVoucher(text)};
        });
        r.voucher.resume = summary.text;
        for (const auto &run : r.runs)
            run->startVoucher(lines.periodUtf8(), summary.carry);
    }
    const Line line{r.subjects.indexOf(lines), lines.isDebit(), lines.amount()};
    if (r.subjects[line.subject].cash) {
        // Balances take the signed amount at once, while the flows wait for the end of the
        // voucher, when all its counterparts are known.
        for (const auto &run : r.runs)
            run->addCash(line.debit ? line.amount : -line.amount);
        r.voucher.cash.push_back(line);
    } else {
        r.voucher.other.push_back(line);
    }
}

std::vector<CashFlowStatementReport> CashFlowPass::reports()
{
    // The last voucher has no follower to close it, so without this its flows would be missing.
    _runs->flush();
    std::vector<CashFlowStatementReport> reports;
    for (const auto &run : _runs->runs)
        reports.push_back(run->report());
    return reports;
}

std::vector<CashFlowStatementReport> buildCashFlowStatements(SqliteDatabase &db, const std::vector<CashFlowAsk> &asks,
                                                             const QString &taxId)
{
    CashFlowPass pass(asks);
    // byVoucher asks for the grouping by voucher that add() depends on. There is no lower bound on
    // the month, because the opening balances are sums over everything earlier.
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = pass.throughPeriod(), .byVoucher = true});
    while (lines.next())
        pass.add(lines);
    return pass.reports();
}

CashFlowStatementReport buildCashFlowStatement(SqliteDatabase &db, const QString &period,
                                               ReportGranularity granularity, const QString &taxId)
{
    // One request gives one report, so front() is valid.
    return buildCashFlowStatements(db, {{period, granularity}}, taxId).front();
}
