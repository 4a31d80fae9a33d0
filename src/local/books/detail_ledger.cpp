#include "local/books/detail_ledger.h"

#include "local/books/live_voucher_lines.h"
#include "local/books/opening_balances.h"
#include "util/period_util.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace {

struct KeptLine {
    qint64 voucherId = 0;
    QString date;
    QString period;
    qint64 voucherNo = 0;
    QString voucherWord;
    qint64 lineNo = 0;
    QString code;
    QString resume; // the line's own summary, else the voucher's
    bool debit = true;
    double amount = 0;
};

struct Sums {
    double debit = 0;
    double credit = 0;
};

class DetailLedgerWriter {
public:
    DetailLedgerWriter(const QString &code, double balance, Sums yearToDate, int year)
        : _code(code), _balance(balance), _yearToDate(yearToDate), _year(year)
    {
    }

    void opening(const Sums &sums)
    {
        _rows.push_back({DetailLedgerRowKind::opening, {}, {}, QStringLiteral("期初余额"), sums.debit, sums.credit,
                         _balance, std::nullopt, {}});
    }

    void entry(const KeptLine &line)
    {
        if (!_month.isEmpty() && line.period != _month)
            totals();
        _month = line.period;
        const int year = PeriodUtil::yearOf(line.period);
        if (year != _year) {
            _yearToDate = {};
            _year = year;
        }
        const double debit = line.debit ? line.amount : 0;
        const double credit = line.debit ? 0 : line.amount;
        _balance += debit - credit;
        _monthSums.debit += debit;
        _monthSums.credit += credit;
        _yearToDate.debit += debit;
        _yearToDate.credit += credit;
        const QString resume = line.code == _code ? line.resume
                                                  : QStringLiteral("[") + line.code + QStringLiteral("] ") + line.resume;
        _rows.push_back({DetailLedgerRowKind::entry, line.date, line.voucherWord + QStringLiteral("-") + QString::number(line.voucherNo),
                         resume, debit, credit, _balance, line.voucherId, line.period});
    }

    // The totals of the month of the last line, or of the given month when no line was written.
    std::vector<DetailLedgerRow> finish(const QString &lastMonth)
    {
        if (_month.isEmpty()) {
            _month = lastMonth;
            if (PeriodUtil::yearOf(lastMonth) != _year)
                _yearToDate = {};
        }
        totals();
        return std::move(_rows);
    }

private:
    void totals()
    {
        _rows.push_back({DetailLedgerRowKind::periodTotal, {}, {}, QStringLiteral("本期合计"), _monthSums.debit,
                         _monthSums.credit, _balance, std::nullopt, _month});
        _rows.push_back({DetailLedgerRowKind::yearTotal, {}, {}, QStringLiteral("本年合计"), _yearToDate.debit,
                         _yearToDate.credit, _balance, std::nullopt, _month});
        _monthSums = {};
    }

    QString _code;
    double _balance;
    Sums _yearToDate;
    int _year;
    Sums _monthSums;
    QString _month;
    std::vector<DetailLedgerRow> _rows;
};

} // namespace

std::vector<DetailLedgerRow> detailLedger(SqliteDatabase &db, const QString &classId, const QStringList &periods,
                                          const QString &taxId)
{
    const QString code = classId.trimmed();
    if (code.isEmpty() || periods.isEmpty())
        return {};
    const QString first = *std::min_element(periods.begin(), periods.end());
    const QString last = *std::max_element(periods.begin(), periods.end());
    const QString yearStart = first.left(4) + QStringLiteral("-01");
    const QSet<QString> chosen(periods.begin(), periods.end());

    Sums opening;
    Sums yearToDate;
    std::vector<KeptLine> kept;
    // The code filter in SQL only narrows the read; the begins-with test on the trimmed code decides.
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = last, .codeContains = code});
    while (lines.next()) {
        const QString lineCode = lines.classId().trimmed();
        if (!lineCode.startsWith(code))
            continue;
        const QString period = lines.period();
        if (period < first) {
            const double amount = lines.amount();
            (lines.isDebit() ? opening.debit : opening.credit) += amount;
            if (!(period < yearStart))
                (lines.isDebit() ? yearToDate.debit : yearToDate.credit) += amount;
        } else if (chosen.contains(period)) {
            const QString own = lines.lineResume();
            kept.push_back({lines.voucherId(), lines.date(), period, lines.voucherNo(), lines.voucherWord(),
                            lines.lineNo(), lineCode, own.trimmed().isEmpty() ? lines.voucherResume() : own,
                            lines.isDebit(), lines.amount()});
        }
    }
    for (const OpeningBalanceRecord &record : openingBalancesApplicable(db, first, taxId)) {
        if (record.classId.startsWith(code)) {
            opening.debit += record.debit;
            opening.credit += record.credit;
        }
    }

    std::stable_sort(kept.begin(), kept.end(), [](const KeptLine &a, const KeptLine &b) {
        return std::tie(a.date, a.period, a.voucherNo, a.lineNo) < std::tie(b.date, b.period, b.voucherNo, b.lineNo);
    });
    DetailLedgerWriter writer(code, opening.debit - opening.credit, yearToDate, PeriodUtil::yearOf(first));
    writer.opening(opening);
    for (const KeptLine &line : kept)
        writer.entry(line);
    return writer.finish(last);
}
