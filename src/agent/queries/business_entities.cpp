/*
 * Answers one ledger query request about invoices, bank flows, bank receipts or open items with a
 * listing, a count and sum, or a plain statement that such records exist. The four coroutines at
 * the end follow the same path: read the filters, await the records from the ledger, skip those
 * that fail a filter, add the rest to a LedgerRecordScan, then word the result. An empty scan is
 * answered first, then a listing, then the aggregate. The helpers before them hold the shared
 * tests, the row layouts and the common sentences, and what a request gathers stays in its own
 * coroutine.
 */
#include "agent/queries/business_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "agent/queries/record_scan.h"
#include "agent/checks/check_routines.h"
#include "local/invoices/invoice_register.h"
#include "local/local_ledger.h"
#include "local/receipts/bank_receipts.h"
#include "models/bank_flow_item.h"
#include "models/local_bank_receipt.h"
#include "models/local_invoice.h"
#include "models/open_item.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

namespace BusinessEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// The names in these four lists must match keys written by the row builders below; renaming a key
// in a builder means renaming it here and in the listing lambdas too.
const QStringList invoiceDefaults = {"direction_label", "invoice_no", "counterpart", "amount", "tax_amount", "has_voucher"};
const QStringList bankFlowDefaults = {"trade_date", "direction_label", "amount", "counterpart", "resume", "has_voucher"};
const QStringList bankReceiptDefaults = {"period", "display_name", "resume", "has_file", "has_voucher"};
const QStringList openItemDefaults = {"type_label", "counterpart", "remaining", "period", "status_label", "overdue", "age_months"};

// What one request says about its answer: the query period in Chinese and the answer shape.
struct BusinessAsk {
    // Goes in front of the answer sentences as a prefix, so the nouns that follow are joined to it
    // without a separator.
    QString periodZh;
    QString answerShape;
    // An exact match: another shape, or none, gets the ordinary wording.
    bool existence() const { return answerShape == QLatin1String("existence"); }
};

// Reads answer_shape from the filters rather than from a field of the request, so it travels
// alongside the entity's own filters.
BusinessAsk businessAsk(const LedgerQueryRequest &request)
{
    return {AgentAnswerText::periodZh(request.period),
            AgentAnswerText::argumentText(request.filters.value(QStringLiteral("answer_shape")))};
}

// Both ends are inclusive and an absent end does not restrict. With min 100 and max 500, the
// amounts 100 and 500 pass and 500.01 fails; with min above max nothing passes.
bool businessInBounds(double amount, const std::optional<double> &min, const std::optional<double> &max)
{
    return (!min || amount >= *min) && (!max || amount <= *max);
}

// A voucher id that is null, 0 or negative counts as not booked, so a stored 0 gives the same
// has_voucher value as a missing id.
bool businessBooked(const std::optional<qint64> &voucherId)
{
    return voucherId.value_or(0) >= 1;
}

// Lets an absent text filter reach the ledger as "no value" instead of as an empty string to
// compare with. The text is not trimmed here, so a blank made of spaces still counts as a value.
std::optional<QString> businessNoneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The answer when no record passed: the existence form, else the entity's empty answer.
AgentStepLocalResult businessNothingFound(const LocalAgentLedgerQuery &query, const LedgerQueryRequest &request,
                                          const QString &entity, const QString &noun, const QString &hint,
                                          LedgerQueryExtras extras)
{
    // The hint follows the Chinese period directly. This text is the fallback handed to
    // existenceEmptyMessage, which also receives the filters and the noun.
    const QString fallback = query.emptyForAsk(AgentAnswerText::periodZh(request.period) + hint);
    // Set here so that callers may leave hitCount out of their extras; extras is a by-value copy,
    // so the caller's own object is untouched.
    extras.hitCount = 0;
    return Query::okList(entity, Query::existenceEmptyMessage(request.filters, noun, fallback, request.period), {}, extras);
}

