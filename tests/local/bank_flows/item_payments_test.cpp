#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/trash/voucher_trash.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

#include "bank_flow_fixture.h"
#include "support/earlier_build_payments.h"
#include "support/user_error_of.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace {

// What an open item owes through every path that pays it or takes a payment back: write-offs by
// hand and by the automatic run, a cent beyond, parts binned, restored and purged in either order,
// by this build or by an earlier one that opens the books unchanged and keeps no sum of payments
// (the books closed and opened again between the builds).
class ItemPaymentsTest : public BankFlowTest {
protected:
    enum class Act { writeOff, autoRun, bin, restore, purge, earlierWriteOff, earlierBin, earlierRestore, paidWithoutRow };
    struct Step {
        Act act;
        // writeOff, autoRun, earlierWriteOff: the flow's amount; bin, restore, purge, earlierBin,
        // earlierRestore: the payment, numbered from 1; paidWithoutRow: what a build older than the
        // bookings paid with no row of it
        double amount = 0;
        QString outcome;   // writeOff: the message; autoRun: the vouchers written; bin, restore, purge: "" or the refusal
        QString owes;      // "<remaining> <status>" of the item afterwards
    };

    qint64 itemId = 0;
    double itemAmount = 0;
    std::vector<qint64> payments; // the voucher of each payment of the item, in the order made
    qint64 rowlessCents = 0; // paid without a row (paidWithoutRow)
    int flowDay = 10;

    void startWith(double amount)
    {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items", "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        itemId = addItem({"cit", amount, "2024-02", "2024-03", "2221005", "应交税费-应交所得税"});
        itemAmount = amount;
        payments.clear();
        rowlessCents = 0;
        flowDay = 10;
    }

    qint64 newFlow(double amount)
    {
        return addFlow({QStringLiteral("2024-03-%1").arg(flowDay++), amount, "缴纳企业所得税", "cit"});
    }

    // "<debit code> <amount>" of each voucher written after the one given, oldest first.
    QStringList vouchersAfter(qint64 lastVoucher)
    {
        QStringList texts;
        for (const SqlRow &row : db->query("SELECT e.class_id, e.amount FROM local_voucher_entries e WHERE e.voucher_id > ?"
                                           " AND e.class_side = 0 ORDER BY e.voucher_id",
                                           {lastVoucher}))
            texts << row.text("class_id") + " " + row.text("amount");
        return texts;
    }

    void notePayments()
    {
        for (const SqlRow &row : db->query("SELECT voucher_id FROM local_flow_bookings WHERE item_id = ? ORDER BY id", {itemId})) {
            if (std::find(payments.begin(), payments.end(), row.integer("voucher_id")) == payments.end())
                payments.push_back(row.integer("voucher_id"));
        }
    }

    QString take(const Step &step)
    {
        const qint64 lastVoucher = db->scalar("SELECT COALESCE(MAX(id), 0) FROM local_vouchers").toLongLong();
        QString outcome;
        switch (step.act) {
        case Act::writeOff: {
            const qint64 flowId = newFlow(step.amount);
            try {
                outcome = BankFlows::writeOffBankFlow(*db, flow(flowId), item(itemId)).message;
            } catch (const UserError &error) {
                outcome = error.message();
            }
            break;
        }
        case Act::autoRun: {
            newFlow(step.amount);
            const AutoWriteOffResult result = AutoWriteOff::run(*db, "2024-03", taxId);
            outcome = (vouchersAfter(lastVoucher) + result.errors).join(QStringLiteral("; "));
            break;
        }
        case Act::bin:
            outcome = userErrorOf([&] { VoucherTrash::moveToTrash(*db, "会计", payments.at(size_t(step.amount) - 1)); });
            break;
        case Act::restore:
            outcome = userErrorOf([&] { VoucherTrash::restore(*db, "会计", payments.at(size_t(step.amount) - 1)); });
            break;
        case Act::purge:
            outcome = userErrorOf([&] { VoucherTrash::purge(*db, "会计", payments.at(size_t(step.amount) - 1)); });
            break;
        case Act::earlierWriteOff: {
            const qint64 flowId = newFlow(step.amount);
            outcome = asEarlierBuild([&](SqliteDatabase &file) { return EarlierBuild::writeOff(file, flowId, itemId, step.amount); });
            break;
        }
        case Act::earlierBin:
            outcome = asEarlierBuild([&](SqliteDatabase &file) { return EarlierBuild::bin(file, payments.at(size_t(step.amount) - 1)); });
            break;
        case Act::earlierRestore:
            outcome = asEarlierBuild([&](SqliteDatabase &file) { return EarlierBuild::restore(file, payments.at(size_t(step.amount) - 1)); });
            break;
        case Act::paidWithoutRow:
            payWithoutRow(step.amount);
            break;
        }
        notePayments();
        return outcome;
    }

