/*
 * Keeps the imported opening balances of companies in local_opening_balances and answers what the
 * books need to know of them. An import sums a posting task's lines per code in memory and then
 * swaps the rows of one month in one transaction; the books later pick, out of the rows of several
 * months, the one that applies to each code. Every entry point trims the tax id before using it,
 * so rows are written and looked up under the same key. Amounts are held as a net on one side,
 * debit or credit.
 */
#include "local/books/opening_balances.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_task_cache.h"
#include "models/posting_task.h"
#include "util/amount.h"
#include "util/local_timestamp.h"
#include "util/period_util.h"

#include <QSet>

#include <algorithm>
#include <cmath>

std::vector<OpeningBalanceRecord> openingBalancesApplicable(SqliteDatabase &db, const QString &firstPeriod,
                                                            const QString &taxId)
{
    const QString company = taxId.trimmed();
    if (company.isEmpty())
        return {};
    try {
        // Newest month first: the loop below keeps the first row it meets for a code, so this
        // order is what makes the latest month win. With rows for January and March and a first
        // month of February, March is filtered out and January is taken.
        const SqlRows rows = db.query(QStringLiteral("SELECT class_id, class_name, debit, credit FROM local_opening_balances"
                                                     " WHERE tax_id = ? AND as_of_period <= ? ORDER BY as_of_period DESC"),
                                      {company, firstPeriod});
        std::vector<OpeningBalanceRecord> records;
        QSet<QString> taken;
        for (const SqlRow &row : rows) {
            const QString code = row.text(QStringLiteral("class_id")).trimmed();
            // Codes are compared after trimming, so two rows that differ only in blanks around the
            // code count as one and the newer is kept.
            if (code.isEmpty() || taken.contains(code))
                continue;
            taken.insert(code);
            // The values follow the order of the struct's fields, where credit stands before
            // debit; swapping them would compile and turn every balance round.
            records.push_back({code, row.text(QStringLiteral("class_name")), row.real(QStringLiteral("credit")),
                               row.real(QStringLiteral("debit"))});
        }
        return records;
    } catch (const std::exception &) {
        return {};
    }
}

int replaceOpeningBalancesFromPosting(SqliteDatabase &db, const QString &asOfPeriod, const PostingTaskDetail &task,
                                      const QString &taxId)
{
    const QString company = taxId.trimmed();
    const QString normalized = PeriodUtil::normalize(asOfPeriod);
    // A month that cannot be normalized is kept as the trimmed text it came in, so only a blank
    // one stops the import.
    const QString period = normalized.isEmpty() ? asOfPeriod.trimmed() : normalized;
    if (company.isEmpty() || period.isEmpty())
        return 0;

    struct CodeSum {
        QString code;
        QString name;
        double debit = 0;
        double credit = 0;
    };
    // A vector rather than a map: the codes stay in the order the task first names them, and the
    // rows are inserted in that order.
    std::vector<CodeSum> sums;
    for (const PostingEntry &entry : task.entries) {
        const QString code = entry.classId.trimmed();
        const double amount = parseAmount(entry.amount);
        // Tested per line, before summing: a code whose lines are all zero never enters the sums
        // and is not counted. Negative amounts pass and reduce their side.
        if (code.isEmpty() || amount == 0 || std::fabs(amount) < 1e-7)
            continue;
        auto sum = std::find_if(sums.begin(), sums.end(), [&](const CodeSum &s) { return s.code == code; });
        if (sum == sums.end()) {
            sums.push_back({code, entry.className});
            // push_back may move the elements, which leaves the iterator from find_if unusable, so
            // it is taken again from the new end.
            sum = sums.end() - 1;
        }
        (entry.classSide == 0 ? sum->debit : sum->credit) += amount;
        // A blank name never wipes out one given by an earlier line of the same code.
        if (!entry.className.trimmed().isEmpty())
            sum->name = entry.className; // the latest name given wins
    }
    // Nothing readable: the month keeps the balances it has rather than losing them to a bad file.
    if (sums.empty())
        return 0;

    const QString postingId = PostingTaskCache::postingIdOf(task);
    const QString now = localTimestampNow();
    inTransaction(db, [&] {
        // The task that brought the balances leaves the posting cache with them: a kill between the
        // two would leave it waiting beside balances already written.
        PostingTaskCache::discardLocalPostingTask(db, postingId);
        // Only this month's rows go; balances imported for other months stay. Codes the new task
        // no longer mentions disappear with them.
        db.execute(QStringLiteral("DELETE FROM local_opening_balances WHERE tax_id = ? AND as_of_period = ?"), {company, period});
        for (const CodeSum &sum : sums) {
            // Both sides fold into one: debit 100 and credit 30 give 70 and a row with debit 70,
            // credit 0; debit 20 and credit 50 give -30 and a row with debit 0, credit 30.
            const double net = sum.debit - sum.credit;
            if (std::fabs(net) <= 1e-7)
                continue;
            db.insert(QStringLiteral("local_opening_balances"),
                      {
                          {QStringLiteral("tax_id"), company},
                          {QStringLiteral("class_id"), sum.code},
                          {QStringLiteral("class_name"), sum.name},
                          {QStringLiteral("debit"), net > 0 ? net : 0.0},
                          {QStringLiteral("credit"), net < 0 ? -net : 0.0},
                          {QStringLiteral("as_of_period"), period},
                          {QStringLiteral("source_posting_id"), postingId},
                          {QStringLiteral("updated_at"), now},
                      },
                      SqlConflict::replace);
        }
    });
    // Counts the codes summed, not the rows written: three codes of which one nets to zero return
    // 3 and leave two rows.
    return int(sums.size());
}

