#pragma once

#include "models/financial_statements.h"
#include "util/report_granularity.h"

#include <QString>

#include <memory>
#include <vector>

class LiveVoucherLines;
class SqliteDatabase;

// The small-enterprise cash flow statement ("会小企03表") by the direct method: every cash line of a
// voucher is split over the voucher's other lines in proportion to their amounts and classified by
// the counterpart; the three net lines are then aligned to the real change of the cash balance.
// period must already be normalised (statementPeriod).
CashFlowStatementReport buildCashFlowStatement(SqliteDatabase &db, const QString &period,
                                               ReportGranularity granularity, const QString &taxId);

// Several statements from one pass over the vouchers, each exactly what its own build gives.
struct CashFlowAsk {
    QString period; // normalised
    ReportGranularity granularity;
};
std::vector<CashFlowStatementReport> buildCashFlowStatements(SqliteDatabase &db, const std::vector<CashFlowAsk> &asks,
                                                             const QString &taxId);

// The same statements fed line by line, for a pass that other statements share: given the lines
// of the live vouchers through throughPeriod, those of one voucher together (LiveVoucherLines
// byVoucher), each report is exactly what its own build gives.
class CashFlowPass {
public:
    explicit CashFlowPass(const std::vector<CashFlowAsk> &asks);
    ~CashFlowPass();
    CashFlowPass(const CashFlowPass &) = delete;
    CashFlowPass &operator=(const CashFlowPass &) = delete;

    // The last month any of the statements reads.
    const QString &throughPeriod() const;
    void add(const LiveVoucherLines &lines);
    // One per ask, in order, once every line has been added.
    std::vector<CashFlowStatementReport> reports();

private:
    struct Runs;
    std::unique_ptr<Runs> _runs;
};
