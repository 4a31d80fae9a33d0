#pragma once

#include "local/bank_flows/bank_subject.h"

#include <QString>

class SqliteDatabase;

// The one voucher shape that settling a bank flow writes: debit one subject, credit another, one
// amount, in the flow's month. Shared by the write-off by hand and the automatic run.
namespace BankFlows {

// Where a flow's booking lands: the month of its trade date, else the first valid fallback month,
// else the current month; the date is the trade date moved into that month, or its first day when
// the trade date has no day.
struct FlowBooking {
    QString period;
    QString date;
};
FlowBooking flowBooking(const QString &tradeDate, const QString &fallbackPeriod = {}, const QString &lastFallback = {});

struct TwoLineVoucher {
    QString taxId;
    FlowBooking booking;
    QString summary;
    BankSubject debit;
    BankSubject credit;
    double amount = 0; // already in cents; written with two decimals
};

struct WrittenVoucher {
    qint64 id = 0;
    qint64 number = 0;
    QString createdAt;
};

// Writes the voucher (unaudited, numbered inside the transaction, whatever the month's close state)
// and its two lines; joins the caller's transaction.
WrittenVoucher writeTwoLineVoucher(SqliteDatabase &db, const TwoLineVoucher &voucher);

} // namespace BankFlows