    // The books closed, written by the earlier build, and opened again by this one.
    QString asEarlierBuild(const std::function<QString(SqliteDatabase &)> &write)
    {
        const QString path = db->path();
        db.reset();
        QString outcome = write(*SqliteDatabase::open(path));
        db = openLedgerDatabase(path);
        return outcome;
    }

    // A build older than the bookings kept a payment in the item's figures alone.
    void payWithoutRow(double amount)
    {
        const OpenItem now = item(itemId);
        const double left = std::max(0.0, now.remaining - amount);
        db->execute("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?",
                    {left, left < 0.005 ? 2 : 1, localTimestampNow(), itemId});
        rowlessCents += std::llround(amount * 100);
    }

    QString owes()
    {
        const OpenItem now = item(itemId);
        return QStringLiteral("%1 %2").arg(now.remaining).arg(now.status);
    }

    // The rule, read from the rows alone (and what was paid without a row): the item owes its amount less what its live write-offs pay
    // (nothing at or below 0.009, never above its amount), and they pay at most a cent beyond it.
    QString breach()
    {
        const qint64 paid = db->scalar("SELECT COALESCE(SUM(CAST(round(b.amount * 100) AS INTEGER)), 0) FROM local_flow_bookings b"
                                       " JOIN local_vouchers v ON v.id = b.voucher_id WHERE b.item_id = ? AND v.voided = 0",
                                       {itemId})
                                    .toLongLong()
                                + rowlessCents;
        const qint64 amount = std::llround(itemAmount * 1e6);
        const qint64 owed = amount - paid * 10000;
        if (owed < -10000)
            return QStringLiteral("live write-offs pay %1 of %2").arg(double(paid) / 100).arg(itemAmount);
        const OpenItem now = item(itemId);
        const qint64 remaining = paid == 0 ? amount : owed <= 9000 ? 0 : std::min(owed, amount);
        const int status = paid == 0 ? 0 : owed <= 9000 ? 2 : 1;
        if (std::llround(now.remaining * 1e6) != remaining || now.status != status)
            return QStringLiteral("owes %1 %2, its rows say %3 %4").arg(now.remaining).arg(now.status).arg(double(remaining) / 1e6).arg(status);
        return {};
    }
};

