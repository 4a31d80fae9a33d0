#include "ui/statements/statement_filter.h"

#include "util/amount.h"

#include <algorithm>
#include <iterator>

namespace {

QString queryOf(const QString &text)
{
    return text.trimmed().toLower();
}

template <class T, class Match> std::vector<T> keep(const std::vector<T> &items, const QString &query, Match matches)
{
    if (query.isEmpty())
        return items;
    std::vector<T> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), matches);
    return kept;
}

} // namespace

std::vector<BalanceSheetRow> filterBalanceRows(const std::vector<BalanceSheetRow> &rows, const QString &text)
{
    const QString query = queryOf(text);
    return keep(rows, query, [&](const BalanceSheetRow &row) {
        return row.assetLabel.toLower().contains(query) || row.liabilityLabel.toLower().contains(query)
            || QString::number(row.assetLineNo).contains(query) || QString::number(row.liabilityLineNo).contains(query);
    });
}

std::vector<IncomeStatementLine> filterStatementLines(const std::vector<IncomeStatementLine> &lines,
                                                      const QString &text)
{
    const QString query = queryOf(text);
    return keep(lines, query, [&](const IncomeStatementLine &line) {
        return line.name.toLower().contains(query) || QString::number(line.rowNo).contains(query)
            || twoDecimalText(line.ytdAmount).contains(query)
            || twoDecimalText(line.periodAmount).contains(query);
    });
}
