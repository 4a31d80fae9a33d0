/*
 * Writes what a posting leaves beside its vouchers: bank flows, open items, bank subjects, and
 * hints for fixed assets. Flow lines are compared with the flows an earlier import of the same
 * posting stored, so that a repeated import reuses rows; linesBookedElsewhere and writeBankFlows
 * share the same matching and have to pair lines alike. Open items and assets come from the task's
 * own hints when it has some, otherwise they are worked out from its entry lines by subject code
 * and name. The groups' vouchers must exist before the flows are written, since the flows take
 * their ids from the context.
 */
#include "local/posting/posting_side_records.h"

#include "local/bank_flows/cents.h"
#include "local/bank_flows/deleted_flows.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/bank_flows/payment_kinds.h"
#include "local/db/open_item_amount_limit.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_dates.h"
#include "models/fixed_asset.h"
#include "util/amount.h"
#include "util/local_timestamp.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace PostingSideRecords {

namespace {

// A payable kind recognised on credit lines, in the order kinds are tested and emitted.
struct PayableKind {
    QString kind;
    // A line on one of these codes counts towards the kind even if its name says nothing; the
    // single code below is the one the hint carries.
    QStringList codes;
    std::function<bool(const QString &name)> nameMatches;
    QString code;
    QString name;
    QString label;
};

// The order is part of the result, because a line goes to the first kind that accepts it by code
// or name. Tests by name are loose: a line named "应付职工薪酬-工资" is payroll even with code 2211003,
// since payroll is tested before company insurance.
const std::vector<PayableKind> &payableKinds()
{
    // The words are captured by value: the returned test is kept in the static table, long after
    // this call has ended.
    const auto all = [](QStringList words) {
        return [words](const QString &name) {
            for (const QString &word : words) {
                if (!name.contains(word))
                    return false;
            }
            return true;
        };
    };
    const auto any = [](QStringList words) {
        return [words](const QString &name) {
            for (const QString &word : words) {
                if (name.contains(word))
                    return true;
            }
            return false;
        };
    };
    // Surcharge takes two codes but is emitted under the first, so 60.00 on 2221012 and 40.00 on
    // 2221013 become one item of 100.00 on 2221012. The income tax test rejects names with "个人" to
    // keep personal tax out.
    static const std::vector<PayableKind> kinds = {
        {PaymentKinds::payrollNet, {"2211001"}, all({"应付职工薪酬", "工资"}), "2211001", "应付职工薪酬-工资", "实发"},
        {PaymentKinds::siPersonal, {"1221002"}, all({"其他应收款", "社保"}), "1221002", "其他应收款-社保", "个人社保"},
        {PaymentKinds::iit, {"2221011"}, any({"个人所得税"}), "2221011", "应交税费-应交个人所得税", "个税"},
        {PaymentKinds::siCompany, {"2211003"}, all({"应付职工薪酬", "社保"}), "2211003", "应付职工薪酬-社保（企业部分）",
         "企业社保"},
        {PaymentKinds::vat, {"2221002"}, any({"未交增值税"}), "2221002", "应交税费-未交增值税", "增值税"},
        {PaymentKinds::stamp, {"2221016"}, any({"印花税"}), "2221016", "应交税费-印花税", "印花税"},
        {PaymentKinds::urban, {"2221007"}, any({"城市维护建设税", "城建税"}), "2221007", "应交税费-应交城市维护建设税",
         "城建税"},
        {PaymentKinds::surcharge, {"2221012", "2221013"}, any({"教育费附加"}), "2221012", "应交税费-教育费附加", "附加税"},
        {PaymentKinds::cit, {"2221005"},
         [](const QString &name) { return name.contains(QStringLiteral("应交所得税")) && !name.contains(QStringLiteral("个人")); },
         "2221005", "应交税费-应交所得税", "企业所得税"},
    };
    return kinds;
}

// Social insurance is paid in the month it accrues; wages and taxes the month after.
QString duePeriodOf(const QString &kind, const QString &period)
{
    // A period that cannot be normalized is kept as given rather than lost.
    if (kind == PaymentKinds::siCompany || kind == PaymentKinds::siPersonal)
        return VoucherDates::normalizePeriodYm(period).value_or(period);
    return PaymentKinds::nextPeriod(period);
}

// The columns of a flow that its statement line gives, as the import writes them. The trade date
// is not among them: it is placed into the book period, which a later import of the task may name
// differently, and the line is the same line all the same.
struct FlowLine {
    qint64 direction = 0;
    double amount = 0;
    QString counterpart;
    QString resume;
    QString accountNo;
    QString matchType;
    qint64 needAccrue = 0;

