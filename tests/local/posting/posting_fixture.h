/*
 * Builds posting tasks in memory and turns the ledger tables into short strings, so that a test
 * can compare whole books with one expected value. The free functions fill in entries, flow hints
 * and finished tasks; PostingTest reads the results back through the db it inherits.
 */
#pragma once

#include "models/posting_task.h"

#include "support/temp_ledger.h"

#include <QString>
#include <QStringList>

// Posting tasks as the server would send them, and the books an import leaves, read back as text.
inline PostingEntry line(QString code, QString name, int side, QString amount, QString resume = {}, QString date = {},
                         QString group = {})
{
    return {code, name, side, amount, resume, date, group};
}

inline BankFlowTxHint flowHint(QString tradeDate, double amount, QString resume, bool skipPosting = true,
                               QString matchType = {}, QString group = {})
{
    BankFlowTxHint hint;
    hint.group = group;
    hint.tradeDate = tradeDate;
    // Fixed for each hint built here; a test that needs another direction must set it on the
    // returned hint.
    hint.direction = 2;
    hint.amount = amount;
    hint.resume = resume;
    hint.matchType = matchType;
    hint.skipPosting = skipPosting;
    return hint;
}

inline PostingTaskDetail doneTask(QString postingId, QString taxId, std::vector<PostingEntry> entries,
                                  std::vector<BankFlowTxHint> flows = {})
{
    PostingTaskDetail task;
    task.id = 0;
    task.postingId = postingId;
    task.taxId = taxId;
    task.status = 2;
    task.entries = std::move(entries);
    task.bankFlows = std::move(flows);
    return task;
}

class PostingTest : public TempLedgerTest {
protected:
    const QString taxId = QStringLiteral("91310000POSTING01");

    qint64 count(const QString &table, const QString &where = {})
    {
        // Both arguments are pasted into the SQL as text, so pass only literals written in the
        // test. An empty condition drops the WHERE and counts the whole table.
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where))
            .toLongLong();
    }

    // "vouchers/lines/flows/items/assets" of the whole file.
    QString counts()
    {
        // One voucher with two lines and nothing else gives "1/2/0/0/0".
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(count("local_vouchers"))
            .arg(count("local_voucher_entries"))
            .arg(count("local_bank_flows"))
            .arg(count("local_open_items"))
            .arg(count("local_fixed_assets"));
    }

    // "记-N date posting_id summary | code side amount resume; …" of every voucher, oldest first.
    QStringList vouchers()
    {
        QStringList texts;
        // No filter on deleted_at, so a voucher whose row is still in the table is listed even
        // when marked as deleted.
        for (const SqlRow &voucher : db->query("SELECT * FROM local_vouchers ORDER BY id")) {
            QStringList lines;
            for (const SqlRow &row : db->query("SELECT * FROM local_voucher_entries WHERE voucher_id = ? ORDER BY line_no",
                                               {voucher.integer("id")}))
                lines << QStringLiteral("%1 %2 %3 %4").arg(row.text("class_id"), row.text("class_side"), row.text("amount"),
                                                             row.text("resume"));
            // All five texts go into one arg() call, which replaces the markers in a single pass;
            // with chained calls, a summary containing "%1" would itself be filled in.
            texts << QStringLiteral("记-%1 %2 %3 %4 | %5")
                         .arg(voucher.text("voucher_no"), voucher.text("date_record"), voucher.text("posting_id"),
                              voucher.text("resume"), lines.join("; "));
        }
        return texts;
    }
};
