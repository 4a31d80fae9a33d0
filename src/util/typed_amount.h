#pragma once

#include <QString>

#include <optional>

// Money and rates that a user types into a field. The text goes through the books' amount reader
// once "￥", "¥" and blanks are gone; an empty field reads as 0. Text that is no number, or a number
// too large for its cents to be kept (a magnitude of 1e13 or more, beyond any real voucher or
// invoice), reads as none, so the screen refuses it instead of storing something else.
std::optional<double> readTypedAmount(const QString &text);

// The amount text a typed figure is written into the books as: the plain decimal of the number read,
// with at least two decimals and nothing rounded away (1200 → "1200.00", 12.5 → "12.50",
// 0.125 → "0.125").
QString typedAmountText(double value);

// A typed tax rate as the fraction the server takes: 1 or more is a percentage (13 → 0.13,
// 1 → 0.01), anything smaller is already a fraction (0.06 stays 0.06).
double taxRateFraction(double typed);
