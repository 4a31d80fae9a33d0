#pragma once

#include <QtGlobal>

// Money of the bank flows, their bookings and the open items they pay, compared in whole cents:
// two doubles a cent apart may differ by a hair more or less than 0.01, so no comparison of amounts
// is made on doubles.
namespace BankFlows {

// Whole cents, halves away from zero, taken on the amount as written (999.995 → 100000, 1.005 → 101).
qint64 toCents(double value);

// The amount rounded to cents: toCents as a decimal value again.
double roundToCents(double value);

// How far a booking may go beyond what is left to book: not a cent of a statement line (the bank paid
// it exactly). An open item's payments keep their own rule, on what it owes exactly (OpenItemPayments).
enum class Slack : qint64 { line = 0 };

// Whether an amount goes beyond what is left by more than the slack.
bool goesBeyond(qint64 amountCents, qint64 leftCents, Slack slack);

} // namespace BankFlows
