#include "local/local_ledger.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "support/async.h"
#include "support/temp_ledger.h"
#include "support/voucher_fixtures.h"

#include <QTemporaryDir>

using namespace Vouchers;

namespace {

const QString kReadsTaxId = QStringLiteral("T1");

class VoucherReadsTest : public TempLedgerTest {
protected:
    qint64 add(const QString &period, const QString &summary, const QString &postingId = {})
    {
        const qint64 id = insertManualVoucher(*db, 0, period + QStringLiteral("-10"), {debitLine("5602", "1"), creditLine("1001", "1")},
                                              period, summary, kReadsTaxId);
        db->execute(QStringLiteral("UPDATE local_vouchers SET posting_id = ? WHERE id = ?"), {postingId, id});
        return id;
    }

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
    for (int i = 1; i <= 31; ++i)
        add(QStringLiteral("2024-03"), i == 2 ? QStringLiteral("支付房租") : QStringLiteral("日常"), i == 5 ? QStringLiteral("task-9#2") : QString());
    add(QStringLiteral("2024-04"), QStringLiteral("日常"));
    add(QStringLiteral("2024-05"), QStringLiteral("100%_ 完成"));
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
    EXPECT_EQ(all.size(), 33);
    EXPECT_EQ(all.first(), QStringLiteral("05/1"));
    EXPECT_EQ(all[2], QStringLiteral("03/31"));
    EXPECT_EQ(listed(QStringLiteral("%")), all);
    EXPECT_EQ(listed(QStringLiteral("  ")), all);
}

TEST_F(VoucherReadsTest, RecordsCarryEveryStateAndNullReadsAsDefaults)
{
    const qint64 trashed = add(QStringLiteral("2024-03"), QStringLiteral("回收"));
    markVoucher(*db, trashed, QStringLiteral("trash"));
    const LocalVoucher inBin = *getVoucherById(*db, trashed);
    EXPECT_TRUE(inBin.voided);
    EXPECT_TRUE(inBin.isInRecycleBin());
    EXPECT_EQ(inBin.entries.size(), 2u);
    EXPECT_EQ(inBin.entries[1].voucherId, trashed);
    EXPECT_FALSE(getVoucherById(*db, 12345).has_value());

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
    EXPECT_THROW(await(ledger.listVouchers(kReadsTaxId)), LedgerStateError);
    EXPECT_THROW(await(ledger.getPeriodClose(kReadsTaxId, QStringLiteral("2024-03"))), LedgerStateError);
    EXPECT_THROW(await(ledger.createManualVoucher("2024-03-01", {}, "", "2024-03", "", kReadsTaxId)), LedgerStateError);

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
    EXPECT_EQ(await(ledger.listAuditLogs(30, QStringLiteral("voucher"), kReadsTaxId)).size(), 2u);
}

} // namespace
