/*
 * Builds the detail ledger in one pass over the voucher lines up to the last chosen month. Lines
 * before the range are only summed, into the opening and, for the same year, the year-to-date
 * start; lines of chosen months are kept as entries. Entries hold numbers in place of dates,
 * months, words and summaries, and the shared text tables resolve them. The entries are then
 * sorted, and the writer expands them in place into the finished book. Sorting has to come before
 * writing, because running balances and totals follow the order of the lines, and the texts are
 * handed over last because the writer still adds to them.
 */
#include "local/books/detail_ledger.h"

#include "local/books/code_index.h"
#include "local/books/live_voucher_lines.h"
#include "local/books/opening_balances.h"
#include "util/period_util.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <tuple>

namespace {

using Entry = DetailLedgerRows::Entry;
using Entries = DetailLedgerRows::Entries;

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
        // The code's number fills the upper 32 bits and the summary's number the lower, both never
        // negative, so no two pairs share a key. The code belongs in the key because the shown
        // text depends on it: in the ledger of 1002, the summary 利息 stays as it is on a line of
        // 1002 but becomes "[100201] 利息" on one of 100201.
        const qint64 key = (qint64(codeNumber) << 32) | text;
        const auto found = _shownOf.constFind(key);
        if (found != _shownOf.cend())
            return *found;
        const QString &summary = _resumes.text(text);
        return addShown(lineCode == _code ? summary : QStringLiteral("[") + lineCode + QStringLiteral("] ") + summary, key);
    }

    // The number of a summary of the book's own rows (the opening, the totals).
    int bookResume(const QString &summary)
    {
        const auto found = _bookResumes.constFind(summary);
        return found != _bookResumes.cend() ? *found : *_bookResumes.insert(summary, addShown(summary, std::nullopt));
    }

    DetailLedgerRows::Texts take() &&
    {
        // Empties the tables, so nothing may ask for a number or a text afterwards.
        return {std::move(dates).takeTexts(), std::move(periods).takeTexts(), std::move(words).takeTexts(),
                std::move(_shown)};
    }

private:
    int addShown(const QString &summary, std::optional<qint64> key)
    {
        _shown.push_back(summary);
        const int number = int(_shown.size()) - 1;
        if (key)
            _shownOf.insert(*key, number);
        return number;
    }

    QString _code;
    CodeIndex _resumes;
    QHash<qint64, int> _shownOf;
    QHash<QString, int> _bookResumes;
    std::vector<QString> _shown;
};

// The place of each text of an index in text order, so lines sort on numbers.
std::vector<int> ranksOf(const CodeIndex &texts)
{
    // Numbers are given in the order texts are met, which says nothing about their sorting. If the
    // dates met are 02-01, 01-05, 01-20, the order becomes {1, 2, 0} and the ranks {2, 0, 1}: the
    // text numbered 0 sorts last.
    std::vector<int> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts.text(a) < texts.text(b); });
    std::vector<int> ranks(order.size());
    for (size_t place = 0; place < order.size(); ++place)
        ranks[size_t(order[place])] = int(place);
    return ranks;
}

// Puts the lines in date order; lines alike in date, month, number and line keep the order of
// their vouchers and of the lines within them.
void sortLines(Entries &lines, const DetailLedgerTexts &texts)
{
    const std::vector<int> dateRank = ranksOf(texts.dates);
    const std::vector<int> periodRank = ranksOf(texts.periods);
    const auto key = [&](const Entry &line) {
        // The line's id closes the key, so lines equal in all else still come out in a fixed order
        // although std::sort is not stable.
        return std::make_tuple(dateRank[size_t(line.date)], periodRank[size_t(line.period)], line.voucherNumber,
                               line.lineNo, line.voucherId, line.lineId);
    };
    std::sort(lines.begin(), lines.end(), [&](const Entry &a, const Entry &b) { return key(a) < key(b); });
}

// Writes the book over its sorted lines: the opening row first, each line with its running balance
// and after each month's lines the month and year-to-date totals. The lines are moved to the end of
// their blocks first; the rows are written from its start, never past the next line still to read.
class DetailLedgerWriter {
public:
    DetailLedgerWriter(Entries &rows, DetailLedgerTexts &texts, double balance, Sums yearToDate, int year)
        : _rows(rows), _texts(texts), _balance(balance), _yearToDate(yearToDate), _year(year)
    {
    }

    void write(const Sums &opening, const QString &lastMonth)
    {
        const size_t lines = _rows.size();
        // An empty book still gets one pair of totals. Otherwise this counts changes of month, not
        // distinct months, because entry() writes a pair at each change; the two must agree or the
        // rows would not fill the vector exactly.
        size_t months = lines == 0 ? 1 : 0;
        for (size_t at = 0; at < lines; ++at)
            months += at == 0 || _rows[at].period != _rows[at - 1].period;
        _rows.resize(1 + lines + 2 * months);
        // The ranges may overlap and move towards the end, hence the copy from the back. Three
        // lines in two months make 1 + 3 + 4 = 8 rows, with the lines waiting at places 5 to 7.
        // When a line is written, at least the two totals of its month are still to come, so the
        // write place stays two or more below the place being read.
        std::move_backward(_rows.begin(), _rows.begin() + std::ptrdiff_t(lines), _rows.end());
        put({.debit = opening.debit, .credit = opening.credit, .balance = _balance,
             .resume = _texts.bookResume(QStringLiteral("期初余额")), .kind = DetailLedgerRowKind::opening});
        for (size_t at = _rows.size() - lines; at < _rows.size(); ++at)
            entry(_rows[at]);
        // No line was met, so the single pair of totals is labelled with the last month. If that
        // month lies in a later year than the first, the sums gathered before the range belong to
        // a finished year and are dropped.
        if (_month < 0) {
            _month = _texts.periods.indexOf(lastMonth.toUtf8());
            if (PeriodUtil::yearOf(lastMonth) != _year)
                _yearToDate = {};
        }
        totals();
    }

private:
    void put(const Entry &row) { _rows[_written++] = row; }