    // All seven columns must be equal, the amount as an exact double. A column added here takes
    // part in the matching at once: if the stored value can differ from what flowLineOf builds, a
    // repeated import no longer finds its rows and writes second ones.
    bool operator==(const FlowLine &) const = default;
};

// A flow of the task that an earlier import left.
struct StoredFlow {
    qint64 id = 0;
    FlowLine line;
    bool taken = false;   // stands for a line of this import
    bool deleted = false; // deleted while vouchers booked it: written again under its id
};

// One read on the index of the company and the posting id, whatever the size of the books; then the
// flows of the task deleted while vouchers booked them, after the rows still there.
std::vector<StoredFlow> storedFlowsOf(SqliteDatabase &db, const QString &taxId, const QString &postingId)
{
    std::vector<StoredFlow> flows;
    // The order by id is what makes the first match the oldest flow.
    for (const SqlRow &row : db.query(
             QStringLiteral("SELECT id, direction, amount, counterpart, resume, account_no, match_type, need_accrue"
                            " FROM local_bank_flows WHERE tax_id = ? AND source_posting_id = ? ORDER BY id"),
             {taxId, postingId}))
        flows.push_back({.id = row.integer(QStringLiteral("id")),
                         .line = {.direction = row.integer(QStringLiteral("direction")),
                                  .amount = row.real(QStringLiteral("amount")),
                                  .counterpart = row.text(QStringLiteral("counterpart")),
                                  .resume = row.text(QStringLiteral("resume")),
                                  .accountNo = row.text(QStringLiteral("account_no")),
                                  .matchType = row.text(QStringLiteral("match_type")),
                                  .needAccrue = row.integer(QStringLiteral("need_accrue"))}});
    // Appended last, so that of two equal flows the one still in the table is taken before the
    // deleted one.
    for (const BankFlowItem &flow : BankFlows::deletedFlowsOfPosting(db, taxId, postingId))
        flows.push_back({.id = flow.id,
                         .line = {.direction = flow.direction,
                                  .amount = flow.amount,
                                  .counterpart = flow.counterpart,
                                  .resume = flow.resume,
                                  .accountNo = flow.accountNo,
                                  .matchType = flow.matchType,
                                  .needAccrue = flow.needAccrue ? 1 : 0},
                         .deleted = true});
    return flows;
}

// The oldest stored flow of the line not yet taken: two equal lines of one task stand for two flows.
StoredFlow *takeFirstUntaken(std::vector<StoredFlow> &flows, const FlowLine &line)
{
    // Two equal lines of 100.00 against one stored flow: the first takes it, the second finds
    // nothing and counts as new.
    const auto found = std::find_if(flows.begin(), flows.end(),
                                    [&](const StoredFlow &flow) { return !flow.taken && flow.line == line; });
    if (found == flows.end())
        return nullptr;
    found->taken = true;
    // The pointer leads into the caller's vector and holds only as long as that vector does not
    // grow.
    return &*found;
}

// True as long as the row names no voucher; a link that is null or below 1 counts as none. It
// reads the database, so call it after the bookings of the flow are done.
bool flowWaits(SqliteDatabase &db, qint64 flowId)
{
    return !db.queryOne(QStringLiteral("SELECT 1 FROM local_bank_flows WHERE id = ? AND voucher_id >= 1"), {flowId});
}

FlowLine flowLineOf(const BankFlowTxHint &hint, const QString &taskSummary)
{
    // The summary falls back from the hint's own to its kind of transaction, then to the task's
    // summary. The result is both stored and compared, so a change to this order would stop lines
    // from matching the flows stored under the old one.
    return {
        .direction = hint.direction,
        .amount = hint.amount,
        .counterpart = hint.counterpart,
        .resume = !hint.resume.isEmpty() ? hint.resume : !hint.txType.isEmpty() ? hint.txType : taskSummary,
        .accountNo = hint.accountNo,
        .matchType = hint.matchType,
        .needAccrue = hint.needAccrue ? 1 : 0,
    };
}

// Writes the line's row: linked to the voucher given, else waiting; under the id given when it is
// above 0 (a deleted flow written again). Returns its id.
qint64 insertFlowRow(SqliteDatabase &db, const FlowContext &context, const BankFlowTxHint &hint, const FlowLine &line,
                     const QVariant &voucherId, qint64 id)
{
    // The hint's own date goes before the task's; whichever is used is then placed into the book
    // period.
    const QString tradeDate = VoucherDates::dateForAccountingPeriod(
        hint.tradeDate.isEmpty() ? context.taskDate : hint.tradeDate, context.bookPeriod);
    SqlFields fields = {
        {QStringLiteral("tax_id"), context.taxId},
        {QStringLiteral("trade_date"), tradeDate},
        {QStringLiteral("direction"), line.direction},
        {QStringLiteral("amount"), line.amount},
        {QStringLiteral("balance"), 0.0},
        {QStringLiteral("counterpart"), line.counterpart},
        {QStringLiteral("resume"), line.resume},
        {QStringLiteral("account_no"), line.accountNo},
        {QStringLiteral("voucher_id"), voucherId},
        {QStringLiteral("match_type"), line.matchType},
        {QStringLiteral("need_accrue"), line.needAccrue},
        {QStringLiteral("source_posting_id"), context.postingId},
        {QStringLiteral("created_at"), context.createdAt},
    };
    // Only a flow that comes back names its id, so that whatever refers to that id finds the flow
    // again; a new row gets its id from the database.
    if (id > 0)
        fields.prepend({QStringLiteral("id"), id});
    return db.insert(QStringLiteral("local_bank_flows"), fields);
}

} // namespace

