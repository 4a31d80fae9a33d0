#include "local/books/detail_ledger.h"

#include "local/books/code_index.h"
#include "local/books/live_voucher_lines.h"
#include "local/books/opening_balances.h"
#include "util/period_util.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// A line of the chosen months; its texts are numbers of texts kept once in the read.
struct KeptLine {
    qint64 voucherId = 0;
    qint64 lineId = 0;
    qint64 voucherNo = 0;
    qint64 lineNo = 0;
    int date = 0;
    int period = 0;
    int voucherWord = 0;
    int resume = 0; // the summary shown: the line's own, else the voucher's, "[code] " before it on a sub-code
    bool debit = true;
    double amount = 0;
};

struct Sums {
    double debit = 0;
    double credit = 0;
};

// The texts met while reading the lines, each made once: dates, months, voucher words and the
// summaries as shown.
class DetailLedgerTexts {
public:
    explicit DetailLedgerTexts(const QString &code) : _code(code) {}

    CodeIndex dates;
    CodeIndex periods;
    CodeIndex words;

    // The number of the summary shown for a line of the (trimmed) code, the code's number given,
    // with this summary.
    int shownResume(const QString &lineCode, int codeNumber, QByteArrayView resume)
    {
        const int text = _resumes.indexOf(resume);
        const qint64 key = (qint64(codeNumber) << 32) | text;
        const auto found = _shownOf.constFind(key);
        if (found != _shownOf.cend())
            return *found;
        const QString &summary = _resumes.text(text);
        _shown.push_back(lineCode == _code ? summary : QStringLiteral("[") + lineCode + QStringLiteral("] ") + summary);
        _shownOf.insert(key, int(_shown.size()) - 1);
        return int(_shown.size()) - 1;
    }
    const QString &shown(int index) const { return _shown[size_t(index)]; }

private:
    QString _code;
    CodeIndex _resumes;
    QHash<qint64, int> _shownOf;
    std::vector<QString> _shown;
};

// The place of each text of an index in text order, so lines sort on numbers.
std::vector<int> ranksOf(const CodeIndex &texts)
{
    std::vector<int> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts.text(a) < texts.text(b); });
    std::vector<int> ranks(order.size());
    for (size_t place = 0; place < order.size(); ++place)
        ranks[size_t(order[place])] = int(place);
    return ranks;
}

class DetailLedgerWriter {
public:
    DetailLedgerWriter(const DetailLedgerTexts &texts, double balance, Sums yearToDate, int year)
        : _texts(texts), _balance(balance), _yearToDate(yearToDate), _year(year)
    {
    }

    // Room for the opening, the lines and the two totals of each month, so the rows are not moved.
    void reserve(size_t lines, size_t months) { _rows.reserve(1 + lines + 2 * months); }

    void opening(const Sums &sums)
    {
        _rows.push_back({DetailLedgerRowKind::opening, {}, {}, QStringLiteral("期初余额"), sums.debit, sums.credit,
                         _balance, std::nullopt, {}});
    }

    void entry(const KeptLine &line)
    {
        const QString &period = _texts.periods.text(line.period);
        if (!_month.isEmpty() && line.period != _monthIndex)
            totals();
        if (line.period != _monthIndex) {
            _month = period;
            _monthIndex = line.period;
            const int year = PeriodUtil::yearOf(period);
            if (year != _year) {
                _yearToDate = {};
                _year = year;
            }
        }
        const double debit = line.debit ? line.amount : 0;
        const double credit = line.debit ? 0 : line.amount;
        _balance += debit - credit;
        _monthSums.debit += debit;
        _monthSums.credit += credit;
        _yearToDate.debit += debit;
        _yearToDate.credit += credit;
        _rows.push_back({DetailLedgerRowKind::entry, _texts.dates.text(line.date),
                         _texts.words.text(line.voucherWord) + QStringLiteral("-") + QString::number(line.voucherNo),
                         _texts.shown(line.resume), debit, credit, _balance, line.voucherId, period});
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

    const DetailLedgerTexts &_texts;
    double _balance;
    Sums _yearToDate;
    int _year;
    Sums _monthSums;
    QString _month;
    int _monthIndex = -1;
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

    // Months and codes are worked out once per distinct text, not once per line.
    enum class Place : char { skipped, opening, openingThisYear, chosen };
    struct LineCode {
        QString trimmed;
        int number = 0;
        bool kept = false;
    };
    TextMemo<LineCode> codes;
    int codeCount = 0;
    TextMemo<char> blankResumes;
    std::vector<Place> places;
    DetailLedgerTexts texts(code);
    Sums opening;
    Sums yearToDate;
    std::vector<KeptLine> kept;
    // The code filter in SQL only narrows the read; the begins-with test on the trimmed code decides.
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = last, .codePrefix = code});
    while (lines.next()) {
        const LineCode &lineCode = codes.get(lines.classIdUtf8(), [&](const QString &text) {
            QString trimmed = text.trimmed();
            const bool begins = trimmed.startsWith(code);
            return LineCode{std::move(trimmed), codeCount++, begins};
        });
        if (!lineCode.kept)
            continue;
        const int period = texts.periods.indexOf(lines.periodUtf8());
        if (period == int(places.size())) {
            const QString &month = texts.periods.text(period);
            places.push_back(month < first ? (month < yearStart ? Place::opening : Place::openingThisYear)
                                           : (chosen.contains(month) ? Place::chosen : Place::skipped));
        }
        const Place place = places[size_t(period)];
        if (place == Place::opening || place == Place::openingThisYear) {
            const double amount = lines.amount();
            (lines.isDebit() ? opening.debit : opening.credit) += amount;
            if (place == Place::openingThisYear)
                (lines.isDebit() ? yearToDate.debit : yearToDate.credit) += amount;
        } else if (place == Place::chosen) {
            const QByteArrayView own = lines.lineResumeUtf8();
            const bool ownIsBlank = blankResumes.get(own, [](const QString &text) { return char(text.trimmed().isEmpty()); });
            kept.push_back({lines.voucherId(), lines.lineId(), lines.voucherNo(), lines.lineNo(),
                            texts.dates.indexOf(lines.dateUtf8()), period,
                            texts.words.indexOf(lines.voucherWordUtf8()),
                            texts.shownResume(lineCode.trimmed, lineCode.number, ownIsBlank ? lines.voucherResumeUtf8() : own),
                            lines.isDebit(), lines.amount()});
        }
    }
    for (const OpeningBalanceRecord &record : openingBalancesApplicable(db, first, taxId)) {
        if (record.classId.startsWith(code)) {
            opening.debit += record.debit;
            opening.credit += record.credit;
        }
    }

    // In date order; lines alike in date, month, number and line keep the order of their vouchers
    // and of the lines within them.
    const std::vector<int> dateRank = ranksOf(texts.dates);
    const std::vector<int> periodRank = ranksOf(texts.periods);
    const auto key = [&](const KeptLine &line) {
        return std::make_tuple(dateRank[size_t(line.date)], periodRank[size_t(line.period)], line.voucherNo, line.lineNo,
                               line.voucherId, line.lineId);
    };
    std::sort(kept.begin(), kept.end(), [&](const KeptLine &a, const KeptLine &b) { return key(a) < key(b); });
    DetailLedgerWriter writer(texts, opening.debit - opening.credit, yearToDate, PeriodUtil::yearOf(first));
    writer.reserve(kept.size(), size_t(std::max<qsizetype>(periods.size(), 1)));
    writer.opening(opening);
    for (const KeptLine &line : kept)
        writer.entry(line);
    return writer.finish(last);
}
