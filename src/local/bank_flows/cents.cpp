#include "local/bank_flows/cents.h"

#include <QString>

#include <cmath>

namespace BankFlows {

qint64 toCents(double value)
{
    // value * 100 carries binary noise (1.005 * 100 = 100.49999…); six decimals of text drop it, so
    // a half cent as written rounds away from zero.
    return std::llround(QString::number(value * 100, 'f', 6).toDouble());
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
