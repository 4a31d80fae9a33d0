#pragma once

#include "models/posting_task.h"

#include <QHash>
#include <QString>

#include <vector>

class SqliteDatabase;

// What an imported posting leaves besides its vouchers: bank flows, open items (written inside the
// import's transaction) and the company's bank subjects (after it).
namespace PostingSideRecords {

// Where the flows of one import are written.
struct FlowContext {
    QString taxId;
    QString postingId;
    QString bookPeriod;
    QString taskDate;    // for a hint without a trade date
    QString taskSummary; // for a hint without a summary or kind of transaction
    QString createdAt;   // the import's timestamp
    QHash<QString, qint64> voucherOfGroup;
};
// One row per hint with an amount, dated inside the book period, booked by its group's voucher unless
// it is to be written off. A line that an earlier import of the task left is not written again: the
// stored flow stands for it, booked by its group's new voucher when no live voucher books it. A line
// whose flow was deleted while vouchers booked it is written again under that flow's id, booked by
// them as before. Returns the number left waiting for a write-off.
int writeBankFlows(SqliteDatabase &db, const std::vector<BankFlowTxHint> &hints, const FlowContext &context);

// A line of the task, stored by an earlier import, that live vouchers book already (a write-off made
// while the task's own vouchers were gone): its group's voucher would book it a second time.
struct LineBookedElsewhere {
    QString group;   // the group left out, "" for a line to be written off
    QString line;    // "<summary> <amount>"
    QString bookers; // "记-N、…"
    bool deletedFlow = false; // its flow was deleted meanwhile and comes back
};
// The lines the flows' hints would book with their groups that live vouchers book already, and the
// lines of deleted flows live vouchers book, matched to the stored flows as writeBankFlows matches
// them. Reads only.
std::vector<LineBookedElsewhere> linesBookedElsewhere(SqliteDatabase &db, const std::vector<BankFlowTxHint> &hints,
                                                      const FlowContext &context);

// The posting's open items, from its hints or derived from its credit lines, once per posting: none
// when any item of the posting exists. Joins the caller's transaction; returns the items written. An
// item larger than the books count throws a UserError saying so: the caller's transaction, the
// whole import, is rolled back.
int upsertOpenItemsFromPosting(SqliteDatabase &db, const PostingTaskDetail &task, const QString &postingId,
                               const QString &taxId, const QString &period, qint64 voucherId);
// The amounts the credit lines leave owing, one hint per payable kind.
std::vector<PostingOpenItemHint> deriveOpenItemHintsFromEntries(const PostingTaskDetail &task, const QString &period);

// Adds the level-2 bank accounts (1002…) that the lines use to the company's chart; a code already
// there keeps its names.
void ensureCompanyBankSubjectsFromEntries(SqliteDatabase &db, const QString &taxId,
                                          const std::vector<PostingEntry> &entries);

// A fixed asset the posting buys: from its hints, else from its debit lines on fixed-asset subjects.
struct FixedAssetHint {
    QString categoryId;
    QString classId;
    QString className;
    QString name;
    QString resume;
    qint64 usefulYears = 0;
    double value = 0;

    bool operator==(const FixedAssetHint &) const = default;
};
std::vector<FixedAssetHint> fixedAssetHintsFromDetail(const PostingTaskDetail &task);
QString guessAssetName(const QString &resume, const QString &subjectName, const QString &summary);
QString guessAssetCategoryId(const QString &text);

} // namespace PostingSideRecords
