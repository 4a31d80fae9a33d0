#include "util/amount.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

// No amount is longer; a longer text is unreadable without being read, so a pasted megabyte costs
// nothing.
constexpr qsizetype longestAmountText = 64;

} // namespace

double parseAmount(const QString &text)
{
    if (text.size() > longestAmountText)
        return 0;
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

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// "-?digits(.digits)?" once the commas are gone and the ends trimmed; nothing else is read here.
bool isPlainDecimal(const char *text, size_t length)
{
    size_t i = text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (digits == 0)
        return false;
    if (i == length)
        return true;
    if (text[i] != '.' || ++i == length)
        return false;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i == length;
}

} // namespace

double parseAmount(QByteArrayView utf8)
{
    // Three UTF-8 bytes at most for each UTF-16 unit: longer is past the text reader's limit too.
    if (utf8.size() > 3 * longestAmountText)
        return 0;
    char plain[64];
    size_t length = 0;
    for (char c : utf8) {
        if (c == ',')
            continue;
        if (length == sizeof plain)
            return parseAmount(QString::fromUtf8(utf8));
        plain[length++] = c;
    }
    size_t begin = 0;
    while (begin < length && isAsciiSpace(plain[begin]))
        ++begin;
    while (length > begin && isAsciiSpace(plain[length - 1]))
        --length;
    if (begin == length)
        return 0;
    if (!isPlainDecimal(plain + begin, length - begin))
        return parseAmount(QString::fromUtf8(utf8));
    double value = 0;
    std::from_chars(plain + begin, plain + length, value);
    return value;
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
    // A finite double's two-decimal text, read back and written again, is itself: one conversion
    // instead of three for the tens of thousands of amounts of a year's books. Only the sign of a
    // tiny negative goes.
    if (std::fabs(value) < 1e13) {
        QString text = QString::number(value, 'f', 2);
        return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
    }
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