TEST_F(ItemPaymentsTest, WhatAnItemOwesFollowsItsLiveWriteOffsThroughEveryPath)
{
    using enum Act;
    const QString accepted = "已核销并生成凭证 记-%1";
    struct Case {
        const char *name;
        double amount;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"paid in parts, the last a cent beyond; the first part binned, restored",
         500,
         {{writeOff, 300, accepted.arg(1), "200 1"},
          {writeOff, 200.01, accepted.arg(2), "0 2"},
          {bin, 1, "", "299.99 1"},
          {writeOff, 300.01, "核销金额 300.01 超过待核销余额 299.99", "299.99 1"},
          {restore, 1, "", "0 2"},
          {bin, 1, "", "299.99 1"},
          {writeOff, 299.99, accepted.arg(3), "0 2"},
          {restore, 1, "开放项「企业所得税 2024-02」已由 记-2、记-3 核销，恢复将重复核销", "0 2"}}},
        {"the cent beyond binned, then the rest paid exactly",
         500,
         {{writeOff, 300, accepted.arg(1), "200 1"},
          {writeOff, 200.01, accepted.arg(2), "0 2"},
          {bin, 2, "", "200 1"},
          {writeOff, 200.02, "核销金额 200.02 超过待核销余额 200.00", "200 1"},
          {writeOff, 200, accepted.arg(3), "0 2"},
          {restore, 2, "开放项「企业所得税 2024-02」已由 记-1、记-3 核销，恢复将重复核销", "0 2"},
          {purge, 2, "", "0 2"},
          {bin, 3, "", "200 1"}}},
        {"both parts binned, restored in either order",
         500,
         {{writeOff, 300, accepted.arg(1), "200 1"},
          {writeOff, 200.01, accepted.arg(2), "0 2"},
          {bin, 1, "", "299.99 1"},
          {bin, 2, "", "500 0"},
          {restore, 2, "", "299.99 1"},
          {restore, 1, "", "0 2"},
          {bin, 2, "", "200 1"},
          {bin, 1, "", "500 0"},
          {restore, 1, "", "200 1"},
          {restore, 2, "", "0 2"}}},
        {"a part purged from the bin stays given back",
         500,
         {{writeOff, 300, accepted.arg(1), "200 1"},
          {writeOff, 200.01, accepted.arg(2), "0 2"},
          {bin, 1, "", "299.99 1"},
          {purge, 1, "", "299.99 1"},
          {writeOff, 300, accepted.arg(3), "0 2"},
          {bin, 2, "", "200 1"},
          {restore, 2, "", "0 2"}}},
        {"the automatic run pays a cent beyond, then only what is owed once a part is binned",
         500,
         {{autoRun, 200.01, "2221005 200.01", "299.99 1"},
          {autoRun, 300, "2221005 300.00", "0 2"},
          {bin, 1, "", "200 1"},
          {autoRun, 200.02, "2221005 200.00; 6711 0.02", "0 2"},
          {restore, 1, "开放项「企业所得税 2024-02」已由 记-2、记-3 核销，恢复将重复核销", "0 2"}}},
        {"the automatic run settles an item a cent below its flow in one voucher",
         800,
         {{autoRun, 800.01, "2221005 800.01", "0 2"}, {bin, 1, "", "800 0"}, {restore, 1, "", "0 2"}}},
        {"owing part of a cent, a write-off a cent and a half beyond is refused",
         999.985,
         {{writeOff, 1000, "核销金额 1000.00 超过待核销余额 999.99", "999.985 0"},
          {writeOff, 999.99, accepted.arg(1), "0 2"},
          {bin, 1, "", "999.985 0"},
          {autoRun, 1000, "2221005 999.99; 6711 0.01", "0 2"}}},
        {"owing 999.989, 1000.00 is refused", 999.989, {{writeOff, 1000, "核销金额 1000.00 超过待核销余额 999.99", "999.989 0"}}},
        {"owing half a cent below 1000.00, 1000.00 settles it", 999.995, {{writeOff, 1000, accepted.arg(1), "0 2"}}},
        {"paid in parts of an item owing part of a cent",
         999.985,
         {{writeOff, 500, accepted.arg(1), "499.985 1"},
          {writeOff, 500, "核销金额 500.00 超过待核销余额 499.99", "499.985 1"},
          {writeOff, 499.99, accepted.arg(2), "0 2"}}},
        {"the earlier build bins 500.00 and pays 500.01; this build bins that, restores the 500.00",
         500,
         {{writeOff, 500, accepted.arg(1), "0 2"},
          {earlierBin, 1, "", "500 0"},
          {earlierWriteOff, 500.01, accepted.arg(2), "0 2"},
          {bin, 2, "", "500 0"},
          {restore, 1, "", "0 2"},
          {writeOff, 0.02, "开放项已核销完毕", "0 2"}}},
        {"the earlier build bins 500.01 and pays 500.00; this build bins that, restores the 500.01",
         500,
         {{writeOff, 500.01, accepted.arg(1), "0 2"},
          {earlierBin, 1, "", "500 0"},
          {earlierWriteOff, 500, accepted.arg(2), "0 2"},
          {restore, 1, "开放项「企业所得税 2024-02」已由 记-2 核销，恢复将重复核销", "0 2"},
          {bin, 2, "", "500 0"},
          {restore, 1, "", "0 2"}}},
        {"the earlier build bins and restores what this build paid",
         500,
         {{writeOff, 500, accepted.arg(1), "0 2"},
          {earlierBin, 1, "", "500 0"},
          {writeOff, 500.01, accepted.arg(2), "0 2"},
          {earlierRestore, 1, "开放项「企业所得税 2024-02」已由 记-2 核销，恢复将重复核销", "0 2"},
          {earlierBin, 2, "", "500 0"},
          {earlierRestore, 1, "", "0 2"},
          {bin, 1, "", "500 0"},
          {restore, 2, "", "0 2"}}},
        {"a restore beyond what an older build paid without a row says how much that was",
         500,
         {{writeOff, 300, accepted.arg(1), "200 1"},
          {bin, 1, "", "500 0"},
          {paidWithoutRow, 500, "", "0 2"},
          {restore, 1, "开放项「企业所得税 2024-02」已核销 500.00（无对应凭证），恢复将重复核销", "0 2"}}},
    };
    for (const Case &c : cases) {
        startWith(c.amount);
        int number = 0;
        for (const Step &step : c.steps) {
            ++number;
            EXPECT_EQ(take(step), step.outcome) << c.name << ", step " << number;
            EXPECT_EQ(owes(), step.owes) << c.name << ", step " << number;
            EXPECT_EQ(breach(), QString()) << c.name << ", step " << number;
        }
    }
}

// Items are ordered for a flow with those it pays in full first, a cent beyond included: a salary
// flow of 800.00 pays the item owing 800.01 before an older one owing more.
TEST_F(ItemPaymentsTest, AnItemOwingACentBeyondTheFlowIsOneItPaysInFull)
{
    const qint64 older = addItem({"payroll_net", 900, "2024-02"});
    const qint64 centBeyond = addItem({"payroll_net", 800.01, "2024-02"});
    addFlow({"2024-03-10", 800, "代发工资", "payroll_net"});
    const AutoWriteOffResult result = AutoWriteOff::run(*db, "2024-03", taxId);
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(item(older).remaining, 900);
    EXPECT_EQ(item(centBeyond).remaining, 0.01);
    EXPECT_EQ(item(centBeyond).status, 1);
}

} // namespace
