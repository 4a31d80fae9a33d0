/*
 * Sets up one company, T1, with helpers that put its books into a chosen state and read them back.
 * Audited vouchers and closed months are forced by writing to the tables, so a test can start from
 * them without running an audit or a close.
 */
#pragma once

#include "local/assets/fixed_asset_register.h"
#include "local/db/sql_error.h"
#include "local/db/sqlite_database.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include "util/user_error.h"

#include <functional>

// Small books for the close tests: vouchers through LedgerFixture, assets through the register,
// and the readings the tests compare.
class CloseBooksTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db, QStringLiteral("T1"));
    }

    // Vouchers come from the fixture unaudited, so the status is set afterwards by hand; the
    // returned id lets a test look at the voucher again.
    qint64 audited(const QString &period, const QString &resume, const std::vector<FixtureLine> &lines)
    {
        const qint64 id = books->voucher(period, resume, lines);
        db->execute("UPDATE local_vouchers SET audit_status = 1 WHERE id = ?", {id});
        return id;
    }

    // 1200 over one year without residual value: 100 a month from the month after start.
    qint64 machine(const QString &start = QStringLiteral("2024-01-05"))
    {
        return FixedAssets::upsert(*db, {.taxId = "T1",
                                         .categoryId = "machine",
                                         .name = "机床",
                                         .originalValue = 1200,
                                         .usefulYears = 1,
                                         .startUseDate = start,
                                         .residualRate = 0});
    }

    // Marks a month closed without running the close. By default no carry voucher is recorded, as
    // an empty QVariant is stored as NULL. Replace lets a test record the same month again.
    void recordClosed(const QString &period, QVariant carry = {})
    {
        db->insert("local_periods", {{"tax_id", "T1"}, {"period", period}, {"closed", 1}, {"carry_voucher_id", carry},
                                     {"closed_at", "2025-01-02T09:00:00.000"}},
                   SqlConflict::replace);
    }

    qint64 count(const QString &sql, const QVariantList &params = {}) { return db->scalar(sql, params).toLongLong(); }
    // Counts across all tax ids and looks at the voided flag alone.
    qint64 liveVouchers() { return count("SELECT COUNT(*) FROM local_vouchers WHERE voided = 0"); }

    // Each line as "side code name amount summary", in line order.
    QStringList lines(qint64 voucherId)
    {
        QStringList result;
        for (const SqlRow &row : db->query("SELECT * FROM local_voucher_entries WHERE voucher_id = ? ORDER BY line_no",
                                           {voucherId}))
            result << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(row.text("class_side"), row.text("class_id"), row.text("class_name"), row.text("amount"),
                               row.text("resume"));
        return result;
    }

    // Returns empty text when the call succeeds. Other exceptions are not caught here, so an SQL
    // error is not mistaken for a refusal.
    QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const UserError &error) {
            return error.message();
        }
        return {};
    }

    std::unique_ptr<LedgerFixture> books;
};
