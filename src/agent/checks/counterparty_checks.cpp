/*
 * Searches one month's records for dealings that deserve a second look: large transfers to private
 * persons, dealings with related persons, and dealings with other companies kept in the same
 * database. The first check reads bank flows only. The other two build a list of names or keys,
 * match it against flows, invoices and vouchers in that order, and turn every match into a common
 * lead record. A shared routine then sorts and renders the leads. Matching is by text contained in
 * text, so the results are leads and not proof, as the messages themselves say.
 */
#include "agent/checks/counterparty_checks.h"

#include "local/bank_flows/bank_flow_records.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/db/sqlite_database.h"
#include "local/invoices/invoice_register.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>
#include <optional>

namespace CounterpartyChecks {

namespace {

using CheckRoutines::containsAnyWord;
using CheckRoutines::flowDirectionZh;

// One lead of related_party or cross_company, from a flow, an invoice or a voucher.
struct PartyLead {
    QString source; // "bank_flow", "invoice", "voucher"
    QString date;
    QString peer; // cross_company only
    // The counterpart as recorded on a flow or invoice; for a voucher, the name that matched,
    // which can be empty.
    QString party;
    double amount = 0; // rounded
    QString direction;
    QString resume;
    // Left empty for flows and invoices. The line and the map test this field, not source, to
    // decide whether to show a voucher label.
    QString voucher; // vouchers only
};

QString invoiceDirectionZh(qint64 direction)
{
    // Only 1 is read as a sales invoice; any other value is shown as a purchase invoice.
    return direction == 1 ? QStringLiteral("销项") : QStringLiteral("进项");
}

QString invoiceResumeOf(const LocalInvoice &invoice)
{
    // The goods name describes the invoice best, so the summary is used only when that name is
    // blank.
    const QString goods = invoice.goodsName.trimmed();
    return goods.isEmpty() ? invoice.resume.trimmed() : goods;
}

std::vector<LocalInvoice> monthInvoices(const LedgerCheckContext &context)
{
    // Runs a query on each call and returns its own list, which the callers loop over once.
    return InvoiceRegister::list(context.db(), InvoiceQuery{.taxId = context.taxId(), .period = context.period()});
}

PartyLead flowLead(const BankFlowItem &flow)
{
    return {.source = QStringLiteral("bank_flow"),
            .date = flow.tradeDate,
            .party = flow.counterpart,
            .amount = roundedToCents(flow.amount),
            .direction = flowDirectionZh(flow.direction),
            .resume = flow.resume.trimmed()};
}

PartyLead invoiceLead(const LocalInvoice &invoice)
{
    return {.source = QStringLiteral("invoice"),
            .date = invoice.invoiceDate,
            .party = invoice.counterpart,
            .amount = roundedToCents(invoice.amount),
            .direction = invoiceDirectionZh(invoice.direction),
            .resume = invoiceResumeOf(invoice)};
}

// A voucher has no single counterpart, so the caller passes in the name it matched. The amount is
// the voucher's debit total.
PartyLead voucherLead(const MonthVoucher &voucher, const QString &party)
{
    return {.source = QStringLiteral("voucher"),
            .date = voucher.date,
            .party = party,
            .amount = roundedToCents(CheckRoutines::debitTotal(voucher)),
            .direction = QStringLiteral("凭证"),
            .resume = voucher.resume.trimmed(),
            .voucher = AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo)};
}

// "[source] 记-N date" before the rest of a lead's line.
QString leadLineHead(const PartyLead &lead)
{
    QString head = QLatin1Char('[') + lead.source + QLatin1Char(']');
    if (!lead.voucher.isEmpty())
        head += QLatin1Char(' ') + lead.voucher;
    return head + QLatin1Char(' ') + lead.date;
}

// The peer key is written only for the cross-company check and the voucher key only for voucher
// leads, so readers of the hits must allow for either being absent.
OrderedJsonMap leadMap(const PartyLead &lead, bool withPeer)
{
    OrderedJsonMap map{{"source", lead.source}, {"date", lead.date}};
    if (withPeer)
        map.set(QStringLiteral("peer"), lead.peer);
    map.set(QStringLiteral("party"), lead.party);
    map.set(QStringLiteral("amount"), lead.amount);
    map.set(QStringLiteral("direction"), lead.direction);
    map.set(QStringLiteral("resume"), lead.resume);
    if (!lead.voucher.isEmpty())
        map.set(QStringLiteral("voucher"), lead.voucher);
    return map;
}

// Limits the leads shown by two checks and also ends the collection in privateTransfer.
constexpr size_t shownLeads = 15;

// The leads biggest first, the first few as lines and hits; `withPeer` names the other company of
// the books where a line names the party.
CheckRoutines::ShownFindings shownLeadFindings(std::vector<PartyLead> &leads, bool withPeer)
{
    // Sorts the caller's list in place. Equal amounts keep the order in which they were added:
    // flows, then invoices, then vouchers.
    std::stable_sort(leads.begin(), leads.end(), [](const PartyLead &a, const PartyLead &b) { return a.amount > b.amount; });
    return CheckRoutines::shownFindings(
        leads, qsizetype(shownLeads),
        [withPeer](const PartyLead &lead) -> QString {
            // Both branches are wrapped in QString because string concatenation in Qt can yield
            // different builder types, which the conditional operator could not bring together.
            const QString who = withPeer ? QString(QStringLiteral(" →") + lead.peer) : QString(QLatin1Char(' ') + lead.party);
            return leadLineHead(lead) + who + QLatin1Char(' ') + lead.direction + QLatin1Char(' ') + twoDecimalText(lead.amount)
                + QStringLiteral(" 元 ") + lead.resume;
        },
        [withPeer](const PartyLead &lead) { return leadMap(lead, withPeer); });
}

// The listed names of related persons: the legal person, the declaration partners, then the roster
// persons of the month whose status or role marks an owner. Only names are read, never ID numbers
// or phones.
QStringList relatedPartyNames(const LedgerCheckContext &context)
{
    QStringList names;
    // Names are later searched as parts of longer texts, so one of a single character is refused:
    // it would match far too much. Duplicates are dropped after trimming, and the first occurrence
    // keeps its place, which matters because the first listed match wins.
    const auto add = [&names](const QString &name) {
        const QString trimmed = name.trimmed();
        if (trimmed.size() >= 2 && !names.contains(trimmed))
            names << trimmed;
    };
    add(context.company().companyPerson);
    const QString taxId = context.taxId().trimmed();
    for (const SqlRow &row : context.db().query(QStringLiteral("SELECT name FROM local_declare_partners WHERE tax_id = ? ORDER BY id"), {taxId}))
        add(row.text(QStringLiteral("name")));
    const SqlRows roster = context.db().query(
        QStringLiteral("SELECT xm, sfgy, role FROM local_iit_employees WHERE tax_id = ? AND period = ? ORDER BY id"),
        {taxId, context.period().trimmed()});
    for (const SqlRow &row : roster) {
        // Status and role are joined so that a marker word in either column is enough.
        const QString standing = row.text(QStringLiteral("sfgy")) + row.text(QStringLiteral("role"));
        if (containsAnyWord(standing, {"股东", "法人", "合伙人", "老板", "shareholder", "legal"}))
            add(row.text(QStringLiteral("xm")));
    }
    return names;
}

// Another company of these books, and the keys that name it in a text.
struct PeerKey {
    // One company can have up to three keys: its full name, its short name and its tax id. They
    // all lead to the same peer name.
    QString key;
    QString peer; // the peer's trimmed full name
};

QString peerShortName(const QString &name)
{
    QString shortName = name.trimmed();
    // The order matters: if the plain company suffix were removed first, the longer joint-stock
    // form would leave its first two characters behind. Brackets go but their content stays, so
    // 甲乙（丙丁）科技有限公司 becomes 甲乙丙丁科技.
    for (const char *word : {"有限责任公司", "股份有限公司", "有限公司", "集团", "（", "(", "）", ")"})
        shortName.remove(QString::fromUtf8(word));
    return shortName.trimmed();
}

std::optional<QString> hitPeer(const std::vector<PeerKey> &keys, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The first key found wins, in the order the keys were added, so a text that names two
    // companies yields one lead, for the company listed earlier.
    for (const PeerKey &key : keys) {
        if (trimmed.contains(key.key))
            return key.peer;
    }
    return std::nullopt;
}

} // namespace

