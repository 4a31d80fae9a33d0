/*
 * Packs detail ledger rows into entries that refer to shared texts by number, and rebuilds a whole
 * row on request. The constructor numbers each distinct text as it meets it, and operator[] looks
 * the numbers up again, so entries and texts are only valid together.
 */
#include "models/detail_ledger_rows.h"

#include <QHash>

#include <charconv>

namespace {

// A negative number is no text; any other must lie within the list, which is not checked here.
QString textAt(const std::vector<QString> &texts, qint32 number)
{
    return number < 0 ? QString() : texts[std::size_t(number)];
}

// Numbers each distinct text of one list once.
class TextNumbers {
public:
    // The list must start empty, since texts already in it are unknown to the hash, and must
    // outlive this object.
    explicit TextNumbers(std::vector<QString> &texts) : _texts(texts) {}

    // The texts "a", "b", "a" get the numbers 0, 1, 0.
    qint32 numberOf(const QString &text)
    {
        const auto found = _numbers.constFind(text);
        if (found != _numbers.cend())
            return *found;
        _texts.push_back(text);
        return *_numbers.insert(text, qint32(_texts.size()) - 1);
    }

private:
    std::vector<QString> &_texts;
    QHash<QString, qint32> _numbers;
};

} // namespace

// The complete voucher number is stored as the word and numbered stays false, so operator[]
// returns it without adding a number. A missing voucher id is held as 0, with hasVoucher telling
// it from a real id of 0.
DetailLedgerRows::DetailLedgerRows(const std::vector<DetailLedgerRow> &rows)
{
    TextNumbers dates(_texts.dates);
    TextNumbers periods(_texts.periods);
    TextNumbers voucherNos(_texts.voucherWords);
    TextNumbers resumes(_texts.resumes);
    for (const DetailLedgerRow &row : rows) {
        _entries.push_back({.debit = row.debit,
                            .credit = row.credit,
                            .balance = row.balance,
                            .voucherId = row.voucherId.value_or(0),
                            .date = dates.numberOf(row.date),
                            .period = periods.numberOf(row.period),
                            .voucherWord = voucherNos.numberOf(row.voucherNo),
                            .resume = resumes.numberOf(row.resume),
                            .kind = row.kind,
                            .hasVoucher = row.voucherId.has_value()});
    }
}

DetailLedgerRow DetailLedgerRows::operator[](std::size_t row) const
{
    const Entry &held = _entries[row];
    QString voucherNo = textAt(_texts.voucherWords, held.voucherWord);
    if (held.numbered) {
        // Made in one allocation: a long book's export asks for every row.
        char digits[24];
        // A qint64 takes at most 20 characters with its sign, so 24 are enough. to_chars writes no
        // terminator, hence the view bounded by end.
        const char *end = std::to_chars(digits, digits + sizeof digits, held.voucherNumber).ptr;
        const QLatin1StringView number(digits, end);
        QString word = std::move(voucherNo);
        voucherNo.reserve(word.size() + 1 + number.size());
        voucherNo.append(word).append(QLatin1Char('-')).append(number);
    }
    return {held.kind,
            textAt(_texts.dates, held.date),
            std::move(voucherNo),
            textAt(_texts.resumes, held.resume),
            held.debit,
            held.credit,
            held.balance,
            held.hasVoucher ? std::optional<qint64>(held.voucherId) : std::nullopt,
            textAt(_texts.periods, held.period)};
}
