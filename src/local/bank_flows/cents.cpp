#include "local/bank_flows/cents.h"

#include <algorithm>
#include <cmath>

namespace BankFlows {

qint64 toCents(double value)
{
    const double scaled = value * 100;
    // Past any amount of the books (or not a number), no half cent is left to judge.
    if (!(std::fabs(scaled) < 0x1p62))
        return std::llround(scaled);
    // value * 100 carries binary noise (1.005 * 100 = 100.49999999999999): a fraction that little
    // below a half is the half cent as written, rounded away from zero. The noise is a few units in
    // the last place, more than a millionth of a cent only past ten million yuan; below that, the
    // millionth covers the noise of sums as well.
    const qint64 whole = qint64(scaled);
    const double noise = std::max(5e-7, std::fabs(scaled) * 0x1p-51);
    if (std::fabs(scaled - double(whole)) < 0.5 - noise)
        return whole;
    return scaled < 0 ? whole - 1 : whole + 1;
}

double roundToCents(double value)
{
    return double(toCents(value)) / 100;
}

bool goesBeyond(qint64 amountCents, qint64 leftCents, Slack slack)
{
    return amountCents - leftCents > qint64(slack);
}

} // namespace BankFlows
