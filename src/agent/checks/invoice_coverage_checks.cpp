/*
 * Looks for gaps between invoices, vouchers, bank receipts and the books, and reports them as
 * clues, not as verdicts. Input invoices are tested for a certification mark and a linked voucher;
 * recorded revenue is compared with output invoices and unlinked receipts; cost vouchers are
 * searched for estimates and absent attachments. Each check gathers its candidates in full or up
 * to a cap, returns early when there is nothing to report, and otherwise writes a shortened list
 * into the message and the JSON hits. The helpers at the top hold the status and account rules.
 */
#include "agent/checks/invoice_coverage_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>

namespace InvoiceCoverageChecks {

namespace {

using CheckRoutines::zeroTolerance;

// An id below 1 is treated like an absent one, so a stored 0 does not count as a link to a
// voucher.
bool isCovered(const LocalInvoice &invoice)
{
    return invoice.voucherId.has_value() && *invoice.voucherId >= 1;
}

// The register marks an input invoice as not yet certified: Chinese words anywhere, English
// words only as the whole status.
bool isUncertified(const LocalInvoice &invoice)
{
    const QString status = invoice.issueStatus.trimmed().toLower();
    return status.contains(QStringLiteral("未认证")) || status.contains(QStringLiteral("待认证"))
        || status.contains(QStringLiteral("未抵扣")) || status == QStringLiteral("uncertified")
        || status == QStringLiteral("pending_cert");
}

// An output invoice not yet issued.
bool isPendingIssue(const LocalInvoice &invoice)
{
    // The English words are compared whole. A substring test on "pending" would also accept
    // "pending_cert", which isUncertified reads as a certification status.
    const QString status = invoice.issueStatus.trimmed().toLower();
    return status == QStringLiteral("pending") || status == QStringLiteral("unissued") || status.contains(QStringLiteral("未开"))
        || status.contains(QStringLiteral("待开"));
}

// The first four fields are common to both kinds of hit. The caller names the fifth: the status
// text for uncertified invoices, a has_pdf flag for those without a voucher.
OrderedJsonMap inputInvoiceRecord(const LocalInvoice &invoice, const char *lastKey, OrderedJsonValue lastValue)
{
    return {{"invoice_no", invoice.invoiceNo},
            {"counterpart", invoice.counterpart},
            {"amount", roundedToCents(invoice.amount)},
            {"tax_amount", roundedToCents(invoice.taxAmount)},
            {lastKey, std::move(lastValue)}};
}

QString inputSample(const char *mark, const LocalInvoice &invoice)
{
    return QString::fromUtf8(mark) + invoice.invoiceNo + QLatin1Char(' ') + invoice.counterpart + QStringLiteral(" 税 ")
        + twoDecimalText(invoice.taxAmount);
}

// A line that books cost or expense: a debit on a cost code or name, not zero.
bool isCostLine(const MonthVoucherLine &line)
{
    static const char *const codes[] = {"5401", "5402", "5601", "5602", "5603"};
    // A code prefix or a word in the account name is enough, so an estimate account (暂估) outside
    // these codes is included when it is debited.
    const bool costSubject = std::any_of(std::begin(codes), std::end(codes),
                                         [&line](const char *code) { return line.classId.startsWith(QLatin1String(code)); })
        || line.className.contains(QStringLiteral("成本")) || line.className.contains(QStringLiteral("费用"))
        || line.className.contains(QStringLiteral("暂估"));
    // The absolute value lets negative debits, such as red-ink reversals, through; they then
    // reduce the voucher's total in costNoInvoice.
    return line.classSide == 0 && costSubject && std::abs(CheckRoutines::entryAmt(line)) > zeroTolerance;
}

} // namespace

// Certification and posting are judged separately, so one invoice can appear in both lists. The
// book balance of input tax is given for comparison and does not affect hit_count.
AgentStepLocalResult inputCert(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("input_cert");
    // Works on its own copy because the filter below removes elements. Direction 1 is output; any
    // other value is kept as input.
    std::vector<LocalInvoice> inputs = context.invoices();
    std::erase_if(inputs, [](const LocalInvoice &invoice) { return invoice.direction == 1; });
    if (inputs.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无进项发票可排查认证/入账线索"));

    // These pointers refer to elements of inputs, so that vector must not be resized or reordered
    // from here on. The filtering has to come first for the same reason.
    std::vector<const LocalInvoice *> uncertified;
    std::vector<const LocalInvoice *> uncovered;
    double inputTax = 0;
    double uncoveredTax = 0;
    for (const LocalInvoice &invoice : inputs) {
        if (isUncertified(invoice))
            uncertified.push_back(&invoice);
        if (!isCovered(invoice)) {
            uncovered.push_back(&invoice);
            uncoveredTax += invoice.taxAmount;
        }
        inputTax += invoice.taxAmount;
    }
    std::vector<SubjectBalanceRow> inputRows = context.balances();
    // 进项税额转出 (input tax transferred out) also contains 进项税额, so it has to be excluded by its own
    // word.
    std::erase_if(inputRows, [](const SubjectBalanceRow &row) {
        return !row.name.contains(QStringLiteral("进项税额")) || row.name.contains(QStringLiteral("转出"));
    });
    // Built after the filter, so a code is judged a leaf among the remaining input tax rows.
    // Adding leaves alone keeps a parent's total from being counted on top of its children.
    const CheckRoutines::LeafCodes leaves(inputRows);
    double bookInput = 0;
    for (const SubjectBalanceRow &row : inputRows) {
        const double net = CheckRoutines::rowNet(row);
        // Rows with a zero or negative net are left out instead of being offset: nets of 300 and
        // -50 give 300.
        if (leaves.isLeaf(row.classId) && net > zeroTolerance)
            bookInput += net;
    }

    const qint64 count = qint64(inputs.size());
    // Both lists must be empty for this answer, so the sentence that all invoices are linked and
    // unmarked holds for the whole set.
    if (uncertified.empty() && uncovered.empty()) {
        QString message = context.periodZh() + QStringLiteral("进项发票 ") + QString::number(count)
            + QStringLiteral(" 张均已关联凭证，台账未见「未认证/待认证」标记；进项税额合计 ") + twoDecimalText(inputTax) + QStringLiteral(" 元");
        // A balance near zero is left out of the sentence, though book_input still carries it in
        // the JSON.
        if (std::abs(bookInput) >= zeroTolerance)
            message += QStringLiteral("，账上进项相关余额约 ") + twoDecimalText(bookInput) + QStringLiteral(" 元");
        message += QStringLiteral("。说明：本地无税局认证状态接口时，以台账标记与是否入账为线索。");
        return LedgerCheckContext::answer(message, {{"check", check},
                                                    {"hit_count", 0},
                                                    {"input_count", count},
                                                    {"input_tax", roundedToCents(inputTax)},
                                                    {"book_input", roundedToCents(bookInput)}});
    }

    QStringList findings;
    if (!uncertified.empty())
        findings << QStringLiteral("台账标记未认证/待认证 ") + QString::number(uncertified.size()) + QStringLiteral(" 张");
    if (!uncovered.empty()) {
        findings << QStringLiteral("未生成凭证（可能尚未入账/认证流程未完成） ") + QString::number(uncovered.size())
                + QStringLiteral(" 张，税额合计 ") + twoDecimalText(uncoveredTax) + QStringLiteral(" 元");
    }
    QStringList samples;
    OrderedJsonList hits;
    // Up to 8 uncertified invoices become hits but at most 6 become text samples, which leaves
    // room for the other group.
    for (size_t i = 0; i < uncertified.size() && i < 8; ++i) {
        if (i < 6)
            samples << inputSample("未认证 ", *uncertified[i]);
        hits.push_back(inputInvoiceRecord(*uncertified[i], "status", uncertified[i]->issueStatus));
    }
    for (size_t i = 0; i < uncovered.size() && i < 8; ++i) {
        samples << inputSample("未入账 ", *uncovered[i]);
        hits.push_back(inputInvoiceRecord(*uncovered[i], "has_pdf", !uncovered[i]->pdfPath.trimmed().isEmpty()));
    }
    // The two groups can supply 6 + 8 = 14 samples; cutting to 12 drops the last two without a
    // voucher. The hits are not cut and can reach 16.
    samples = samples.mid(0, 12);

    return LedgerCheckContext::answer(
        context.periodZh() + QStringLiteral("进项认证/入账线索：进项共 ") + QString::number(count) + QStringLiteral(" 张，税额 ")
            + twoDecimalText(inputTax) + QStringLiteral(" 元。\n") + LedgerCheckContext::bulletLines(findings) + QStringLiteral("\n样例：\n")
            + LedgerCheckContext::bulletLines(samples) + QStringLiteral("\n本地不直连税局认证结果，正式认证状态以电子税务局为准。"),
        {{"check", check},
         {"hit_count", qint64(uncertified.size() + uncovered.size())},
         {"input_count", count},
         {"input_tax", roundedToCents(inputTax)},
         {"unposted_count", qint64(uncovered.size())},
         {"uncert_count", qint64(uncertified.size())},
         {"unposted_tax", roundedToCents(uncoveredTax)},
         {"book_input", roundedToCents(bookInput)},
         {"hits", hits}});
}

// Three independent clues are combined: revenue above or below the invoiced amount, output
// invoices still waiting to be issued, and receipts with no linked voucher. A result is given if
// at least one of the underlying figures is present.
AgentStepLocalResult unbilledRevenue(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("unbilled_revenue");
    const double revenue = context.monthRevenue(context.incomeStatement().lines);
    double invoiced = 0;
    double outputTax = 0;
    qint64 pending = 0;
    for (const LocalInvoice &invoice : context.invoices()) {
        if (invoice.direction != 1)
            continue;
        // The amount is the one the messages call 不含税 (before tax), which makes it comparable with
        // revenue; tax is totalled apart and stays out of the gap.
        invoiced += invoice.amount;
        outputTax += invoice.taxAmount;
        if (isPendingIssue(invoice))
            ++pending;
    }
    std::vector<BankFlowItem> unmatched = context.bankFlows();
    // Keeps incoming money (direction 1) that has no link yet. The removal works on a local copy
    // of the flows.
    std::erase_if(unmatched, [](const BankFlowItem &flow) { return flow.direction != 1 || flow.isLinked(); });
    double unmatchedSum = 0;
    for (const BankFlowItem &flow : unmatched)
        unmatchedSum += flow.amount;
    // Pending invoices are checked on their own because they may carry zero amounts and would not
    // show in the invoiced total.
    if (std::abs(revenue) < zeroTolerance && std::abs(invoiced) < zeroTolerance && unmatched.empty() && pending == 0)
        return context.noDataAnswer(check, QStringLiteral("暂无收入/销项发票/未匹配收款可排查未开票线索"));

    // Rounded before the comparisons, so floating-point residue cannot push a difference across
    // the limit of 1.
    const double gap = roundedToCents(revenue - invoiced);
    QStringList findings;
    // Differences up to 1 either way count as equal. Revenue of 10000 against 9999.20 invoiced
    // gives 0.80 and reads as close; against 9000 it gives 1000 and reads as revenue above
    // invoices.
    if (gap > 1) {
        findings << QStringLiteral("账面收入 ") + twoDecimalText(revenue) + QStringLiteral(" 元，销项发票不含税合计 ") + twoDecimalText(invoiced)
                + QStringLiteral(" 元，收入高于开票约 ") + twoDecimalText(gap) + QStringLiteral(" 元（可能含未开票收入，也可能是确认时点差异）");
    } else if (gap >= -1) {
        findings << QStringLiteral("账面收入与销项发票不含税金额大体接近（收入 ") + twoDecimalText(revenue) + QStringLiteral(" / 开票 ")
                + twoDecimalText(invoiced) + QStringLiteral("）");
    } else {
        // The gap is negative here, so its sign is flipped to print a positive difference.
        findings << QStringLiteral("销项发票不含税 ") + twoDecimalText(invoiced) + QStringLiteral(" 元高于账面收入 ") + twoDecimalText(revenue)
                + QStringLiteral(" 元，差额 ") + twoDecimalText(-gap) + QStringLiteral(" 元（可能跨期开票或收入未入账）");
    }
    if (pending > 0)
        findings << QStringLiteral("销项台账中有 ") + QString::number(pending) + QStringLiteral(" 张状态偏「待开/未开」");
    if (!unmatched.empty()) {
        findings << QStringLiteral("未匹配凭证的收款流水 ") + QString::number(unmatched.size()) + QStringLiteral(" 笔、合计 ")
                + twoDecimalText(unmatchedSum) + QStringLiteral(" 元，可能对应未开票收款");
    }

    QString message = context.periodZh() + QStringLiteral("未开票收入线索：\n") + LedgerCheckContext::bulletLines(findings);
    if (!unmatched.empty()) {
        QStringList samples;
        // The text shows up to 8 receipts, while the JSON hits further down carry up to 12.
        for (size_t i = 0; i < unmatched.size() && i < 8; ++i) {
            const BankFlowItem &flow = unmatched[i];
            QString sample = flow.tradeDate + QStringLiteral(" 收款 ") + twoDecimalText(flow.amount) + QStringLiteral(" 元");
            if (!flow.counterpart.trimmed().isEmpty())
                sample += QStringLiteral("（") + flow.counterpart.trimmed() + QStringLiteral("）");
            samples << sample;
        }
        message += QStringLiteral("\n未匹配收款样例：\n") + LedgerCheckContext::bulletLines(samples);
    }
    message += QStringLiteral("\n说明：本地粗比对，正式以税局口径与开票时点为准。");

    OrderedJsonList hits;
    for (size_t i = 0; i < unmatched.size() && i < 12; ++i) {
        const BankFlowItem &flow = unmatched[i];
        hits.push_back(OrderedJsonMap{{"date", flow.tradeDate},
                                      {"amount", roundedToCents(flow.amount)},
                                      {"counterpart", flow.counterpart.trimmed()},
                                      {"resume", flow.resume.trimmed()}});
    }
    // A gap adds one hit in either direction, whatever its size. With 2 pending invoices, a gap of
    // -500 and 3 unlinked receipts the count is 2 + 1 + 3 = 6.
    const qint64 hitCount = pending + (std::abs(gap) > 1 ? 1 : 0) + qint64(unmatched.size());
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"revenue", roundedToCents(revenue)},
                                                {"output_amount", roundedToCents(invoiced)},
                                                {"output_tax", roundedToCents(outputTax)},
                                                {"gap", gap},
                                                {"pending_issue_count", pending},
                                                {"unmatched_in_count", qint64(unmatched.size())},
                                                {"unmatched_in_sum", roundedToCents(unmatchedSum)},
                                                {"hit_count", hitCount},
                                                {"hits", hits}});
}