int writeBankFlows(SqliteDatabase &db, const std::vector<BankFlowTxHint> &hints, const FlowContext &context)
{
    // Read once, before anything is inserted: the rows this loop adds are not in the list, so two
    // equal lines of a first import do not match each other and give two rows.
    std::vector<StoredFlow> stored = storedFlowsOf(db, context.taxId, context.postingId);
    int waiting = 0;
    for (const BankFlowTxHint &hint : hints) {
        // Written as a negation so that NaN is skipped along with zero and negative amounts.
        // linesBookedElsewhere has the same test, which keeps the pairing of lines and flows equal
        // in both.
        if (!(hint.amount > 0))
            continue;
        // The default group's voucher is never a flow's own.
        const bool booked = !hint.skipPosting && !hint.group.isEmpty() && context.voucherOfGroup.contains(hint.group);
        // The empty QVariant is stored as NULL, which flowWaits reads as no voucher.
        const QVariant voucherId = booked ? QVariant(context.voucherOfGroup.value(hint.group)) : QVariant();
        const FlowLine line = flowLineOf(hint, context.taskSummary);
        // The task is imported again after its vouchers went to the recycle bin or were deleted for
        // good: the stored flow stands for the line (a second row would be paid a second time) and is
        // booked by its group's new voucher; one written off meanwhile keeps its write-off, as the
        // import left its group out. A flow deleted while vouchers booked it comes back under its id,
        // booked by them again.
        if (const StoredFlow *same = takeFirstUntaken(stored, line)) {
            // The row has to be back before the amounts below are asked for. It is written without
            // a voucher; the branches that follow give it its link, by a new booking or by
            // settling it from the bookings it already has.
            if (same->deleted)
                insertFlowRow(db, context, hint, line, QVariant(), same->id);
            // Books only while something of the flow is still open. A stored flow of 500.00 that a
            // write-off has booked in full has 0 cents left and keeps that booking; with nothing
            // booked, 50000 cents are open and the group's new voucher takes it. An amount that
            // cannot be told counts as nothing open.
            if (booked && BankFlows::toCents(BankFlows::unbookedAmount(db, same->id).value_or(0)) > 0)
                BankFlows::recordBooking(db, same->id, voucherId.toLongLong(), std::nullopt, line.amount);
            else if (same->deleted)
                BankFlows::settleFlowLink(db, same->id);
            // Asked of the database rather than derived from the flag, since a flow whose group
            // has no voucher may still be linked to a write-off.
            waiting += flowWaits(db, same->id) ? 1 : 0;
            continue;
        }
        // A new line: linked at once to its group's new voucher, which books all of it.
        const qint64 flowId = insertFlowRow(db, context, hint, line, voucherId, 0);
        // The row was inserted with the voucher's id already in it, so only the booking itself is
        // left to record.
        if (booked)
            BankFlows::recordBookingOfKnownLink(db, context.taxId, flowId, voucherId.toLongLong(), std::nullopt, line.amount,
                                                false);
        else
            ++waiting;
    }
    return waiting;
}