// The answer of a count or sum: "已有<noun> N <unit>。" for the existence shape, else the count and
// the sum of every passing record.
QString businessAggregateMessage(const BusinessAsk &ask, const LedgerRecordScan &scan, const QString &noun,
                                 const QString &title, const QString &unit, const QString &sumWord)
{
    const QString count = QString::number(scan.count());
    // The existence form leaves out the title and the sum: a count of 3 invoices reads "已有发票 3 张。"
    // after the period.
    if (ask.existence())
        return ask.periodZh + QStringLiteral("已有") + noun + QLatin1Char(' ') + count + QLatin1Char(' ') + unit + QStringLiteral("。");
    // The title may be more specific than the noun, as when bankFlows adds a direction word. The
    // cap note gets the unit with a leading space and sits before the closing full stop.
    return ask.periodZh + title + QLatin1Char(' ') + count + QLatin1Char(' ') + unit + QStringLiteral("，") + sumWord
        + QStringLiteral("合计约 ") + twoDecimalText(scan.sum()) + QStringLiteral(" 元") + scan.capped(QLatin1Char(' ') + unit)
        + QStringLiteral("。");
}

// The issued test of an invoice filter: issued, not issued, or the status containing the filter.
bool invoiceIssuePasses(const QString &filter, const QString &storedStatus)
{
    if (filter.isEmpty())
        return true;
    const QString status = storedStatus.trimmed().toLower();
    // Decided once from the stored text, so the wording of the filter and of the record need not
    // agree: the filter "已开票" accepts a record stored as "已开".
    const bool issued = status.contains(QLatin1String("issued")) || status.contains(QStringLiteral("已开"));
    if (filter == QLatin1String("issued") || filter == QStringLiteral("已开") || filter == QStringLiteral("已开票"))
        return issued;
    // These words mean the negation of issued, so a record with a blank status passes here, as
    // does one whose status is some unrelated text.
    if (filter == QLatin1String("pending") || filter == QStringLiteral("未开") || filter == QStringLiteral("未开票")
        || filter == QLatin1String("empty"))
        return !issued;
    return status == filter || status.contains(filter);
}

// Direction 1 is labelled as a sales invoice and any other value as a purchase one. The amount
// column carries invoice.amount with the tax in its own column, whereas the bounds and the sum in
// invoices() work on amountWithTax(); the shown amounts therefore need not add up to the reported
// total.
OrderedJsonMap invoiceRow(const LocalInvoice &invoice)
{
    return {{"direction", invoice.direction},
            {"direction_label", invoice.direction == 1 ? QStringLiteral("销项") : QStringLiteral("进项")},
            {"invoice_date", invoice.invoiceDate},
            {"invoice_no", invoice.invoiceNo},
            {"counterpart", invoice.counterpart},
            {"amount", roundedToCents(invoice.amount)},
            {"tax_amount", roundedToCents(invoice.taxAmount)},
            {"goods_name", invoice.goodsName},
            {"tax_rate", invoice.taxRate},
            {"issue_status", invoice.issueStatus},
            {"has_pdf", Query::filled(invoice.pdfPath)},
            {"has_voucher", businessBooked(invoice.voucherId)},
            {"period", invoice.period}};
}

// The voucher flag comes from isLinked(), the same call that the has_voucher filter uses in
// bankFlows(), so row and filter agree. Change both together.
OrderedJsonMap bankFlowRow(const BankFlowItem &flow)
{
    return {{"trade_date", flow.tradeDate},
            {"direction", flow.direction},
            {"direction_label", CheckRoutines::flowDirectionZh(flow.direction)},
            {"amount", roundedToCents(flow.amount)},
            {"balance", roundedToCents(flow.balance)},
            {"counterpart", flow.counterpart},
            {"resume", flow.resume},
            {"account_no", flow.accountNo},
            {"match_type", flow.matchType},
            {"need_accrue", flow.needAccrue},
            {"has_voucher", flow.isLinked()}};
}

// Receipts use 1 for money in and 2 for money out. Any other code gets the neutral word instead of
// being forced to one side.
QString receiptDirectionLabel(qint64 direction)
{
    if (direction == 1)
        return QStringLiteral("收入");
    if (direction == 2)
        return QStringLiteral("支出");
    return QStringLiteral("往来");
}

