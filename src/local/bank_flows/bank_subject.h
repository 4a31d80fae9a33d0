#pragma once

#include <QString>

#include <optional>

class SqliteDatabase;
struct BankFlowItem;

// The bank subject that the booking of a bank flow credits.
struct BankSubject {
    QString code;
    QString name;

    bool operator==(const BankSubject &) const = default;
};

namespace BankFlows {

// A detail account below 1002 银行存款: the trimmed code begins with "1002" and is longer.
bool isBankDetailClassId(const QString &code);

// The subject the flow's own posting paid through; else the company's only bank detail subject;
// else the one its vouchers use most; else its lowest; 1002 银行存款 when it has none.
BankSubject resolveBankSubject(SqliteDatabase &db, const QString &taxId, const BankFlowItem &flow);

// The bank detail subject on most lines of the posting's live vouchers (the posting id itself or
// "<id>#<group>", compared exactly), or none.
std::optional<BankSubject> bankDetailFromSourcePosting(SqliteDatabase &db, const QString &taxId, const QString &postingId);
// The bank detail subject on most lines of all the company's live vouchers, or none.
std::optional<BankSubject> mostUsedBankDetail(SqliteDatabase &db, const QString &taxId);

} // namespace BankFlows
