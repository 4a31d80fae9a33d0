/*
 * Gives the bank flow tests one way to set up rows and one way to read results. Tests describe a
 * row with FlowRow or ItemRow, insert it through the adders, let the program work on the ids they
 * return, and read it back by id or as text. All of it goes through the db of TempLedgerTest and
 * one fixed company, so a test that replaces db moves every helper to the other file.
 */
#pragma once

#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"
#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include "support/temp_ledger.h"

#include <QString>
#include <QStringList>

// Bank flows and open items written with plain bound inserts into a real ledger file, and the
// vouchers a write-off made read back as one line of text each.
struct FlowRow {
    // Filled by position. Only date and amount matter to most tests: {"2024-05-31", 10} is an
    // outgoing flow with no summary and no type.
    QString tradeDate;
    double amount = 0;
    QString resume = {};
    QString matchType = {};
    // 2 is money going out, 1 money coming in; only outgoing flows can be written off.
    int direction = 2;
    QString sourcePostingId = {};
    QString counterpart = {};
};

struct ItemRow {
    QString itemType;
    // Also stored as the item's original amount, so a seeded item looks as if nothing had been
    // paid on it yet.
    double remaining = 0;
    QString period;
    QString expectPayPeriod = {};
    QString classId = QStringLiteral("2211001");
    QString className = QStringLiteral("应付职工薪酬-工资");
    // 0 is open, 1 partly paid, 2 settled. It is stored as given and not derived from the
    // remaining amount, so tests can write pairs that disagree.
    int status = 0;
};

class BankFlowTest : public TempLedgerTest {
protected:
    const QString taxId = QStringLiteral("91310000BANKFLOW1");

    // Returns the new row's id. No voucher_id is written, so the flow starts out unlinked; tests
    // that need a link set it afterwards.
    qint64 addFlow(const FlowRow &flow)
    {
        return db->insert(QStringLiteral("local_bank_flows"), {{"tax_id", taxId},
                                                                {"trade_date", flow.tradeDate},
                                                                {"direction", flow.direction},
                                                                {"amount", flow.amount},
                                                                {"counterpart", flow.counterpart},
                                                                {"resume", flow.resume},
                                                                {"match_type", flow.matchType},
                                                                {"source_posting_id", flow.sourcePostingId},
                                                                {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    qint64 addItem(const ItemRow &item)
    {
        // The fixed old timestamps let a test tell an updated_at the program wrote from the seeded
        // one.
        return db->insert(QStringLiteral("local_open_items"), {{"tax_id", taxId},
                                                                {"item_type", item.itemType},
                                                                {"class_id", item.classId},
                                                                {"class_name", item.className},
                                                                {"amount", item.remaining},
                                                                {"remaining", item.remaining},
                                                                {"period", item.period},
                                                                {"expect_pay_period", item.expectPayPeriod},
                                                                {"status", item.status},
                                                                {"created_at", QStringLiteral("2024-01-01T00:00:00.000")},
                                                                {"updated_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    BankFlowItem flow(qint64 id)
    {
        // The row must exist, since the result of queryOne is used unchecked. The returned object
        // is a copy of that moment and has to be read again after a write-off.
        return BankFlowItem::fromRow(db->queryOne("SELECT * FROM local_bank_flows WHERE id = ?", {id})->toMap());
    }

    OpenItem item(qint64 id)
    {
        return OpenItem::fromRow(db->queryOne("SELECT * FROM local_open_items WHERE id = ?", {id})->toMap());
    }

    // "记-N 2024-06-18 summary | 2221016 应交税费-印花税 50.00 / 1002 银行存款 50.00"
    QString voucherText(qint64 voucherId)
    {
        // Reads through the program's own voucher query, so the text shows what a reader of the
        // books gets.
        const std::optional<LocalVoucher> voucher = Vouchers::getVoucherById(*db, voucherId);
        if (!voucher)
            return QStringLiteral("(none)");
        QStringList lines;
        for (const LocalVoucherEntry &line : voucher->entries)
            lines << QStringLiteral("%1 %2 %3").arg(line.classId, line.className, line.amount);
        // The last three values go in with a single arg call, which replaces them in one pass; a
        // summary that itself contains "%4" is therefore left as it is.
        return QStringLiteral("记-%1 %2 %3 | %4")
            .arg(voucher->voucherNo)
            .arg(voucher->date, voucher->resume, lines.join(QStringLiteral(" / ")));
    }

    // Every voucher of the company, oldest first.
    QStringList allVouchers()
    {
        QStringList texts;
        for (const SqlRow &row : db->query("SELECT id FROM local_vouchers WHERE tax_id = ? ORDER BY id", {taxId}))
            texts << voucherText(row.integer("id"));
        return texts;
    }

    qint64 count(const QString &table)
    {
        // A table name cannot be a bound parameter, so it is joined in. Rows of all companies are
        // counted, and vouchers in the bin too.
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};
