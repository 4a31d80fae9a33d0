#pragma once

#include "models/ledger_book_rows.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <iterator>
#include <vector>

// The rows of one detail ledger. A busy account's year runs to hundreds of thousands of rows, held
// by the screen, its table and an export under way, so each row is held as numbers: its texts are
// numbers into lists kept once (a date, a month or a summary is met on many rows) and its voucher
// number is made from the word and the number when the row is asked for. A row is handed out whole
// as a DetailLedgerRow.
class DetailLedgerRows {
public:
    // One row as held; a text number of -1 is no text.
    struct Entry {
        double debit = 0;
        double credit = 0;
        double balance = 0;
        qint64 voucherId = 0;     // when hasVoucher
        qint64 voucherNumber = 0; // when numbered
        // The voucher line an entry row shows, by its id and its number within the voucher (32 bits
        // keep a row at 72 bytes; a number beyond them counts as the nearest one within).
        qint64 lineId = 0;
        qint32 lineNo = 0;
        qint32 date = -1;
        qint32 period = -1;
        // A numbered row shows this word, "-" and its number; any other row this text as its voucher number.
        qint32 voucherWord = -1;
        qint32 resume = -1;
        DetailLedgerRowKind kind = DetailLedgerRowKind::entry;
        bool hasVoucher = false;
        bool numbered = false;
    };

    // Held in blocks: a book of hundreds of thousands of rows grows without a second copy of all
    // of them, as a vector's growth would hold for a moment, and a later read reuses the blocks.
    using Entries = std::deque<Entry>;

    // The texts the entries' numbers point into.
    struct Texts {
        std::vector<QString> dates;
        std::vector<QString> periods;
        std::vector<QString> voucherWords;
        std::vector<QString> resumes;
    };

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DetailLedgerRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DetailLedgerRow;

        Iterator(const DetailLedgerRows &rows, std::size_t at) : _rows(&rows), _at(at) {}
        DetailLedgerRow operator*() const { return (*_rows)[_at]; }
        Iterator &operator++()
        {
            ++_at;
            return *this;
        }
        bool operator==(const Iterator &other) const { return _at == other._at; }

    private:
        const DetailLedgerRows *_rows;
        std::size_t _at;
    };

    DetailLedgerRows() = default;
    DetailLedgerRows(Entries entries, Texts texts) : _entries(std::move(entries)), _texts(std::move(texts)) {}
    // Rows made one by one, each distinct text kept once.
    explicit DetailLedgerRows(const std::vector<DetailLedgerRow> &rows);

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const Entry &entry(std::size_t row) const { return _entries[row]; }
    DetailLedgerRow operator[](std::size_t row) const;
    // Every summary the rows show, each once.
    const std::vector<QString> &resumes() const { return _texts.resumes; }

    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, _entries.size()}; }

private:
    Entries _entries;
    Texts _texts;
};