AgentStepLocalResult privateTransfer(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("private_transfer");
    const QJsonObject &args = context.args();
    const QJsonValue given = args.value(QStringLiteral("threshold"));
    // threshold takes precedence, and amount_min is read only when threshold is missing or null. A
    // threshold given as 0 does not fall through to amount_min; it ends at the default below.
    const QString key = given.isUndefined() || given.isNull() ? QStringLiteral("amount_min") : QStringLiteral("threshold");
    double threshold = CheckArgs::decimal(args, key, 10000);
    // Written as a negated test so that a NaN is replaced along with zero and negative values.
    if (!(threshold > 0))
        threshold = 10000;

    // The findings point into this list, so it must stay in scope until the lines and hits are
    // built.
    const std::vector<BankFlowItem> flows = BankFlows::listBankFlows(context.db(), context.taxId(), context.period());
    std::vector<const BankFlowItem *> findings;
    for (const BankFlowItem &flow : flows) {
        // Collection stops at fifteen, so hit_count is at most 15 here, and the findings keep the
        // order of the flow list instead of being sorted by amount.
        if (findings.size() >= shownLeads)
            break;
        // Only outgoing flows count, and the threshold is inclusive: a payment of exactly 10000
        // qualifies under the default. The cheap comparisons come before the text test.
        if (flow.direction == 2 && flow.amount >= threshold && CheckRoutines::looksLikePrivateTransfer(flow.counterpart, flow.resume))
            findings.push_back(&flow);
    }
    const QString thresholdText = CheckRoutines::fixedText(threshold, 0);
    if (findings.empty()) {
        return LedgerCheckContext::answer(
            context.empty(context.periodZh() + QStringLiteral("暂无识别到大额公转私流水（阈值 ") + thresholdText + QStringLiteral(" 元）")),
            {{"check", check}, {"hit_count", 0}, {"threshold", threshold}});
    }

    QStringList lines;
    OrderedJsonList hits;
    for (const BankFlowItem *flow : findings) {
        lines << flow->tradeDate + QLatin1Char(' ') + flow->counterpart + QLatin1Char(' ') + flow->resume + QLatin1Char(' ')
                + twoDecimalText(flow->amount) + QStringLiteral(" 元");
        hits.push_back(OrderedJsonMap{{"date", flow->tradeDate},
                                      {"counterpart", flow->counterpart},
                                      {"resume", flow->resume},
                                      {"amount", roundedToCents(flow->amount)}});
    }
    const QString headline = context.periodZh() + QStringLiteral("疑似公转私大额支出 ") + QString::number(findings.size())
        + QStringLiteral(" 笔（≥") + thresholdText + QStringLiteral(" 元）");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"threshold", threshold}, {"hits", hits}});
}

