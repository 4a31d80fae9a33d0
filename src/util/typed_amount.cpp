#include "util/typed_amount.h"

#include "util/amount.h"

#include <QLocale>

#include <cmath>

std::optional<double> readTypedAmount(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QChar(u'￥')).remove(QChar(u'¥')).remove(QLatin1Char(','));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return 0.0;
    // The books' reader turns unreadable text into 0; here that text must be told apart first.
    bool ok = false;
    const double probe = QLocale::c().toDouble(cleaned, &ok);
    if (!ok || !std::isfinite(probe))
        return std::nullopt;
    return parseAmount(cleaned);
}

double taxRateFraction(double typed)
{
    return typed >= 1 ? typed / 100.0 : typed;
}