bool canImportOpeningBalance(SqliteDatabase &db, const QString &taxId)
{
    const QString company = taxId.trimmed();
    if (company.isEmpty())
        return false;
    // Only this first read is guarded. A failure of the voucher query below reaches the caller, so
    // an unreadable database never passes as permission to import.
    try {
        if (db.queryOne(QStringLiteral("SELECT 1 FROM local_opening_balances WHERE tax_id = ? LIMIT 1"), {company}))
            return false;
    } catch (const std::exception &) {
        // An unreadable table does not decide; the vouchers do.
    }
    // Voided vouchers are not excepted: one that is voided but not in the recycle bin still blocks
    // the import.
    return !db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE tax_id = ?"
                                       " AND (deleted_at IS NULL OR deleted_at = '') LIMIT 1"),
                        {company});
}

std::vector<QVariantMap> listOpeningBalanceSummaries(SqliteDatabase &db, const std::optional<QString> &asOfPeriod,
                                                     const std::optional<QString> &classId, const QString &keyword,
                                                     int limit, const QString &taxId)
{
    // The placeholders are positional, so each condition must append its values in the same order
    // as its text is added.
    QString sql = QStringLiteral("SELECT * FROM local_opening_balances WHERE tax_id = ?");
    QVariantList params{taxId.trimmed()};
    const QString period = asOfPeriod.value_or(QString()).trimmed();
    if (!period.isEmpty()) {
        sql += QStringLiteral(" AND as_of_period = ?");
        params << period;
    }
    const QString code = classId.value_or(QString()).trimmed();
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND class_id = ?");
        params << code;
    }
    const QString word = keyword.trimmed();
    if (!word.isEmpty()) {
        // instr looks for the word literally and minds case; % and _ have no special meaning as
        // they would with LIKE.
        sql += QStringLiteral(" AND (instr(class_id, ?) > 0 OR instr(class_name, ?) > 0)");
        params << word << word;
    }
    sql += QStringLiteral(" ORDER BY class_id ASC LIMIT ?");
    // SQLite takes a negative LIMIT as no limit, so the lower bound matters as much as the upper:
    // -1 becomes 1 and 200 becomes 50.
    params << std::clamp(limit, 1, 50);
    std::vector<QVariantMap> rows;
    for (const SqlRow &row : db.query(sql, params)) {
        // Copied field by field because the query selects all columns; the tax id and the source
        // posting id stay out of the result.
        rows.push_back({
            {QStringLiteral("class_id"), row.text(QStringLiteral("class_id"))},
            {QStringLiteral("class_name"), row.text(QStringLiteral("class_name"))},
            {QStringLiteral("debit"), row.real(QStringLiteral("debit"))},
            {QStringLiteral("credit"), row.real(QStringLiteral("credit"))},
            {QStringLiteral("as_of_period"), row.text(QStringLiteral("as_of_period"))},
            {QStringLiteral("updated_at"), row.text(QStringLiteral("updated_at"))},
        });
    }
    return rows;
}
