#pragma once

#include <QByteArrayView>
#include <QString>

// Voucher line amounts are stored as the text that was written. Every reader of such a text uses
// this one function: "," removed, trimmed, parsed as a decimal; text that does not parse counts as 0,
// and so does a text longer than 64 characters, which no amount is.
double parseAmount(const QString &text);
// The same reader over the UTF-8 bytes of a stored amount, for the books' scans of many lines:
// a plain decimal is read in place, anything else goes through the reader above.
double parseAmount(QByteArrayView utf8);

// The shortest decimal text that reads back as the same number, with ".0" after a whole number
// (100 → "100.0", 90.5 → "90.5"). Used where a figure is written into a message as it was summed.
QString shortestDecimalText(double value);

// Two decimals, "-" before negatives, no thousands separators; a value that rounds to zero gives
// "0.00", never "-0.00". The statements show amounts this way.
QString twoDecimalText(double value);

// The account books' and workbooks' form: empty text for exactly zero, else twoDecimalText.
QString twoDecimalTextOrBlank(double value);

// The value that its two-decimal text reads back as (1234.567 → 1234.57).
double roundedToCents(double value);
