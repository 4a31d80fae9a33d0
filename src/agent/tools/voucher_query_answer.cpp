/*
 * Searches vouchers for a keyword and builds one answer from the finds, a bulleted text and a list
 * of records. A single pass fills both together, so the same position in each describes the same
 * voucher. The given order is kept and the pass stops at the cap, so the caller has to put the
 * vouchers that matter most first.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/ledger_summary_answers.h"
#include "agent/checks/check_routines.h"
#include "models/local_voucher.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

// The vouchers of the month that have to do with a keyword (summary, subject name or code, compared
// case-sensitively), latest first, at most twelve.

namespace {

constexpr qsizetype voucherQueryHitCap = 12;
constexpr qsizetype voucherQueryPreviewLines = 3;

bool voucherLineMatches(const LocalVoucherEntry &line, const QString &keyword)
{
    // An empty keyword is contained in every string, so with one each line matches.
    return line.resume.contains(keyword) || line.className.contains(keyword) || line.classId.contains(keyword);
}

} // namespace

AgentStepLocalResult LedgerReadAnswers::vouchers(const std::vector<LocalVoucher> &vouchers, const QString &keyword,
                                                 const QString &period, const QString &question)
{
    QStringList lines;
    OrderedJsonList hits;
    for (const LocalVoucher &voucher : vouchers) {
        // The cap ends the search, not just the display: with 30 matching vouchers "hit_count" is
        // 12, and the message speaks of 12.
        if (hits.size() >= size_t(voucherQueryHitCap))
            break;
        // Voided vouchers are passed over before matching and so use up no place under the cap.
        if (voucher.voided)
            continue;
        QStringList matching;
        for (const LocalVoucherEntry &line : voucher.entries) {
            if (voucherLineMatches(line, keyword))
                matching << (line.isDebit() ? QStringLiteral("借") : QStringLiteral("贷")) + line.className
                        + QLatin1Char(' ') + line.amount;
        }
        // A voucher is found through one of its lines or through its own summary text. In the
        // second case no line may match, and the preview below then falls back to that text.
        if (matching.isEmpty() && !voucher.resume.contains(keyword))
            continue;
        const QString label = AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo);
        // The one amount reader: "1,000.00" adds 1000, as in the statements.
        const double debitTotal = CheckRoutines::debitTotal(voucher);
        // "preview" holds at most three matching lines, each with its side, subject name and the
        // amount as written in the entry. The total is taken for the whole voucher, not for the
        // matching lines alone.
        hits.push_back(OrderedJsonMap{
            {"voucher", label},
            {"date", voucher.date},
            {"resume", voucher.resume},
            {"debit_total", roundedToCents(debitTotal)},
            {"preview", matching.isEmpty() ? voucher.resume : matching.mid(0, voucherQueryPreviewLines).join(QStringLiteral("，"))},
        });
        lines << QStringLiteral("· ") + label + QStringLiteral("（") + voucher.date + QStringLiteral("）")
                + (voucher.resume.trimmed().isEmpty() ? QString() : QString(QLatin1Char(' ') + voucher.resume))
                + QStringLiteral("，金额约 ") + twoDecimalText(debitTotal) + QStringLiteral(" 元");
    }
    const QString p = LedgerSummaryAnswers::periodZh(period);
    // No hits means that lines is empty too, so the listing with its count is built only when
    // there is something to list.
    const QString message = hits.empty()
        ? AgentAnswerText::noData(question, p + QStringLiteral("没找到跟「") + AgentAnswerText::echoed(keyword)
                                                + QStringLiteral("」有关的记账。"))
        : p + QStringLiteral("跟「") + AgentAnswerText::echoed(keyword) + QStringLiteral("」有关的记账共 ")
            + QString::number(hits.size())
            + QStringLiteral(" 笔：\n") + lines.join(QLatin1Char('\n'));
    return {.ok = true,
            .message = message,
            .summary = {{"keyword", AgentAnswerText::echoed(keyword)}, {"hit_count", qint64(hits.size())}, {"hits", hits}}};
}