// The voucher and file flags are derived with the same tests as the filters in bankReceipts(), so
// a row selected by has_file true also shows has_file true.
OrderedJsonMap bankReceiptRow(const LocalBankReceipt &receipt)
{
    return {{"period", receipt.period},
            {"trade_date", receipt.tradeDate},
            {"direction", receipt.direction},
            {"direction_label", receiptDirectionLabel(receipt.direction)},
            {"amount", roundedToCents(receipt.amount)},
            {"counterpart", receipt.counterpart},
            {"resume", receipt.resume},
            {"receipt_no", receipt.receiptNo},
            {"file_name", receipt.fileName},
            {"has_file", Query::filled(receipt.filePath)},
            {"has_voucher", businessBooked(receipt.voucherId)},
            {"display_name", receipt.displayName()}};
}

// Codes other than 1 and 2 read as still to be settled, so an unknown status is not reported as
// closed.
QString openItemStatusLabel(qint64 status)
{
    if (status == 2)
        return QStringLiteral("已核销");
    if (status == 1)
        return QStringLiteral("部分核销");
    return QStringLiteral("待核销");
}

// Still to pay after its expected month, as seen from the query period.
bool openItemOverdue(const OpenItem &item, const QString &period)
{
    const QString due = item.expectPayPeriod.trimmed();
    // The months are compared as text, which follows the calendar only for year-first periods with
    // padded months: "2024-09" is before "2024-10". The comparison is strict, so an item expected
    // in the query month itself is not yet overdue, and with an empty query period nothing is. The
    // 0.009 limit ignores residues below one cent while a remaining 0.01 still counts.
    return !due.isEmpty() && due < period && item.status != 2 && item.remaining > 0.009;
}

// The overdue flag and age are passed in because they depend on the query period, which the item
// does not know; openItems() has already computed them for its filters.
OrderedJsonMap openItemRow(const OpenItem &item, bool overdue, int ageMonths)
{
    return {{"item_type", item.itemType},
            {"type_label", item.typeLabel()},
            {"class_id", item.classId},
            {"class_name", item.className},
            {"amount", roundedToCents(item.amount)},
            {"remaining", roundedToCents(item.remaining)},
            {"period", item.period},
            {"expect_pay_period", item.expectPayPeriod},
            {"status", item.status},
            {"status_label", openItemStatusLabel(item.status)},
            {"counterpart", item.counterpart},
            {"resume", item.resume},
            {"overdue", overdue},
            {"age_months", ageMonths}};
}

} // namespace BusinessEntitiesImpl