AgentStepLocalResult relatedParty(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("related_party");
    const QStringList names = relatedPartyNames(context);
    // Without names the scan does not start at all, not even for the keywords, and the answer asks
    // for the owner data to be entered first.
    if (names.isEmpty())
        return context.noDataAnswer(check, QStringLiteral("本地暂无法定代表人/股东名单，无法扫描关联方往来；请先维护法人与股东信息"));

    // Returns the match that comes first in the name list, not the one that appears first in the
    // text; an empty string means no match.
    const auto firstNameIn = [&names](const QString &text) -> QString {
        for (const QString &name : names) {
            if (text.contains(name))
                return name;
        }
        return {};
    };
    const auto namesPerson = [&](const QString &text) { return !text.trimmed().isEmpty() && !firstNameIn(text).isEmpty(); };

    std::vector<PartyLead> leads;
    for (const BankFlowItem &flow : BankFlows::listBankFlows(context.db(), context.taxId(), context.period())) {
        const QString text = flow.counterpart + flow.resume;
        // A flow qualifies by a listed name, by the explicit term for a related party, or by the
        // looser word for related if a shareholder or a loan to the legal person is mentioned too.
        // The looser word alone is not enough.
        const bool related = namesPerson(text) || text.contains(QStringLiteral("关联方"))
            || (text.contains(QStringLiteral("关联")) && containsAnyWord(text, {"股东", "法人借款"}));
        if (related)
            leads.push_back(flowLead(flow));
    }
    for (const LocalInvoice &invoice : monthInvoices(context)) {
        // Invoices are matched by name only, without keywords. The two fields are tested apart, so
        // a name cannot arise from the end of one and the start of the other.
        if (namesPerson(invoice.counterpart.trimmed()) || namesPerson(invoice.resume.trimmed()))
            leads.push_back(invoiceLead(invoice));
    }
    for (const MonthVoucher &voucher : context.vouchers()) {
        const QString text = CheckRoutines::voucherSearchText(voucher);
        // A voucher found by keyword alone has no matching name, so its party stays empty.
        if (namesPerson(text) || containsAnyWord(text, {"关联方", "股东借款", "法人借款"}))
            leads.push_back(voucherLead(voucher, firstNameIn(text)));
    }

    const QString nameList = names.join(QStringLiteral("、"));
    if (leads.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("已对照关联人名单（") + nameList
                                              + QStringLiteral("）扫描流水/发票/凭证，未见明显关联方往来命中。"),
                                          {{"check", check}, {"hit_count", 0}, {"party_names", names}});
    }
    const CheckRoutines::ShownFindings shown = shownLeadFindings(leads, false);
    const QString headline = context.periodZh() + QStringLiteral("关联方往来线索 ") + QString::number(leads.size())
        + QStringLiteral(" 笔（名单：") + nameList + QStringLiteral("）");
    // hit_count covers all leads, while the lines and hits come from the display routine.
    return LedgerCheckContext::answer(
        LedgerCheckContext::withFindingLines(headline, shown.lines)
            + QStringLiteral("\n提示：仅按姓名/关键词匹配，可能有误报；涉税风险请结合合同与资金实质判断。"),
        {{"check", check}, {"hit_count", qint64(leads.size())}, {"party_names", names}, {"hits", shown.hits}});
}