// Foresees which lines writeBankFlows would meet already booked. It does not look at the context's
// vouchers by group, so it can run before any voucher is made, while a group can still be left
// out.
std::vector<LineBookedElsewhere> linesBookedElsewhere(SqliteDatabase &db, const std::vector<BankFlowTxHint> &hints,
                                                      const FlowContext &context)
{
    std::vector<StoredFlow> stored = storedFlowsOf(db, context.taxId, context.postingId);
    std::vector<LineBookedElsewhere> found;
    for (const BankFlowTxHint &hint : hints) {
        if (!(hint.amount > 0))
            continue;
        const FlowLine line = flowLineOf(hint, context.taskSummary);
        // The flow is taken before the line can be skipped below, as writeBankFlows does. Were the
        // skipped lines to take none, an equal line later on would be paired with the wrong flow.
        const StoredFlow *same = takeFirstUntaken(stored, line);
        if (!same)
            continue;
        const bool groupBooks = !hint.skipPosting && !hint.group.isEmpty();
        // A line to be written off is the write-offs' own, unless its flow was deleted meanwhile: the
        // user is told why it comes back booked.
        if (!groupBooks && !same->deleted)
            continue;
        // A line with summary "货款" and amount 1200.5 is named "货款 1200.50". The group stays empty
        // for a line that was to be written off, as there is no group to leave out for it.
        if (BankFlows::bookedByLiveVouchers(db, same->id) > 0)
            found.push_back({groupBooks ? hint.group : QString(),
                             line.resume + QLatin1Char(' ') + QString::number(line.amount, 'f', 2),
                             BankFlows::liveBookersOf(db, same->id), same->deleted});
    }
    return found;
}

int upsertOpenItemsFromPosting(SqliteDatabase &db, const PostingTaskDetail &task, const QString &postingId,
                               const QString &taxId, const QString &period, qint64 voucherId)
{
    // One item is enough to stop here, whatever its status or remaining amount, so items already
    // paid in part are not set up anew by a repeated import.
    if (db.queryOne(QStringLiteral("SELECT 1 FROM local_open_items WHERE source_posting_id = ? LIMIT 1"), {postingId}))
        return 0;
    // The task's own hints replace the derived ones entirely; mixing the two could list the same
    // debt twice.
    const std::vector<PostingOpenItemHint> hints =
        task.openItems.empty() ? deriveOpenItemHintsFromEntries(task, period) : task.openItems;
    if (hints.empty())
        return 0;
    // A period that cannot be normalized is used as trimmed text; if that is empty, the hint's own
    // period steps in below.
    const QString bookPeriod = VoucherDates::normalizePeriodYm(period).value_or(period.trimmed());
    const QString now = localTimestampNow();
    int written = 0;
    for (const PostingOpenItemHint &hint : hints) {
        // The limit lies just under one cent, so 0.01 is written while zero, negative amounts, NaN
        // and leftovers of adding doubles are not. An item without a subject is dropped too.
        if (!(hint.amount > 0.009) || hint.classId.trimmed().isEmpty())
            continue;
        // Checked before the insert; since it throws, items written earlier in this loop depend on
        // the caller's rollback to disappear.
        OpenItemPayments::refuseUncountableAmount(hint.amount);
        const QString itemPeriod = bookPeriod.isEmpty() ? hint.period.trimmed() : bookPeriod;
        // The remaining amount starts out as the full amount. The due period is counted from the
        // item's period as stored, so wages of 2024-03 are expected in 2024-04 and social
        // insurance in 2024-03.
        db.insert(QStringLiteral("local_open_items"), {
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("item_type"), hint.itemType},
            {QStringLiteral("class_id"), hint.classId},
            {QStringLiteral("class_name"), hint.className},
            {QStringLiteral("amount"), hint.amount},
            {QStringLiteral("remaining"), hint.amount},
            {QStringLiteral("period"), itemPeriod},
            {QStringLiteral("expect_pay_period"), duePeriodOf(hint.itemType, itemPeriod)},
            {QStringLiteral("source_posting_id"), postingId},
            {QStringLiteral("source_voucher_id"), voucherId},
            {QStringLiteral("status"), 0},
            {QStringLiteral("counterpart"), QString()},
            {QStringLiteral("resume"), hint.resume.isEmpty() ? task.summary : hint.resume},
            {QStringLiteral("created_at"), now},
            {QStringLiteral("updated_at"), now},
        });
        ++written;
    }
    return written;
}