namespace BusinessEntities {

// Direction, keyword and period are applied by the ledger query, the other filters in the loop.
// The amount bounds and the sum both use the amount including tax.
QCoro::Task<AgentStepLocalResult> invoices(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BusinessEntitiesImpl;
    // A reference into request, which the coroutine takes by value and so keeps across the
    // suspension. The query object is held by reference and must outlive the returned task.
    const QJsonObject &filters = request.filters;
    const BusinessAsk ask = businessAsk(request);
    const QString keyword = Query::textFilter(filters, QStringLiteral("keyword"));
    std::optional<qint64> direction = Query::intFilter(filters, QStringLiteral("direction"));
    // Callers may give 2 for the second direction, as with bank flows, but the invoice query is
    // asked with -1. An unset direction does not equal 2 and stays unset, and 1 passes through
    // unchanged.
    if (direction == 2)
        direction = -1;
    const QString counterpart = Query::textFilter(filters, QStringLiteral("counterpart"));
    const QString issueStatus = Query::textFilter(filters, QStringLiteral("issue_status")).toLower();
    const std::optional<bool> hasVoucher = Query::boolFilter(filters, QStringLiteral("has_voucher"));
    const std::optional<bool> hasPdf = Query::boolFilter(filters, QStringLiteral("has_pdf"));
    const std::optional<double> amountMin = Query::numFilter(filters, QStringLiteral("amount_min"));
    const std::optional<double> amountMax = Query::numFilter(filters, QStringLiteral("amount_max"));

    // Whether the month has invoices at all does not depend on a keyword.
    auto reading = query.ledger().listInvoices(InvoiceQuery{.taxId = request.company.taxId,
                                                            .direction = direction,
                                                            .keyword = ask.existence() ? QString() : keyword,
                                                            .period = request.period});
    const std::vector<LocalInvoice> source = co_await reading;

    LedgerRecordScan scan(request, invoiceDefaults);
    for (const LocalInvoice &invoice : source) {
        // Tested before the filters: once the scan wants no more, the remaining records are
        // neither checked nor counted.
        if (!scan.goesOn())
            break;
        // The counterpart filter is a case-sensitive substring match, so part of a company name is
        // enough.
        if ((!counterpart.isEmpty() && !invoice.counterpart.contains(counterpart))
            || !Query::flagPasses(hasVoucher, businessBooked(invoice.voucherId))
            || !Query::flagPasses(hasPdf, Query::filled(invoice.pdfPath))
            || !businessInBounds(invoice.amountWithTax(), amountMin, amountMax) || !invoiceIssuePasses(issueStatus, invoice.issueStatus))
            continue;
        // The row is given as a callable, which leaves it to the scan to build it. It captures by
        // reference, so it must be run during this call and not kept for later.
        scan.add(invoice.amountWithTax(), [&] { return invoiceRow(invoice); });
    }

    const QString entity = QStringLiteral("invoice");
    // Comes before the split into listing and aggregate, so both kinds of request get the same
    // empty answer. The extras keep the keyword even when an existence question left it out of the
    // ledger query.
    if (scan.count() == 0) {
        co_return businessNothingFound(query, request, entity, QStringLiteral("发票"), QStringLiteral("还没有符合条件的发票。"),
                                       {.agg = request.agg, .answerShape = ask.answerShape, .keyword = keyword, .period = request.period});
    }
    if (!scan.aggregating()) {
        const QStringList lines = scan.lines([](const OrderedJsonMap &row) -> QString {
            return Query::shown(row, QStringLiteral("direction_label")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("invoice_no"))
                + QLatin1Char(' ') + Query::shown(row, QStringLiteral("counterpart")) + QStringLiteral(" 金额 ")
                + Query::shownMoney(row, QStringLiteral("amount"));
        });
        // The listing heading counts the rows carried in the answer with rowCount(), while the
        // aggregate answer uses count(). Lines and heading are prepared before takeRows() takes
        // the rows out of the scan.
        const QString head = ask.periodZh + QStringLiteral("发票 ") + QString::number(scan.rowCount()) + QStringLiteral(" 张：");
        co_return Query::okList(entity, Query::listing(head, lines), scan.takeRows());
    }
    // "价税" tells the reader that the total includes tax, matching the amountWithTax() value given
    // to scan.add().
    const QString message = businessAggregateMessage(ask, scan, QStringLiteral("发票"), QStringLiteral("发票"), QStringLiteral("张"),
                                                     QStringLiteral("价税"));
    co_return Query::okList(entity, message, scan.takeRows(),
                            {.agg = request.agg, .answerShape = ask.answerShape, .hitCount = scan.count(),
                             .period = request.period, .sum = scan.sum()});
}

// The ledger narrows by company and period; the other filters, the keyword included, are tested in
// the loop. That is what allows the answer to tell "no flows" from "flows, but none with this
// keyword".
QCoro::Task<AgentStepLocalResult> bankFlows(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BusinessEntitiesImpl;
    const QJsonObject &filters = request.filters;
    const BusinessAsk ask = businessAsk(request);
    // Emptied at the source for an existence question, so the keyword affects neither the loop nor
    // the extras, and the special no-match sentence cannot appear.
    const QString keyword = ask.existence() ? QString() : Query::textFilter(filters, QStringLiteral("keyword"));
    // Compared with flow.direction as given, with no translation of 2 as in invoices().
    const std::optional<qint64> direction = Query::intFilter(filters, QStringLiteral("direction"));
    const QString accountNo = Query::textFilter(filters, QStringLiteral("account_no"));
    const std::optional<double> amountMin = Query::numFilter(filters, QStringLiteral("amount_min"));
    const std::optional<double> amountMax = Query::numFilter(filters, QStringLiteral("amount_max"));
    const std::optional<bool> needAccrue = Query::boolFilter(filters, QStringLiteral("need_accrue"));
    const std::optional<bool> hasVoucher = Query::boolFilter(filters, QStringLiteral("has_voucher"));
    const QString matchType = Query::textFilter(filters, QStringLiteral("match_type"));
    // Works in one direction: true keeps the flows that look like private transfers, while false
    // and a missing filter both leave them all in.
    const bool privateLike = Query::boolFilter(filters, QStringLiteral("private_like")).value_or(false);

    auto reading = query.ledger().listBankFlows(request.company.taxId, request.period);
    const std::vector<BankFlowItem> source = co_await reading;

    LedgerRecordScan scan(request, bankFlowDefaults);
    qint64 rawCount = 0; // the flows that pass every test but the keyword
    for (const BankFlowItem &flow : source) {
        if (!scan.goesOn())
            break;
        // Account number and match type are substring tests, so the last digits of an account
        // suffice. The bounds apply to the flow amount as stored.
        if ((direction && *direction != flow.direction) || (!accountNo.isEmpty() && !flow.accountNo.contains(accountNo))
            || !Query::flagPasses(needAccrue, flow.needAccrue) || !Query::flagPasses(hasVoucher, flow.isLinked())
            || (!matchType.isEmpty() && !flow.matchType.contains(matchType)) || !businessInBounds(flow.amount, amountMin, amountMax)
            || (privateLike && !CheckRoutines::looksLikePrivateTransfer(flow.counterpart, flow.resume)))
            continue;
        // Must stay between the two tests. Moved below the keyword test it would equal the number
        // of matches and the no-match sentence could not be chosen.
        ++rawCount;
        // One hit in counterpart, summary text or account number is enough.
        if (!keyword.isEmpty() && !flow.counterpart.contains(keyword) && !flow.resume.contains(keyword)
            && !flow.accountNo.contains(keyword))
            continue;
        scan.add(flow.amount, [&] { return bankFlowRow(flow); });
    }

    const QString entity = QStringLiteral("bank_flow");
    if (scan.count() == 0) {
        const LedgerQueryExtras extras{.agg = request.agg, .answerShape = ask.answerShape, .hitCount = 0, .keyword = keyword,
                                       .period = request.period, .rawCount = rawCount};
        // Example: 12 flows pass the other filters and none contains the keyword, so the answer
        // says there are 12 flows but no match. With rawCount 0 the keyword is not to blame and
        // the general empty answer is used.
        if (!keyword.isEmpty() && rawCount > 0) {
            const QString message = ask.periodZh + QStringLiteral("有 ") + QString::number(rawCount)
                + QStringLiteral(" 笔银行流水，但没有匹配「") + AgentAnswerText::echoed(keyword) + QStringLiteral("」的记录。");
            co_return Query::okList(entity, message, {}, extras);
        }
        co_return businessNothingFound(query, request, entity, QStringLiteral("银行流水"),
                                       QStringLiteral("还没有符合条件的银行流水。"), extras);
    }
    if (!scan.aggregating()) {
        const QStringList lines = scan.lines([](const OrderedJsonMap &row) -> QString {
            return Query::shown(row, QStringLiteral("trade_date")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("direction_label"))
                + QLatin1Char(' ') + Query::shownMoney(row, QStringLiteral("amount")) + QStringLiteral(" 元 ")
                + Query::shown(row, QStringLiteral("counterpart")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("resume"));
        });
        const QString head = ask.periodZh + QStringLiteral("银行流水 ") + QString::number(scan.rowCount()) + QStringLiteral(" 笔：");
        co_return Query::okList(entity, Query::listing(head, lines), scan.takeRows(),
                                {.answerShape = ask.answerShape, .period = request.period});
    }
    // An unset direction compares unequal to both numbers and adds no word. With direction 1 the
    // title becomes "银行流水收入"; the existence form does not use the title.
    const QString directionWord = direction == 1 ? QStringLiteral("收入") : direction == 2 ? QStringLiteral("支出") : QString();
    const QString message = businessAggregateMessage(ask, scan, QStringLiteral("银行流水"), QStringLiteral("银行流水") + directionWord,
                                                     QStringLiteral("笔"), QStringLiteral("金额"));
    co_return Query::okList(entity, message, scan.takeRows(),
                            {.agg = request.agg, .answerShape = ask.answerShape, .hitCount = scan.count(), .keyword = keyword,
                             .period = request.period, .rawCount = rawCount, .sum = scan.sum()});
}

// Keyword and period go to the ledger; file, voucher and direction are tested here. The keyword
// stays in force for an existence question as well, so that question is about matching receipts,
// unlike in invoices() and bankFlows().
QCoro::Task<AgentStepLocalResult> bankReceipts(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BusinessEntitiesImpl;
    const QJsonObject &filters = request.filters;
    const BusinessAsk ask = businessAsk(request);
    const QString keyword = Query::textFilter(filters, QStringLiteral("keyword"));
    const std::optional<bool> hasFile = Query::boolFilter(filters, QStringLiteral("has_file"));
    const std::optional<bool> hasVoucher = Query::boolFilter(filters, QStringLiteral("has_voucher"));
    const std::optional<qint64> direction = Query::intFilter(filters, QStringLiteral("direction"));

    // An empty period is sent as no value, while the keyword is sent as it is, even when empty.
    auto reading = query.ledger().listBankReceipts(
        BankReceiptQuery{.keyword = keyword, .taxId = request.company.taxId, .period = businessNoneWhenEmpty(request.period)});
    const std::vector<LocalBankReceipt> source = co_await reading;

    LedgerRecordScan scan(request, bankReceiptDefaults);
    for (const LocalBankReceipt &receipt : source) {
        if (!scan.goesOn())
            break;
        // An absent direction filter lets all codes through, including those labelled "往来".
        if (!Query::flagPasses(hasFile, Query::filled(receipt.filePath))
            || !Query::flagPasses(hasVoucher, businessBooked(receipt.voucherId)) || (direction && *direction != receipt.direction))
            continue;
        scan.add(receipt.amount, [&] { return bankReceiptRow(receipt); });
    }

    const QString entity = QStringLiteral("bank_receipt");
    if (scan.count() == 0) {
        co_return businessNothingFound(query, request, entity, QStringLiteral("银行回单"), QStringLiteral("还没有符合条件的银行回单。"),
                                       {.agg = request.agg, .answerShape = ask.answerShape, .keyword = keyword, .period = request.period});
    }
    if (!scan.aggregating()) {
        // The two marks are independent and point opposite ways: one appears when the file is
        // missing, the other when a voucher exists. A receipt with a file but no voucher therefore
        // shows neither.
        const QStringList lines = scan.lines([](const OrderedJsonMap &row) -> QString {
            return Query::shown(row, QStringLiteral("period")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("display_name"))
                + (row.value(QStringLiteral("has_file")).toBool() ? QString() : QStringLiteral("（无文件）"))
                + (row.value(QStringLiteral("has_voucher")).toBool() ? QStringLiteral("〔已入账〕") : QString());
        });
        const QString head = ask.periodZh + QStringLiteral("银行回单 ") + QString::number(scan.rowCount()) + QStringLiteral(" 份：");
        co_return Query::okList(entity, Query::listing(head, lines), scan.takeRows());
    }
    const QString message = businessAggregateMessage(ask, scan, QStringLiteral("银行回单"), QStringLiteral("银行回单"),
                                                     QStringLiteral("笔"), QStringLiteral("金额"));
    co_return Query::okList(entity, message, scan.takeRows(),
                            {.agg = request.agg, .answerShape = ask.answerShape, .hitCount = scan.count(),
                             .period = request.period, .sum = scan.sum()});
}

// Here the measured amount is what remains to be settled, not the original amount: the minimum,
// the sum and the listing all use item.remaining.
QCoro::Task<AgentStepLocalResult> openItems(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BusinessEntitiesImpl;
    const QJsonObject &filters = request.filters;
    const BusinessAsk ask = businessAsk(request);
    // Open items alone is the default. The status filter is tested later on what the ledger
    // returned, so it can narrow that selection but not bring back items left out by it.
    const bool onlyOpen = Query::boolFilter(filters, QStringLiteral("only_open")).value_or(true);
    const QString itemType = Query::textFilter(filters, QStringLiteral("item_type"));
    const QString keyword = Query::textFilter(filters, QStringLiteral("keyword"));
    const QString counterpart = Query::textFilter(filters, QStringLiteral("counterpart"));
    const std::optional<qint64> status = Query::intFilter(filters, QStringLiteral("status"));
    // An explicit false acts like a missing filter; it does not ask for the items that are not
    // overdue.
    const bool onlyOverdue = Query::boolFilter(filters, QStringLiteral("overdue")).value_or(false);
    const std::optional<double> remainingMin = Query::numFilter(filters, QStringLiteral("remaining_min"));
    const std::optional<qint64> ageMonthsMin = Query::intFilter(filters, QStringLiteral("age_months_min"));

    auto reading = query.ledger().listOpenItems(request.company.taxId, onlyOpen, businessNoneWhenEmpty(itemType),
                                                businessNoneWhenEmpty(request.period));
    const std::vector<OpenItem> source = co_await reading;

    LedgerRecordScan scan(request, openItemDefaults);
    for (const OpenItem &item : source) {
        if (!scan.goesOn())
            break;
        // Both values are measured from the query period and not from today, so the same item can
        // have a different age and overdue state when another month is asked about. They are
        // computed before the tests because filter and row share them.
        const int age = CheckRoutines::monthDiff(item.period, request.period);
        const bool overdue = openItemOverdue(item, request.period);
        // The two minimums are inclusive: an item whose remaining amount or age equals the minimum
        // stays in.
        if ((status && *status != item.status) || (!counterpart.isEmpty() && !item.counterpart.contains(counterpart))
            || (remainingMin && item.remaining < *remainingMin) || (ageMonthsMin && age < *ageMonthsMin) || (onlyOverdue && !overdue))
            continue;
        // Tests the stored type code as well as its Chinese label, so a keyword may be given in
        // either form; the subject name, counterpart and summary text count too.
        if (!keyword.isEmpty() && !item.counterpart.contains(keyword) && !item.resume.contains(keyword)
            && !item.className.contains(keyword) && !item.itemType.contains(keyword) && !item.typeLabel().contains(keyword))
            continue;
        scan.add(item.remaining, [&] { return openItemRow(item, overdue, age); });
    }

    const QString entity = QStringLiteral("open_item");
    if (scan.count() == 0) {
        co_return businessNothingFound(query, request, entity, QStringLiteral("开放项"), QStringLiteral("还没有符合条件的开放项。"),
                                       {.agg = request.agg, .answerShape = ask.answerShape, .keyword = keyword, .period = request.period});
    }
    if (!scan.aggregating()) {
        const QStringList lines = scan.lines([](const OrderedJsonMap &row) -> QString {
            const QString counterpartText = row.value(QStringLiteral("counterpart")).toText();
            // An item without a counterpart is named by its subject, so the line still says what
            // it concerns.
            return Query::shown(row, QStringLiteral("type_label")) + QLatin1Char(' ')
                + (counterpartText.isEmpty() ? Query::shown(row, QStringLiteral("class_name")) : counterpartText)
                + QStringLiteral(" 剩余 ") + Query::shownMoney(row, QStringLiteral("remaining")) + QStringLiteral(" 元（")
                + Query::shown(row, QStringLiteral("status_label"))
                + (row.value(QStringLiteral("overdue")).toBool() ? QStringLiteral("·逾期") : QString()) + QStringLiteral("）");
        });
        // Unlike the other listings, this heading also states the sum, and the same figure goes
        // into the extras.
        const QString head = ask.periodZh + QStringLiteral("开放项 ") + QString::number(scan.rowCount())
            + QStringLiteral(" 笔，剩余合计约 ") + twoDecimalText(scan.sum()) + QStringLiteral(" 元：");
        co_return Query::okList(entity, Query::listing(head, lines), scan.takeRows(), {.agg = request.agg, .sum = scan.sum()});
    }
    // The sum word "剩余" marks the total as what is left to settle, in line with the value added in
    // the loop.
    const QString message = businessAggregateMessage(ask, scan, QStringLiteral("开放项"), QStringLiteral("开放项"),
                                                     QStringLiteral("笔"), QStringLiteral("剩余"));
    co_return Query::okList(entity, message, scan.takeRows(),
                            {.agg = request.agg, .answerShape = ask.answerShape, .hitCount = scan.count(),
                             .period = request.period, .sum = scan.sum()});
}

} // namespace BusinessEntities
