/*
 * Checks what the voucher reads return and how they reach the database. Vouchers written by the
 * tests are read back as a whole list, as pages, as ids and as a count, and all of these have to
 * agree with listedBefore, a plain query used as the reference. One test also records the SQL
 * statements and inspects their query plans, to see that the list index serves them. The last test
 * goes through LocalLedger, where an owner has to be bound before the calls work.
 */
#include "local/local_ledger.h"
#include "local/vouchers/voucher_list_pages.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "support/async.h"
#include "support/statement_trace.h"
#include "support/temp_ledger.h"
#include "support/voucher_fixtures.h"

#include <QTemporaryDir>

using namespace Vouchers;

namespace {

const QString kReadsTaxId = QStringLiteral("T1");

class VoucherReadsTest : public TempLedgerTest {
protected:
    // The posting id is set by a separate UPDATE after the insert, since insertManualVoucher is
    // not given one. Without the argument a null string is bound.
    qint64 add(const QString &period, const QString &summary, const QString &postingId = {})
    {
        const qint64 id = insertManualVoucher(*db, 0, period + QStringLiteral("-10"), {debitLine("5602", "1"), creditLine("1001", "1")},
                                              period, summary, kReadsTaxId);
        db->execute(QStringLiteral("UPDATE local_vouchers SET posting_id = ? WHERE id = ?"), {postingId, id});
        return id;
    }