AgentStepLocalResult crossCompany(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cross_company");
    // Names and tax ids only: nothing else of the other companies is read.
    const SqlRows companies =
        context.db().query(QStringLiteral("SELECT company_name, tax_id FROM local_companies ORDER BY company_name COLLATE NOCASE"));
    QStringList storedNames;
    std::vector<PeerKey> keys;
    for (const SqlRow &row : companies) {
        const QString name = row.text(QStringLiteral("company_name"));
        const QString taxId = row.text(QStringLiteral("tax_id")).trimmed();
        const QString fullName = name.trimmed();
        // The company being checked is skipped, since its own name or tax id would match its own
        // records. Names under two characters are skipped as well.
        if (taxId == context.taxId().trimmed() || fullName.size() < 2)
            continue;
        // Every remaining company counts as a peer, even if it is too short to get any key below,
        // so peer_count can exceed the number of companies that can be matched.
        storedNames << name;
        // The minimum lengths keep short fragments from matching unrelated text. A three-character
        // name gets no name key and can be found only through its tax id.
        if (fullName.size() >= 4)
            keys.push_back({fullName, fullName});
        const QString shortName = peerShortName(fullName);
        // A short name equal to the full name would only repeat the key above, so it is left out.
        if (shortName.size() >= 4 && shortName != fullName)
            keys.push_back({shortName, fullName});
        if (taxId.size() >= 15)
            keys.push_back({taxId, fullName});
    }
    const qint64 peerCount = storedNames.size();
    if (peerCount == 0) {
        return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("本地仅有当前一家企业，无法扫描跨公司往来")),
                                          {{"check", check}, {"hit_count", 0}, {"peer_count", 0}});
    }

    std::vector<PartyLead> leads;
    for (const BankFlowItem &flow : BankFlows::listBankFlows(context.db(), context.taxId(), context.period())) {
        // The keys are searched in counterpart and summary together. The peer is set after the
        // lead is built, because the lead builders leave that field empty.
        if (const std::optional<QString> peer = hitPeer(keys, flow.counterpart + flow.resume)) {
            leads.push_back(flowLead(flow));
            leads.back().peer = *peer;
        }
    }
    for (const LocalInvoice &invoice : monthInvoices(context)) {
        // The buyer's tax id is searched too, so an invoice can match even when the counterpart's
        // name is written differently.
        if (const std::optional<QString> peer = hitPeer(keys, invoice.counterpart + invoice.resume + invoice.buyerTaxId)) {
            leads.push_back(invoiceLead(invoice));
            leads.back().peer = *peer;
        }
    }
    for (const MonthVoucher &voucher : context.vouchers()) {
        if (const std::optional<QString> peer = hitPeer(keys, CheckRoutines::voucherSearchText(voucher))) {
            // The peer serves as party as well, since a voucher has no counterpart field of its
            // own here.
            leads.push_back(voucherLead(voucher, *peer));
            leads.back().peer = *peer;
        }
    }

    if (leads.empty()) {
        // The names of up to eight peers are returned only when nothing was found, to show what
        // the records were compared with.
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("已对照本地其他 ") + QString::number(peerCount)
                                              + QStringLiteral(" 家企业名称/税号扫描流水、发票、凭证，未见明显跨公司往来命中。"),
                                          {{"check", check}, {"hit_count", 0}, {"peer_count", peerCount}, {"peers", storedNames.mid(0, 8)}});
    }
    const CheckRoutines::ShownFindings shown = shownLeadFindings(leads, true);
    const QString headline = context.periodZh() + QStringLiteral("跨企业往来线索 ") + QString::number(leads.size())
        + QStringLiteral(" 笔（对照本地其他 ") + QString::number(peerCount) + QStringLiteral(" 家）");
    return LedgerCheckContext::answer(
        LedgerCheckContext::withFindingLines(headline, shown.lines)
            + QStringLiteral("\n提示：按名称/税号关键词匹配，可能有同名误报；内部往来应核对是否双边入账。"),
        {{"check", check}, {"hit_count", qint64(leads.size())}, {"peer_count", peerCount}, {"hits", shown.hits}});
}

} // namespace CounterpartyChecks
