#include "local/bank_flows/cents.h"

#include <algorithm>
#include <cmath>

namespace BankFlows {

namespace {

// How far below a half cent value * 100 may fall and still be that half cent as written: binary
// noise (1.005 * 100 = 100.49999999999999) is a few units in the last place, which above a
// hundred million yuan is more than the millionth of a cent that covers the noise of sums below it.
double halfCentNoise(double scaled)
{
    const double magnitude = std::fabs(scaled);
    return std::max(5e-7, 4 * (std::nextafter(magnitude, INFINITY) - magnitude));
}

} // namespace

qint64 toCents(double value)
{
    const double scaled = value * 100;
    const double whole = std::trunc(scaled);
    const bool away = std::fabs(scaled - whole) >= 0.5 - halfCentNoise(scaled);
    return std::llround(away ? whole + std::copysign(1.0, scaled) : whole);
}

double roundToCents(double value)
{
    return double(toCents(value)) / 100;
}

bool goesBeyond(qint64 amountCents, qint64 leftCents, Slack slack)
{
    return amountCents - leftCents > qint64(slack);
}

bool equalWithin(qint64 aCents, qint64 bCents, Slack slack)
{
    return !goesBeyond(aCents, bCents, slack) && !goesBeyond(bCents, aCents, slack);
}

} // namespace BankFlows