// Adds up the credit lines by payable kind. Two lines on 2211001 of 5000.00 and 3000.00 and one on
// 2221011 of 120.00 give two hints: payroll 8000.00 and personal income tax 120.00. Lines that fit
// no kind are passed over.
std::vector<PostingOpenItemHint> deriveOpenItemHintsFromEntries(const PostingTaskDetail &task, const QString &period)
{
    const std::vector<PayableKind> &kinds = payableKinds();
    // Runs parallel to the kinds: the sum at index i belongs to the kind at index i.
    std::vector<double> sums(kinds.size(), 0.0);
    for (const PostingEntry &entry : task.entries) {
        if (entry.classSide != 1)
            continue;
        const double amount = parseAmount(entry.amount);
        if (!(amount > 0))
            continue;
        const QString code = entry.classId.trimmed();
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i].codes.contains(code) || kinds[i].nameMatches(entry.className)) {
                sums[i] += amount;
                // Stops at the first kind that fits, so that no line is counted under two.
                break;
            }
        }
    }
    const QString summary = task.summary.isEmpty() ? QStringLiteral("计提待核销") : task.summary;
    std::vector<PostingOpenItemHint> hints;
    // Walks the kinds and not the lines, so the hints come in the table's order whatever the order
    // of the entries.
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (sums[i] > 0.009)
            hints.push_back({kinds[i].kind, kinds[i].code, kinds[i].name, sums[i], period,
                             summary + QStringLiteral("（") + kinds[i].label + QStringLiteral("）")});
    }
    return hints;
}

void ensureCompanyBankSubjectsFromEntries(SqliteDatabase &db, const QString &taxId, const std::vector<PostingEntry> &entries)
{
    const QString company = taxId.trimmed();
    if (company.isEmpty())
        return;
    const QString bankDeposit = QStringLiteral("银行存款");
    // The first line of a code decides its subject (the insert keeps a subject the chart has); a
    // month of statement lines names the same account on every line.
    QSet<QString> tried;
    for (const PostingEntry &entry : entries) {
        const QString code = entry.classId.trimmed();
        // The bare code 1002 is the parent account and gets no subject of its own; only longer
        // codes under it do.
        if (!code.startsWith(QStringLiteral("1002")) || code.size() <= 4 || tried.contains(code))
            continue;
        tried.insert(code);
        const QString name = entry.className.trimmed();
        QString levelOne = bankDeposit;
        QString levelTwo;
        if (name.contains(QLatin1Char('-'))) {
            // The part before the first hyphen is level one and the rest stays together:
            // "银行存款-基本户-人民币" gives "银行存款" and "基本户-人民币". With nothing before the hyphen, level one
            // keeps its default.
            QStringList parts = name.split(QLatin1Char('-'));
            const QString first = parts.takeFirst().trimmed();
            if (!first.isEmpty())
                levelOne = first;
            levelTwo = parts.join(QLatin1Char('-')).trimmed();
        } else if (!name.isEmpty() && name != bankDeposit) {
            // Without a hyphen, a leading "银行存款" is cut off: "银行存款基本户" gives "基本户", while plain
            // "基本户" is kept whole. A name that is just "银行存款" leaves level two empty, and the
            // insert below puts the code in its place.
            levelTwo = name.startsWith(bankDeposit) ? name.mid(bankDeposit.size()).trimmed() : name;
        }
        db.insert(QStringLiteral("local_company_subjects"),
                  {
                      {QStringLiteral("tax_id"), company},
                      {QStringLiteral("class_id"), code},
                      {QStringLiteral("class_level"), 2},
                      {QStringLiteral("class_name_one"), levelOne},
                      {QStringLiteral("class_name_two"), levelTwo.isEmpty() ? code : levelTwo},
                      {QStringLiteral("class_name_three"), QString()},
                      {QStringLiteral("class_name_four"), QString()},
                      {QStringLiteral("class_name_five"), QString()},
                      {QStringLiteral("class_side"), 1},
                      {QStringLiteral("class_type"), 1},
                      {QStringLiteral("status"), 0},
                  },
                  SqlConflict::ignore);
    }
}

