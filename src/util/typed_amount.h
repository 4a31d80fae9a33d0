#pragma once

#include <QString>

#include <optional>

// Money and rates that a user types into a field. The text goes through the books' amount reader
// once "￥", "¥" and blanks are gone; an empty field reads as 0. Text that is no number reads as
// none, so the screen refuses it instead of storing 0.
std::optional<double> readTypedAmount(const QString &text);

// A typed tax rate as the fraction the server takes: 1 or more is a percentage (13 → 0.13,
// 1 → 0.01), anything smaller is already a fraction (0.06 stays 0.06).
double taxRateFraction(double typed);