// A voucher is listed when it books cost and either mentions an estimate or has no attachment. The
// invoice register is not matched against vouchers; its size appears in the answers given when
// nothing is found.
AgentStepLocalResult costNoInvoice(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cost_no_invoice");
    const MonthVouchers &vouchers = context.vouchers();
    const qint64 invoiceCount = qint64(context.invoices().size());

    // Both reasons are stored because a voucher can have the two at once. The voucher pointer
    // borrows from the list held above and must not outlive it.
    struct Collected {
        const MonthVoucher *voucher;
        double amount;
        bool provisional;
        bool noAttachment;
    };
    std::vector<Collected> collected;
    for (const MonthVoucher &voucher : vouchers) {
        // Collecting stops at 20 vouchers, taken in list order, so the headline count and
        // hit_count reach 20 at most.
        if (collected.size() >= 20)
            break;
        // Starts from the voucher's summary and gains text from cost lines alone. The word 暂估 on
        // another line of the voucher does not mark it.
        QString texts = voucher.resume;
        double amount = 0;
        bool hasCostLine = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            if (!isCostLine(line))
                continue;
            // A separate flag is needed because amounts can cancel: debits of 100 and -100 total
            // 0, yet the voucher still books cost and must be examined.
            hasCostLine = true;
            texts += line.resume + line.className;
            amount += CheckRoutines::entryAmt(line);
        }
        if (!hasCostLine)
            continue;
        const bool provisional = texts.contains(QStringLiteral("暂估"));
        // A path made of blanks counts as no attachment.
        const bool noAttachment = voucher.attachmentPath.trimmed().isEmpty();
        if (provisional || noAttachment)
            collected.push_back({&voucher, roundedToCents(amount), provisional, noAttachment});
    }

    if (collected.empty()) {
        // An empty register gets its own wording, since finding nothing means less when there are
        // no invoices on file.
        if (invoiceCount == 0) {
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂无成本费用缺票或暂估线索（本地发票台账 0 张）")),
                                              {{"check", check}, {"hit_count", 0}, {"invoice_count", 0}});
        }
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现明显的成本费用缺票/暂估未票凭证（本地发票台账 ")
                                              + QString::number(invoiceCount) + QStringLiteral(" 张）。"),
                                          {{"check", check}, {"hit_count", 0}, {"invoice_count", invoiceCount}});
    }

    QStringList lines;
    OrderedJsonList hits;
    // Lists the first 12 of the collected vouchers in both outputs; the headline still counts them
    // all.
    for (size_t i = 0; i < collected.size() && i < 12; ++i) {
        const Collected &c = collected[i];
        const QString label = AgentAnswerText::voucherLabel(c.voucher->voucherWord, c.voucher->voucherNo);
        // Never ends up empty, because a voucher is collected only if at least one of the two
        // flags is set. One with both reads 暂估、无附件.
        QStringList marks;
        if (c.provisional)
            marks << QStringLiteral("暂估");
        if (c.noAttachment)
            marks << QStringLiteral("无附件");
        lines << label + QLatin1Char(' ') + c.voucher->resume + QLatin1Char(' ') + twoDecimalText(c.amount) + QStringLiteral(" 元")
                + QStringLiteral("（") + marks.join(QStringLiteral("、")) + QStringLiteral("）");
        hits.push_back(OrderedJsonMap{{"voucher", label},
                                      {"date", c.voucher->date},
                                      {"resume", c.voucher->resume},
                                      {"amount", c.amount},
                                      {"provisional", c.provisional},
                                      {"no_attachment", c.noAttachment}});
    }
    const QString headline = context.periodZh() + QStringLiteral("可能缺票/暂估相关凭证 ") + QString::number(collected.size()) + QStringLiteral(" 笔");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, lines),
                                      {{"check", check}, {"hit_count", qint64(collected.size())}, {"hits", hits}});
}

} // namespace InvoiceCoverageChecks