std::vector<FixedAssetHint> fixedAssetHintsFromDetail(const PostingTaskDetail &task)
{
    std::vector<FixedAssetHint> hints;
    // Hints given by the task are passed on as they are and switch the reading of the lines off,
    // so an asset named in both is not listed twice.
    if (!task.fixedAssets.empty()) {
        for (const PostingFixedAssetHint &hint : task.fixedAssets)
            hints.push_back({hint.categoryId, hint.classId, hint.className, hint.name, hint.resume, hint.usefulYears,
                             hint.originalValue});
        return hints;
    }
    for (const PostingEntry &entry : task.entries) {
        if (entry.classSide != 0)
            continue;
        const double amount = parseAmount(entry.amount);
        const QString code = entry.classId.trimmed();
        const QString subjectName = entry.className.trimmed();
        // A code under 1601 is enough whatever the name. By name alone, "固定资产" counts unless "清理"
        // is there too, because disposing of an asset is not buying one.
        const bool assetSubject = code.startsWith(QStringLiteral("1601"))
                                  || (subjectName.contains(QStringLiteral("固定资产")) && !subjectName.contains(QStringLiteral("清理")));
        // Amounts that would round to 0.00 are left out: 0.004 fails, 0.005 passes, and NaN fails
        // as well.
        if (!(amount >= 0.005) || !assetSubject)
            continue;
        // All four texts are searched together, so a word in the task's summary can decide the
        // category of each of its lines that has no earlier match.
        const QString categoryId = guessAssetCategoryId(entry.resume + entry.className + task.summary + task.bizType);
        hints.push_back({categoryId, entry.classId, entry.className, guessAssetName(entry.resume, entry.className, task.summary),
                         entry.resume, FixedAssetCategory::byIdOrOther(categoryId).defaultYears, amount});
    }
    return hints;
}

// Tries the most specific text first: the line's summary, the last part of the subject's name, the
// task's summary. Texts that merely say "固定资产" are passed over: "购入固定资产" on subject
// "固定资产-办公设备-打印机" gives "打印机".
QString guessAssetName(const QString &resume, const QString &subjectName, const QString &summary)
{
    const QString fixedAsset = QStringLiteral("固定资产");
    const QString line = resume.trimmed();
    if (!line.isEmpty() && !line.contains(fixedAsset))
        return line;
    const QString subject = subjectName.trimmed();
    if (subject.contains(QLatin1Char('-'))) {
        const QString last = subject.section(QLatin1Char('-'), -1).trimmed();
        if (!last.isEmpty() && last != fixedAsset)
            return last;
    }
    const QString text = summary.trimmed();
    // The result is not empty even when all three texts are: the general term stands in.
    if (text.isEmpty())
        return fixedAsset;
    // Only the task's summary is cut, to 40 QChars; a line's summary or a subject's name is
    // returned in full length.
    return text.size() > 40 ? text.left(40) : text;
}

QString guessAssetCategoryId(const QString &text)
{
    // The first rule with a matching word wins, so the order settles texts that fit several:
    // "运输设备" is a vehicle, not a machine; "办公电脑" is electronics, not furniture; "办公楼" is a
    // building. A new rule with a broad word belongs after the narrower ones.
    static const std::vector<std::pair<QStringList, QString>> rules = {
        {{"房", "楼", "建筑"}, "building"},
        {{"车", "汽车", "运输"}, "vehicle"},
        {{"电脑", "笔记本", "手机", "平板", "电子", "显示器"}, "electronics"},
        {{"机器", "机械", "生产设备", "设备"}, "machine"},
        {{"桌", "椅", "家具", "办公"}, "furniture"},
    };
    const QString lower = text.toLower();
    for (const auto &[words, category] : rules) {
        for (const QString &word : words) {
            if (lower.contains(word))
                return category;
        }
    }
    return QStringLiteral("other");
}

} // namespace PostingSideRecords