    // Gives each voucher as the last two characters of its period and its number, so number 5 of
    // 2024-03 becomes "03/5". The list's order is kept, so a comparison checks the order as well
    // as the content.
    QStringList listed(const std::optional<QString> &keyword, const std::optional<QString> &period = std::nullopt,
                       const std::optional<QStringList> &periods = std::nullopt)
    {
        QStringList out;
        for (const LocalVoucher &v : listVouchers(*db, kReadsTaxId, keyword, period, periods))
            out << QStringLiteral("%1/%2").arg(v.period.right(2)).arg(v.voucherNo);
        return out;
    }
};

TEST_F(VoucherReadsTest, FiltersByPeriodsAndKeyword)
{
    // March gets the numbers 1 to 31. Number 2 alone carries the rent summary and number 5 alone a
    // posting id, so a keyword hit can be traced to one voucher.
    for (int i = 1; i <= 31; ++i)
        add(QStringLiteral("2024-03"), i == 2 ? QStringLiteral("支付房租") : QStringLiteral("日常"), i == 5 ? QStringLiteral("task-9#2") : QString());
    add(QStringLiteral("2024-04"), QStringLiteral("日常"));
    add(QStringLiteral("2024-05"), QStringLiteral("100%_ 完成"));
    // This voucher and the recycled one after it take April's numbers 2 and 3 and carry the rent
    // summary. The rent search must still find only 03/2, because neither of them is live.
    const qint64 voided = add(QStringLiteral("2024-04"), QStringLiteral("支付房租"));
    markVoucher(*db, voided, QStringLiteral("voided"));
    markVoucher(*db, add(QStringLiteral("2024-04"), QStringLiteral("支付房租")), QStringLiteral("trash"));
    insertManualVoucher(*db, 0, "2024-03-10", {}, "2024-03", "别家", QStringLiteral("T2"));

    using Periods = std::optional<QStringList>;
    struct Case {
        std::optional<QString> keyword;
        std::optional<QString> period;
        Periods periods;
        QStringList expected; // "MM/number", in the listed order
    };
    // Spaces around a period are ignored, a blank period lets the list of periods decide, and a
    // filled one wins over that list. The keyword is looked for in the summary, the number, the
    // posting id and the date. "记-3" also finds 30 and 31, since it matches the start of the
    // number.
    const std::vector<Case> cases = {
        {std::nullopt, QStringLiteral(" 2024-04 "), std::nullopt, {"04/1"}},
        {std::nullopt, QStringLiteral(" "), QStringList{"2024-05", " 2024-04"}, {"05/1", "04/1"}},
        {std::nullopt, QStringLiteral("2024-05"), QStringList{"2024-04"}, {"05/1"}},
        {QStringLiteral("房租"), std::nullopt, std::nullopt, {"03/2"}},
        {QStringLiteral("记-3"), QStringLiteral("2024-03"), std::nullopt, {"03/31", "03/30", "03/3"}},
        {QStringLiteral("task-9"), std::nullopt, std::nullopt, {"03/5"}},
        {QStringLiteral("2024-05-10"), std::nullopt, std::nullopt, {"05/1"}},
        {QStringLiteral("100%"), std::nullopt, std::nullopt, {"05/1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listed(c.keyword, c.period, c.periods), c.expected) << qPrintable(c.keyword.value_or("-") + c.period.value_or("-"));

    // No period and an empty list give every period; "%" matches every voucher.
    const QStringList all = listed(std::nullopt, QString(), QStringList{});
    // 31 vouchers of March and one each of April and May; the voided one, the recycled one and the
    // one of T2 are left out.
    EXPECT_EQ(all.size(), 33);
    EXPECT_EQ(all.first(), QStringLiteral("05/1"));
    // The latest period comes first, so May and April fill the first two places and March starts
    // with its highest number.
    EXPECT_EQ(all[2], QStringLiteral("03/31"));
    EXPECT_EQ(listed(QStringLiteral("%")), all);
    EXPECT_EQ(listed(QStringLiteral("  ")), all);
}

// The ids of the list as the whole list was read before there were pages: live vouchers, latest
// period, then number, then id first. Every read of the list must give exactly these.
std::vector<qint64> listedBefore(SqliteDatabase &db, const VoucherListFilter &filter)
{
    // The values must stand in the order of the question marks: the company first, then the
    // periods, then whatever keywordCondition adds.
    QVariantList params{filter.taxId};
    QString sql = QStringLiteral("SELECT id FROM local_vouchers WHERE tax_id = ? AND voided = 0");
    if (!filter.periods.isEmpty()) {
        // Writes one question mark per period, so three periods give "?,?,?". An empty list skips
        // this step, because here it means every period.
        sql += QStringLiteral(" AND period IN (%1)").arg(QStringList(filter.periods.size(), QStringLiteral("?")).join(','));
        for (const QString &period : filter.periods)
            params << period.trimmed();
    }
    sql += keywordCondition(filter.keyword, params) + QStringLiteral(" ORDER BY period DESC, voucher_no DESC, id DESC");
    std::vector<qint64> ids;
    for (const SqlRow &row : db.query(sql, params))
        ids.push_back(row.integer(QStringLiteral("id")));
    return ids;
}

std::vector<qint64> idsOf(const std::vector<LocalVoucher> &vouchers)
{
    std::vector<qint64> ids;
    for (const LocalVoucher &voucher : vouchers)
        ids.push_back(voucher.id);
    return ids;
}

// The screen's pages, read one after the other, are the whole list in its order, whatever the page
// size: vouchers of the same period and number under other words, and the same numbers in other
// months, each come once and in their place, also where a page ends among them.
TEST_F(VoucherReadsTest, PagesJoinToTheWholeListAndTheOpeningKeepsSelectionAndChecks)
{
    // ids[0] to ids[4] are March 1 to 5 and ids[5] to ids[8] are April 1 to 4. Each third voucher
    // has the rent summary: March 3, April 1 and April 4.
    std::vector<qint64> ids;
    for (int i = 1; i <= 9; ++i)
        ids.push_back(add(i <= 5 ? QStringLiteral("2024-03") : QStringLiteral("2024-04"), i % 3 ? QStringLiteral("日常") : QStringLiteral("支付房租")));
    // With these two, three vouchers of March have the number 2, so only the id decides their
    // order. A page position made of period and number alone could skip or repeat one of them.
    for (const char *word : {"收", "付"}) {
        const qint64 twin = add(QStringLiteral("2024-03"), QStringLiteral("日常"));
        db->execute(QStringLiteral("UPDATE local_vouchers SET voucher_word = ?, voucher_no = 2 WHERE id = ?"), {QString::fromUtf8(word), twin});
    }
    add(QStringLiteral("2024-05"), QStringLiteral("支付房租"));
    add(QStringLiteral("2024-05"), QStringLiteral("日常"));
    markVoucher(*db, ids[7], QStringLiteral("trash"));
    insertManualVoucher(*db, 0, "2024-03-10", {}, "2024-03", "别家", QStringLiteral("T2"));

    const std::vector<VoucherListFilter> filters = {
        {kReadsTaxId, std::nullopt, {}},
        {kReadsTaxId, std::nullopt, {QStringLiteral("2024-03"), QStringLiteral("2024-04")}},
        {kReadsTaxId, std::nullopt, {QStringLiteral(" 2024-05"), QStringLiteral("2024-03")}}, // April left out
        {kReadsTaxId, QStringLiteral("房租"), {QStringLiteral("2024-04")}},
        {kReadsTaxId, QStringLiteral("房租"), {}},
        {kReadsTaxId, QStringLiteral("无此摘要"), {}},
    };
    // Nine numbered vouchers, two twins and two of May make 13, less the one in the recycle bin.
    // The voucher of T2 is not counted.
    ASSERT_EQ(listedBefore(*db, filters.front()).size(), 12u);
    for (const VoucherListFilter &filter : filters) {
        const std::vector<qint64> expected = listedBefore(*db, filter);
        const std::vector<LocalVoucher> whole = listVouchers(*db, filter.taxId, filter.keyword, std::nullopt, filter.periods);
        EXPECT_EQ(idsOf(whole), expected);
        // The list and the read of a single voucher fetch lines in different calls, so both have
        // to give the same lines for each voucher.
        for (const LocalVoucher &voucher : whole)
            EXPECT_EQ(voucher.entries, listVoucherEntries(*db, voucher.id)) << voucher.id;
        EXPECT_EQ(VoucherListPages::countVouchers(*db, filter), qint64(expected.size()));
        EXPECT_EQ(VoucherListPages::listIds(*db, filter), expected);
        // With one voucher to a page, a page ends after every voucher, also between those sharing
        // a number. With 100 the whole list fits on one page.
        for (const int pageSize : {1, 2, 3, 4, 100}) {
            std::vector<LocalVoucher> joined;
            std::optional<VoucherListPosition> next;
            int pages = 0;
            // The first read has no position and each later one starts from the position the page
            // before returned. The limit of 50 ends the loop if the position stopped advancing;
            // the longest list here has 12 vouchers, so a correct read stays well below it.
            do {
                VoucherListPage page = VoucherListPages::readPage(*db, filter, next, pageSize);
                EXPECT_LE(page.vouchers.size(), std::size_t(pageSize));
                joined.insert(joined.end(), page.vouchers.begin(), page.vouchers.end());
                next = page.next;
            } while (next && ++pages < 50);
            EXPECT_EQ(joined, whole) << pageSize << qPrintable(filter.keyword.value_or("-") + filter.periods.join(','));
        }
    }
    // The opening keeps a listed selection and the listed checks only.
    const VoucherListFilter march{kReadsTaxId, std::nullopt, {QStringLiteral("2024-03")}};
    // March lists 5, 4, 3, three times 2, and 1, so the first page of two ends at 4. The selected
    // ids[2] is number 3 and lies beyond that page, which is why it has to come back in kept. Of
    // the checked ids, ids[6] is in April, ids[7] is in the bin and 999 does not exist.
    const VoucherListOpening opening = VoucherListPages::open(*db, march, 2, ids[2], {ids[1], ids[6], ids[7], 999});
    EXPECT_EQ(opening.count, 7);
    EXPECT_EQ(opening.first.vouchers.size(), 2u);
    ASSERT_TRUE(opening.kept);
    EXPECT_EQ(*opening.kept, *getVoucherById(*db, ids[2]));
    EXPECT_EQ(opening.checkedListed, QSet<qint64>{ids[1]});
    // ids[6] is a live voucher, but of April, so the March list has no selection to keep.
    EXPECT_FALSE(VoucherListPages::open(*db, march, 2, ids[6], {}).kept);
}

// A page reads only its own vouchers: the live vouchers' list index hands them over in the list's
// order from the position on (entered there, not walked from the top of the month), unsorted, and
// their lines are read by the page's ids rather than by running the page's search again. The ids
// of the whole list are read from that index alone; its count reads no voucher at all (the kept
// counts), the count of a search reads the index.
TEST_F(VoucherReadsTest, PagesAndTheirCountReadOnlyTheListIndexInItsOrder)
{
    qint64 marchTop = 0;
    for (const QString month : {"2024-02", "2024-03", "2024-04"}) {
        for (int i = 0; i < 4; ++i) {
            const qint64 id = add(month, QStringLiteral("日常"));
            if (month == "2024-03")
                marchTop = id; // 记-4 of March
        }
    }
    const QStringList spring = {"2024-04", "2024-03", "2024-02"};
    const VoucherListFilter months{kReadsTaxId, std::nullopt, spring};
    const VoucherListFilter everyMonth{kReadsTaxId, std::nullopt, {}};
    const VoucherListFilter search{kReadsTaxId, QStringLiteral("日常"), spring};
    // A position is a period, a number and an id. Reading on from this one gives March 3, 2 and 1
    // and then February from 4 down.
    const VoucherListPosition afterMarchTop{"2024-03", 4, marchTop};

    // The reads below go through the trace's own database object on the same ledger file, so the
    // vouchers written above have to be in place first.
    StatementTrace trace(dir.filePath(QStringLiteral("ledger.db")));
    SqliteDatabase &traced = trace.db();
    struct Case {
        const char *what;
        std::function<std::size_t()> read;
        std::size_t listed;
        int searches; // statements that read local_vouchers
        // True where the read starts after a given position, in which case the first statement
        // must use the number as a bound on the index.
        bool fromPosition;
        // True where the index must hold all that is read, so that the table's rows are not
        // visited.
        bool indexAlone;
    };
    // After March 4, three vouchers of March remain. A page of 2 is filled from them with one
    // statement, while a page of 5 takes all three and needs a second statement for two vouchers
    // of February.
    const std::vector<Case> cases = {
        {"first page", [&] { return VoucherListPages::readPage(traced, months, std::nullopt, 2).vouchers.size(); }, 2, 1, false, false},
        {"page within a month", [&] { return VoucherListPages::readPage(traced, months, afterMarchTop, 2).vouchers.size(); }, 2, 1, true, false},
        {"page into the months before", [&] { return VoucherListPages::readPage(traced, months, afterMarchTop, 5).vouchers.size(); }, 5, 2, true, false},
        {"every month", [&] { return VoucherListPages::readPage(traced, everyMonth, afterMarchTop, 5).vouchers.size(); }, 5, 2, true, false},
        {"search", [&] { return VoucherListPages::readPage(traced, search, afterMarchTop, 5).vouchers.size(); }, 5, 2, true, false},
        {"a month whole", [&] { return listVouchers(traced, kReadsTaxId, std::nullopt, QStringLiteral("2024-03")).size(); }, 4, 1, false, false},
        {"count", [&] { return std::size_t(VoucherListPages::countVouchers(traced, months)); }, 12, 0, false, true},
        {"count of a search", [&] { return std::size_t(VoucherListPages::countVouchers(traced, search)); }, 12, 1, false, false},
        {"ids", [&] { return VoucherListPages::listIds(traced, months).size(); }, 12, 1, false, true},
    };
    for (const Case &c : cases) {
        // Drops what has been recorded so far, including the plan queries of the case before, so
        // that only this read's statements are counted.
        trace.take();
        EXPECT_EQ(c.read(), c.listed) << c.what;
        // Reads of local_voucher_entries do not contain this text, so fetching the lines of a page
        // does not raise the number.
        QStringList searches = trace.take().filter(QStringLiteral("FROM local_vouchers"));
        ASSERT_EQ(searches.size(), c.searches) << c.what << qPrintable(searches.join('\n'));
        for (int i = 0; i < searches.size(); ++i) {
            const QString plan = trace.planOf(searches[i]);
            // SQLite writes COVERING INDEX in the plan when the index alone answers the query. The
            // shorter text also matches other uses of the same index.
            const QString index = c.indexAlone ? "COVERING INDEX idx_vouchers_live_list" : "INDEX idx_vouchers_live_list";
            EXPECT_TRUE(plan.contains(index)) << c.what << ": " << plan.toStdString();
            // SQLite reports a temporary B-tree when it has to sort the rows itself, so its
            // absence shows that the index already delivers the list's order.
            EXPECT_FALSE(plan.contains("TEMP B-TREE")) << c.what << ": " << plan.toStdString();
            // Only the first statement continues inside the month of the position. The one after
            // it reads earlier months from their top and has no number to start below.
            if (c.fromPosition && i == 0) {
                EXPECT_TRUE(plan.contains("voucher_no<")) << c.what << ": " << plan.toStdString();
            }
        }
    }
}

TEST_F(VoucherReadsTest, RecordsCarryEveryStateAndNullReadsAsDefaults)
{
    const qint64 trashed = add(QStringLiteral("2024-03"), QStringLiteral("回收"));
    markVoucher(*db, trashed, QStringLiteral("trash"));
    // Reading by id also finds a recycled voucher, which the list leaves out. The checks show that
    // it counts as voided and still has its lines.
    const LocalVoucher inBin = *getVoucherById(*db, trashed);
    EXPECT_TRUE(inBin.voided);
    EXPECT_TRUE(inBin.isInRecycleBin());
    EXPECT_EQ(inBin.entries.size(), 2u);
    EXPECT_EQ(inBin.entries[1].voucherId, trashed);
    EXPECT_FALSE(getVoucherById(*db, 12345).has_value());

    // Written with plain SQL so that the row can hold NULLs and a voided value of 2, which the
    // tests' usual way of adding vouchers does not produce. It has no lines either, so the entries
    // must come back empty.
    db->exec(QStringLiteral("INSERT INTO local_vouchers (id, tax_id, period, voucher_word, voucher_no, date_record, resume, "
                            "posting_id, audit_status, voided, created_at, attachment_path, attachment_name, deleted_at) "
                            "VALUES (50, 'T1', '2024-06', NULL, 0, '2024-06-01', NULL, NULL, NULL, 2, 'x', NULL, NULL, NULL)"));
    const LocalVoucher odd = *getVoucherById(*db, 50);
    EXPECT_EQ(odd.voucherWord, QStringLiteral("记"));
    EXPECT_EQ(odd.voucherNo, 0);
    EXPECT_EQ(odd.resume, QString());
    EXPECT_EQ(odd.auditStatus, 0);
    EXPECT_FALSE(odd.voided) << "only 1 means voided";
    EXPECT_TRUE(odd.entries.empty());
}

TEST(LocalLedgerVoucherTest, OperationsNeedAnOpenLedger)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // No owner is bound yet, so reads and writes alike have to end in LedgerStateError.
    EXPECT_THROW(await(ledger.listVouchers(kReadsTaxId)), LedgerStateError);
    EXPECT_THROW(await(ledger.getPeriodClose(kReadsTaxId, QStringLiteral("2024-03"))), LedgerStateError);
    EXPECT_THROW(await(ledger.createManualVoucher("2024-03-01", {}, "", "2024-03", "", kReadsTaxId)), LedgerStateError);

    // From here on the same ledger object accepts the calls that failed above.
    await(ledger.bindOwner(5));
    const std::vector<LocalVoucherEntry> lines = {creditLine("1001", "10"), debitLine("5602", "10")};
    const qint64 id = await(ledger.createManualVoucher("2024-03-01", lines, "张三", "2024-03", "报销", kReadsTaxId));
    await(ledger.updateVoucher("2024-03-02", lines, "张三", "报销二", id));
    const auto vouchers = await(ledger.listVouchers(kReadsTaxId, std::nullopt, QStringLiteral("2024-03")));
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_EQ(vouchers[0].resume, QStringLiteral("报销二"));
    EXPECT_EQ(await(ledger.listVoucherEntries(id)).size(), 2u);
    EXPECT_EQ(await(ledger.getVoucherById(id))->date, QStringLiteral("2024-03-02"));
    EXPECT_EQ(await(ledger.insertManualVoucher(0, "2024-03-31", lines, "2024-03", "结转", kReadsTaxId)), id + 1);
    // The create and the update each leave an audit row, while insertManualVoucher writes none.
    // That makes two rows for two vouchers.
    EXPECT_EQ(await(ledger.listAuditLogs(30, QStringLiteral("voucher"), kReadsTaxId)).size(), 2u);
}

} // namespace
