#pragma once

#include "models/financial_statements.h"

#include <QString>

#include <map>
#include <utility>

// The two columns of each numbered line, keyed by line number.
inline std::map<int, std::pair<double, double>> columnsByLine(const std::vector<IncomeStatementLine> &lines)
{
    std::map<int, std::pair<double, double>> byLine;
    for (const IncomeStatementLine &line : lines)
        if (line.rowNo > 0)
            byLine[line.rowNo] = {line.ytdAmount, line.periodAmount};
    return byLine;
}

// The first line whose label contains the word, as other parts of the system look lines up.
inline int lineNumberFor(const std::vector<IncomeStatementLine> &lines, const QString &word)
{
    for (const IncomeStatementLine &line : lines)
        if (line.name.contains(word))
            return line.rowNo;
    return -1;
}
