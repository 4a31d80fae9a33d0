#include "util/amount.h"

#include <QLocale>

#include <cmath>

double parseAmount(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(cleaned, &ok);
    // "inf" and "nan" parse, but they are no amount and would poison every sum.
    return ok && std::isfinite(value) ? value : 0;
}

QString shortestDecimalText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (std::fabs(value) >= 1e21)
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString twoDecimalText(double value)
{
    return QString::number(roundedToCents(value), 'f', 2);
}

QString twoDecimalTextOrBlank(double value)
{
    return value == 0 ? QString() : twoDecimalText(value);
}

double roundedToCents(double value)
{
    // Adding zero turns the -0 of a tiny negative amount into 0.
    return QString::number(value, 'f', 2).toDouble() + 0.0;
}
