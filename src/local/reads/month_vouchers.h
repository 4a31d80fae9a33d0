#pragma once

#include <QHashFunctions> // std::hash of QString
#include <QString>

#include <span>
#include <unordered_set>
#include <vector>

class SqliteDatabase;

// A line of a month's voucher as the month reads keep it: its texts refer to the month's one copy
// of each, and the amount is read from its text once.
struct MonthVoucherLine {
    const QString &classId;
    const QString &className;
    qint64 classSide; // 0 debit; any other value is credit
    double amount;    // the stored text as parseAmount reads it
    const QString &resume;

    bool isDebit() const { return classSide == 0; }
};

// A live voucher of the month with its lines in line order: what the checks read of it.
struct MonthVoucher {
    qint64 id;
    const QString &period;
    const QString &voucherWord;
    qint64 voucherNo;
    const QString &date;
    const QString &resume;
    qint64 auditStatus; // 1 audited
    const QString &attachmentPath;
    std::span<const MonthVoucherLine> entries;
};

// A company's live vouchers of one month with their lines, in the order of Vouchers::listVouchers
// and with what it reads, held compactly for the checks that walk them over and over: the lines of
// all vouchers in one array, each text once. A busy month of a large book holds hundreds of
// thousands of lines; as vouchers owning their lines and texts they cost several times as much.
class MonthVouchers {
public:
    static MonthVouchers read(SqliteDatabase &db, const QString &taxId, const QString &period);

    // The records refer into this object's texts and lines: a copy would point into the original.
    // A move keeps them valid (the set's nodes and the vectors' buffers change owner, not place).
    MonthVouchers() = default;
    MonthVouchers(const MonthVouchers &) = delete;
    MonthVouchers &operator=(const MonthVouchers &) = delete;
    MonthVouchers(MonthVouchers &&) = default;
    MonthVouchers &operator=(MonthVouchers &&) = default;

    auto begin() const { return _vouchers.cbegin(); }
    auto end() const { return _vouchers.cend(); }
    size_t size() const { return _vouchers.size(); }
    bool empty() const { return _vouchers.empty(); }

private:
    const QString &kept(QString text) { return *_texts.insert(std::move(text)).first; }

    std::unordered_set<QString> _texts;
    std::vector<MonthVoucherLine> _lines;
    std::vector<MonthVoucher> _vouchers;
};
