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
    if (!ok || !std::isfinite(probe) || std::abs(probe) >= 1e13)
        return std::nullopt;
    // A text longer than the books' reader takes would be stored and read later as 0.
    const double read = parseAmount(cleaned);
    if (read != probe)
        return std::nullopt;
    return read;
}

QString typedAmountText(double value)
{
    // Adding zero turns -0 into 0.
    QString text = QString::number(value + 0.0, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text + QStringLiteral(".00");
    if (text.size() - point - 1 < 2)
        text += QLatin1Char('0');
    return text;
}

double taxRateFraction(double typed)
{
    return typed >= 1 ? typed / 100.0 : typed;
}
