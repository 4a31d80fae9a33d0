/*
 * Turns away an open item's amount that is too large in either sign.
 */
#include "local/db/open_item_amount_limit.h"

#include "util/user_error.h"

#include <cmath>

namespace OpenItemPayments {

void refuseUncountableAmount(double amount)
{
    const double largest = double(largestAmountCents) / 100;
    // NaN compares false here and so falls through to the throw.
    if (std::fabs(amount) <= largest)
        return;
    throw UserError(QStringLiteral("开放项金额 ") + QString::number(amount, 'f', 2) + QStringLiteral(" 超过账簿可核销的上限 ")
                    + QString::number(largest, 'f', 2));
}

} // namespace OpenItemPayments