    void entry(Entry line)
    {
        // The finished month's totals go out before the year is checked below. The other way
        // round, December's year-to-date row would already be cleared when January's first line
        // arrives.
        if (_month >= 0 && line.period != _month)
            totals();
        if (line.period != _month) {
            _month = line.period;
            const int year = PeriodUtil::yearOf(_texts.periods.text(line.period));
            // The year starts as that of the first chosen month, so amounts from earlier months of
            // that year survive the first line: a range from 2024-03 begins with January and
            // February already counted.
            if (year != _year) {
                _yearToDate = {};
                _year = year;
            }
        }
        _balance += line.debit - line.credit;
        _monthSums.debit += line.debit;
        _monthSums.credit += line.credit;
        _yearToDate.debit += line.debit;
        _yearToDate.credit += line.credit;
        line.balance = _balance;
        put(line);
    }

    void totals()
    {
        put({.debit = _monthSums.debit, .credit = _monthSums.credit, .balance = _balance, .period = _month,
             .resume = _texts.bookResume(QStringLiteral("本期合计")), .kind = DetailLedgerRowKind::periodTotal});
        put({.debit = _yearToDate.debit, .credit = _yearToDate.credit, .balance = _balance, .period = _month,
             .resume = _texts.bookResume(QStringLiteral("本年合计")), .kind = DetailLedgerRowKind::yearTotal});
        // Only the month starts again from zero; the year-to-date sums run on until entry() sees a
        // new year.
        _monthSums = {};
    }

    Entries &_rows;
    size_t _written = 0;
    DetailLedgerTexts &_texts;
    double _balance;
    Sums _yearToDate;
    int _year;
    Sums _monthSums;
    // Stays -1 until a line is written; totals() must not run before a month is set.
    int _month = -1;
};

} // namespace

DetailLedgerRows detailLedger(SqliteDatabase &db, const QString &classId, const QStringList &periods,
                              const QString &taxId)
{
    const QString code = classId.trimmed();
    if (code.isEmpty() || periods.isEmpty())
        return {};
    // Months are "YYYY-MM" texts, so text order is time order and the range may be given unsorted.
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
    // Holds a yes or no as char, since TextMemo refuses bool.
    TextMemo<char> blankResumes;
    std::vector<Place> places;
    DetailLedgerTexts texts(code);
    Sums opening;
    Sums yearToDate;
    Entries kept;
    // The code filter in SQL only narrows the read; the begins-with test on the trimmed code decides.
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = last, .codePrefix = code});
    while (lines.next()) {
        // The reference points into a vector that grows with new codes, so it holds only until the
        // next get(). Each distinct raw text gets its own number, also when it is left out.
        const LineCode &lineCode = codes.get(lines.classIdUtf8(), [&](const QString &text) {
            QString trimmed = text.trimmed();
            const bool begins = trimmed.startsWith(code);
            return LineCode{std::move(trimmed), codeCount++, begins};
        });
        if (!lineCode.kept)
            continue;
        const int period = texts.periods.indexOf(lines.periodUtf8());
        // Numbers are dense and start at 0, so one equal to the size belongs to a month just met.
        // With 2024-03 as the first month, 2023-12 becomes opening, 2024-02 openingThisYear and
        // 2024-03 chosen; a later month that was not asked for is skipped.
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
            // A line whose own summary is blank shows the voucher's summary instead.
            const bool ownIsBlank = blankResumes.get(own, [](const QString &text) { return char(text.trimmed().isEmpty()); });
            const bool debit = lines.isDebit();
            const double amount = lines.amount();
            kept.push_back({.debit = debit ? amount : 0,
                            .credit = debit ? 0 : amount,
                            .voucherId = lines.voucherId(),
                            .voucherNumber = lines.voucherNo(),
                            .lineId = lines.lineId(),
                            .lineNo = qint32(std::clamp<qint64>(lines.lineNo(), INT32_MIN, INT32_MAX)),
                            .date = texts.dates.indexOf(lines.dateUtf8()),
                            .period = period,
                            .voucherWord = texts.words.indexOf(lines.voucherWordUtf8()),
                            .resume = texts.shownResume(lineCode.trimmed, lineCode.number,
                                                        ownIsBlank ? lines.voucherResumeUtf8() : own),
                            .hasVoucher = true,
                            .numbered = true});
        }
    }
    // Recorded opening balances enter the opening only; the year-to-date sums come from voucher
    // lines alone.
    for (const OpeningBalanceRecord &record : openingBalancesApplicable(db, first, taxId)) {
        if (record.classId.startsWith(code)) {
            opening.debit += record.debit;
            opening.credit += record.credit;
        }
    }

    sortLines(kept, texts);
    // The balance is debit minus credit, so a code with 500 debit and 800 credit opens at -300.
    DetailLedgerWriter writer(kept, texts, opening.debit - opening.credit, yearToDate, PeriodUtil::yearOf(first));
    writer.write(opening, last);
    // The writer changed the entries through a reference and added the summaries of its own rows,
    // so both are moved out only after it is done.
    return {std::move(kept), std::move(texts).take()};
}
