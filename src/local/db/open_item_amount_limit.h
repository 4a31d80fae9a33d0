#pragma once

#include "local/db/open_item_payments.h"

#include <limits>

// How large an open item may be: the books count what it owes, and what pays it, in millionths of a
// yuan held in a qint64.
namespace OpenItemPayments {

// The largest amount, in cents: its millionths, and those of a payment a cent beyond it (as far as a
// write-off may go), still fit. 9,223,372,036,854.76 yuan.
inline constexpr qint64 largestAmountCents = std::numeric_limits<qint64>::max() / microsPerCent - 1;

// Throws a UserError naming the amount and the limit when the item's amount is larger (or no number):
// where an item enters the books, before anything of it is written.
void refuseUncountableAmount(double amount);

} // namespace OpenItemPayments
