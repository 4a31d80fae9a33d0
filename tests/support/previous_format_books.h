#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

#include <memory>
#include <vector>

// Books written as the build before the record of flow bookings left them (file format step 20): no
// local_flow_bookings, no import ids, a flow's link the only trace of what booked it and the audit row
// the only record of a write-off. Each step does what that build did, in its tables:
// - an import writes one voucher for each group of the task ("<task>#<group>", all with one
//   timestamp) and a flow for each statement line, linked to its group's voucher; imported again, a
//   line's stored flow stands for it and its link moves to the new voucher when the linked one is
//   not live;
// - the recycle bin and its restore change nothing but the voucher (a restore is refused while a
//   live voucher of another import of the task is there);
// - a purge gives each item the voucher paid back and moves a flow linked to it to another voucher
//   of the flow's write-offs still there, or leaves it waiting;
// - a write-off by hand links its flow whatever it paid of it; the automatic one links only the
//   last voucher of its run (the rest, when items did not cover it, booked to non-operating
//   expense); deleting a flow deletes its row alone.
// Every voucher credits the bank with the statement line's summary at the end of its line's text,
// as the real ones do, so that statementLineBreach can tell what books each line from the vouchers
// (the summaries of one company's lines must not end one another).
// Close the books (or let them go) before openLedgerDatabase upgrades the file.
class PreviousFormatBooks {
public:
    // A statement line of a task: booked by its group's voucher, or waiting when it has no group. An
    // outflow; what else it holds is what the posting import writes for a hint of the same fields.
    struct Line {
        QString resume;
        double amount = 0;
        QString group;
        QString matchType;
        QString tradeDate = QStringLiteral("2024-03-10");
    };

    // New books at path, or a copy of empty ones made before.
    explicit PreviousFormatBooks(const QString &path, QString taxId = QStringLiteral("91310000PREVIOUS1"));

    SqliteDatabase &db() { return *_db; }
    const QString &taxId() const { return _taxId; }
    void close() { _db.reset(); }

    // An open item ("vat", "cit", …) on its own subject, owed from February unless said; with the
    // task's posting id when the task's import accrued it (an import again then adds none; this
    // build's import accrues in the book month, due the month after: "2024-03", "2024-04").
    qint64 addItem(const QString &type, const QString &classId, double amount, const QString &sourcePostingId = {},
                   const QString &period = QStringLiteral("2024-02"), const QString &expectPayPeriod = QStringLiteral("2024-03"));

    // The new vouchers, those of the lines' groups in their order, then one for each group without a
    // statement line (an accrual); none when a live voucher of the task was there already.
    std::vector<qint64> importTask(const QString &postingId, const std::vector<Line> &lines,
                                   const std::vector<QString> &groupsWithoutLines = {});
    void bin(qint64 voucherId);
    bool restore(qint64 voucherId); // false: refused
    void purge(qint64 voucherId);
    qint64 writeOff(qint64 flowId, qint64 itemId, double amount, bool linkFlow = true);
    qint64 bookRest(qint64 flowId, double amount);
    void deleteFlow(qint64 flowId);

    qint64 flowOf(const QString &resume);

private:
    QString nextTimestamp();
    struct VoucherLine {
        QString classId;
        double amount = 0;
        QString text;
    };
    qint64 writeVoucher(const QString &resume, const QString &postingId, const QString &createdAt,
                        const std::vector<VoucherLine> &debits, const std::vector<VoucherLine> &credits);
    void link(qint64 flowId, const QVariant &voucherId);

    std::unique_ptr<SqliteDatabase> _db;
    QString _taxId;
    int _clock = 0;
};

// Brings books of the previous format, closed, to step 21 as the first build of that step did on their
// first open: the step's table and column, one booking for each write-off of a flow still there and one
// for each linked voucher that is no such write-off (for what the write-offs left of its flow), all
// counted whether or not their voucher is in the bin, the links left as they were, and a task's
// vouchers of one timestamp one import.
void upgradeAsTheFirstBuildOfStep21Did(const QString &path);

// Books that first build brought to step 21, opened as that build kept them between its own steps:
// no step runs. Its bin, restore, purge and write-off by hand kept the bookings as this build's do
// (each row counted while its voucher is live, the link on the latest live booker of a whole line), so
// a test takes this build's own operations on this handle for them, then closes it before this build
// opens the file. (They keep what each item is paid in a table of the handle's own, gone with it.)
std::unique_ptr<SqliteDatabase> openAsTheFirstBuildOfStep21(const QString &path);

// The first breach of the rule a statement line keeps in the books' own terms, read from the voucher
// lines of live vouchers (a bank credit whose text ends with the line's summary books that line), or
// "": each flow booked for at most its amount, linked to one of its live bookers exactly when they
// book all of it, listed as waiting for what they leave; each open item owing its amount less what
// live write-offs ("核销…") debited to its subject. For books at the current file format.
QString statementLineBreach(SqliteDatabase &db, const QString &taxId);
