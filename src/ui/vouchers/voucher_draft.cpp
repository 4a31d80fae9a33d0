/*
 * Turns what was typed in the voucher editor into ledger entries and fills in its dates. Amounts
 * stay text throughout: readAmounts first rewrites them as plain decimals, and toEntries then
 * copies them as they stand. So readAmounts has to succeed before the entries are used.
 */
#include "ui/vouchers/voucher_draft.h"

#include "local/local_ledger.h"
#include "util/period_util.h"
#include "util/typed_amount.h"

#include <algorithm>

std::optional<QString> VoucherDraft::readAmounts()
{
    const auto carriesAmount = [](const EntryDraft &line) { return !line.amount.isEmpty(); };
    if (std::count_if(lines.begin(), lines.end(), carriesAmount) < 2)
        return QStringLiteral("至少需要两行分录");
    std::vector<QString> written;
    written.reserve(lines.size());
    for (const EntryDraft &line : lines) {
        const std::optional<double> amount = readTypedAmount(line.amount);
        // With amounts 100, 100 and an empty third, the count above passes and the third line is
        // refused here.
        if (line.amount.isEmpty() || !amount)
            return QStringLiteral("金额格式不正确");
        written.push_back(typedAmountText(*amount));
    }
    // Written back after all lines have been read, so a bad last line leaves the earlier ones as
    // typed.
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].amount = written[i];
    return std::nullopt;
}

std::vector<LocalVoucherEntry> VoucherDraft::toEntries(const QString &taxId, qint64 voucherId) const
{
    std::vector<LocalVoucherEntry> entries;
    entries.reserve(lines.size());
    qint64 lineNo = 0;
    for (const EntryDraft &line : lines) {
        // Numbered in typed order, before the ledger's ordering is applied.
        entries.push_back(LocalVoucherEntry{.voucherId = voucherId,
                                            .taxId = taxId,
                                            .lineNo = ++lineNo,
                                            .classId = line.classId,
                                            .className = line.className,
                                            .classSide = line.side,
                                            .amount = line.amount,
                                            .resume = resume});
    }
    return LocalLedger::orderDebitThenCredit(entries);
}

namespace voucher_dates {

QString defaultDateForPeriod(const QString &period)
{
    const QString month = PeriodUtil::normalize(period);
    return PeriodUtil::periodEndDate(month.isEmpty() ? PeriodUtil::currentMonth() : month);
}

QString normalizeVoucherDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Tested before the month reader, so a full date keeps its day instead of moving to the
    // month's end.
    if (trimmed.size() >= 10)
        return trimmed.left(10);
    const QString month = PeriodUtil::normalize(trimmed);
    if (!month.isEmpty())
        return PeriodUtil::periodEndDate(month);
    return trimmed;
}

} // namespace voucher_dates
