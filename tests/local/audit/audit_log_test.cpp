/*
 * Checks how audit entries are written, filtered, ordered and labelled. Most tests work directly
 * on the fixture's database, adding rows with addAuditLog or plain SQL and reading them with
 * listAuditLogs. Stored values are kept exactly as given, while filters are trimmed and ignored
 * when blank. An entry joins the caller's transaction, so it disappears when the change it
 * describes is rolled back. The last test goes through LocalLedger, which needs a bound owner
 * before either call works.
 */
#include "local/audit/audit_log.h"
#include "local/db/sql_transaction.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

namespace {

class AuditLogTest : public TempLedgerTest {
protected:
    // Fills in a fixed operator and summary, so tests state only what they filter by. The
    // initializer is positional, and its order (id, type, tax id) differs from the parameters, so
    // a reordered struct would silently mix up the strings.
    void add(const QString &taxId, const QString &type, const QString &id, const QString &action = AuditAction::voucherCreate)
    {
        addAuditLog(*db, {action, QStringLiteral("张三"), QStringLiteral("新增 记-1（2024-03）"), id, type, taxId});
    }

    // Keeps the listed order, so comparing the result checks the filter and the sorting at once.
    QStringList targetIds(const std::vector<AuditLogItem> &items)
    {
        QStringList ids;
        for (const AuditLogItem &item : items)
            ids << item.targetId;
        return ids;
    }
};

TEST_F(AuditLogTest, StoresValuesUntrimmedAndReadsThemBack)
{
    addAuditLog(*db, {AuditAction::voucherUpdate, QStringLiteral(" 李四 "), QStringLiteral("修改 记-2（2024-03）"),
                      QStringLiteral("7"), AuditTarget::voucher, QStringLiteral(" T1 "), QStringLiteral("{\"a\":1}")});
    // Reads the table directly, because the listing returns neither the tax id nor the detail
    // text.
    const SqlRow row = *db->queryOne(QStringLiteral("SELECT * FROM local_audit_logs"));
    EXPECT_EQ(row.text(QStringLiteral("tax_id")), QStringLiteral(" T1 "));
    EXPECT_EQ(row.text(QStringLiteral("operator_name")), QStringLiteral(" 李四 "));
    EXPECT_EQ(row.text(QStringLiteral("detail_json")), QStringLiteral("{\"a\":1}"));
    EXPECT_FALSE(row.text(QStringLiteral("created_at")).isEmpty());

    // The filter T1 is compared with the stored " T1 " as it stands, so nothing is found.
    const auto items = listAuditLogs(*db, 30, AuditTarget::voucher, QStringLiteral("T1"));
    ASSERT_EQ(items.size(), 0u) << "a stored tax id with blanks matches only itself";
    const auto all = listAuditLogs(*db, 30, std::nullopt, {});
    ASSERT_EQ(all.size(), 1u);
    // The creation time cannot be known beforehand, so it is copied from the result, and the
    // comparison covers the other fields.
    EXPECT_EQ(all[0], (AuditLogItem{AuditAction::voucherUpdate, AuditTarget::voucher, QStringLiteral("7"),
                                    QStringLiteral("修改 记-2（2024-03）"), QStringLiteral(" 李四 "), all[0].createdAt}));
}

// Target ids follow insertion order except for 11, which is added last and therefore leads the
// lists it appears in. It also shares its first digit with 1, which exposes a prefix match.
TEST_F(AuditLogTest, FiltersApplyOnlyWhenNotBlank)
{
    add(QStringLiteral("T1"), AuditTarget::voucher, QStringLiteral("1"));
    add(QStringLiteral("T1"), AuditTarget::bankReceipt, QStringLiteral("2"), AuditAction::bankReceiptArchive);
    add(QStringLiteral("T2"), AuditTarget::voucher, QStringLiteral("3"));
    add(QStringLiteral("T1"), AuditTarget::voucher, QStringLiteral("11"));

    struct Case {
        std::optional<QString> type;
        QString taxId;
        QString targetId;
        QStringList expected;
    };
    // The first two cases expect the same rows: blank text for type, tax id and target counts as
    // no filter, just like a missing type. A filter without matches gives an empty list.
    const std::vector<Case> cases = {
        {std::nullopt, {}, {}, {"11", "3", "2", "1"}},
        {QStringLiteral("  "), QStringLiteral(" "), QStringLiteral(""), {"11", "3", "2", "1"}},
        {std::nullopt, QStringLiteral(" T1 "), {}, {"11", "2", "1"}},
        {AuditTarget::voucher, QStringLiteral("T1"), {}, {"11", "1"}},
        {AuditTarget::voucher, {}, {}, {"11", "3", "1"}},
        {AuditTarget::voucher, QStringLiteral("T1"), QStringLiteral(" 1 "), {"1"}}, // exact, not a prefix of 11
        {AuditTarget::fixedAsset, QStringLiteral("T1"), {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(targetIds(listAuditLogs(*db, 30, c.type, c.taxId, c.targetId)), c.expected)
            << qPrintable(c.type.value_or("none") + "|" + c.taxId + "|" + c.targetId);
}

TEST_F(AuditLogTest, NewestFirstWithTiesBrokenByIdAndLimited)
{
    // Plain SQL is used to set the creation time. Rows 1 to 20 share the later time and rows 21 to
    // 35 the earlier one, so equal times occur in both groups.
    for (int i = 1; i <= 35; ++i)
        db->execute(QStringLiteral("INSERT INTO local_audit_logs (tax_id, action, target_type, target_id, created_at) "
                                   "VALUES ('T1', 'voucher_create', 'voucher', ?, ?)"),
                    {QString::number(i), i <= 20 ? QStringLiteral("2024-03-05T10:00:00.000")
                                                 : QStringLiteral("2024-03-05T09:00:00.000")});
    const auto items = listAuditLogs(*db, 30, AuditTarget::voucher, QStringLiteral("T1"));
    ASSERT_EQ(items.size(), 30u);
    // Within one time the higher id comes first: 20 down to 1 fill positions 0 to 19, then 35 down
    // to 26 fill the ten places left of 30.
    EXPECT_EQ(items.front().targetId, QStringLiteral("20"));
    EXPECT_EQ(items[19].targetId, QStringLiteral("1"));
    EXPECT_EQ(items[20].targetId, QStringLiteral("35"));
    EXPECT_EQ(items.back().targetId, QStringLiteral("26"));
    EXPECT_EQ(items.front().operatorName, QString()) << "NULL reads as empty text";
    EXPECT_TRUE(listAuditLogs(*db, 0, std::nullopt, {}).empty());
    // SQLite takes a negative LIMIT as no limit, so -1 handed on unchanged would return all 35
    // rows instead of none.
    EXPECT_TRUE(listAuditLogs(*db, -1, std::nullopt, {}).empty());
}

TEST_F(AuditLogTest, RowRollsBackWithTheCallersChange)
{
    // The entry is written before the exception, so an empty list afterwards proves that it was
    // undone and not merely never added.
    EXPECT_THROW(inTransaction(*db, [&] {
        add(QStringLiteral("T1"), AuditTarget::voucher, QStringLiteral("1"));
        throw std::runtime_error("change failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(listAuditLogs(*db, 30, std::nullopt, {}).empty());

    // The same entry without the exception is kept, which shows that the empty list above came
    // from the rollback.
    inTransaction(*db, [&] { add(QStringLiteral("T1"), AuditTarget::voucher, QStringLiteral("1")); });
    EXPECT_EQ(listAuditLogs(*db, 30, std::nullopt, {}).size(), 1u);
}

// An action without a label of its own is returned unchanged, as bank_receipt_archive shows, and
// empty text stays empty.
TEST(AuditLogItemTest, ActionLabels)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"voucher_create", "新增凭证"},   {"voucher_update", "修改凭证"},   {"voucher_audit", "审核凭证"},
        {"voucher_unaudit", "反审核凭证"}, {"voucher_trash", "移入回收站"}, {"voucher_restore", "恢复凭证"},
        {"voucher_purge", "彻底删除"},     {"bank_receipt_archive", "bank_receipt_archive"}, {"", ""},
    };
    for (const auto &[action, label] : cases)
        EXPECT_EQ(AuditLogItem{.action = action}.actionLabel(), label) << qPrintable(action);
}

// Joins the verb, the voucher word with its number, and the period in full-width brackets.
TEST(AuditLogItemTest, VoucherSummary)
{
    EXPECT_EQ(voucherAuditSummary(QStringLiteral("审核"), QStringLiteral("记"), 12, QStringLiteral("2024-03")),
              QStringLiteral("审核 记-12（2024-03）"));
}

TEST(LocalLedgerAuditTest, WrappersRefuseWhileClosedAndWorkWhenBound)
{
    QTemporaryDir dir;
    // Constructing the ledger does not open the books, so calls made before bindOwner must be
    // refused.
    LocalLedger ledger(dir.path());
    try {
        await(ledger.listAuditLogs(30, std::nullopt, {}));
        // Reached only if the call wrongly succeeds. FAIL also leaves the test at once.
        FAIL() << "expected the closed-ledger error";
    } catch (const LedgerStateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("LocalLedger 未初始化"));
    }
    EXPECT_THROW(await(ledger.addAuditLog("a", "", "", "1", "voucher", "T1")), LedgerStateError);

    // The same object becomes usable once an owner is bound, although earlier calls on it failed.
    await(ledger.bindOwner(7));
    await(ledger.addAuditLog(AuditAction::voucherTrash, QStringLiteral("王五"), QStringLiteral("移入回收站 记-1（2024-03）"),
                             QStringLiteral("1"), AuditTarget::voucher, QStringLiteral("T1")));
    // Uses all the filters together and reads back through the ledger the entry that was just
    // written.
    const auto items = await(ledger.listAuditLogs(30, AuditTarget::voucher, QStringLiteral("T1"), QStringLiteral("1")));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].actionLabel(), QStringLiteral("移入回收站"));
}

} // namespace
