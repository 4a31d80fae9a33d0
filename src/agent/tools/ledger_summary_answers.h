#pragma once

#include "models/agent_step_local_result.h"

#include <vector>

struct BankFlowItem;
struct DepreciationPreview;
struct IitEmployeeRow;
struct LocalFixedAsset;
struct SubjectBalanceRow;
struct LocalInvoice;
struct LocalVoucher;
struct MonthClosePreview;
struct OpenItem;

// The answers of the ledger summary tools, built from what the books gave: a short sentence about
// "这个月" and the summary map, amounts as two-decimal text in messages and that text read back as
// numbers in summaries.
struct LedgerSummaryAnswers {
    static AgentStepLocalResult overview(const std::vector<LocalVoucher> &vouchers,
                                         const std::vector<LocalInvoice> &invoices,
                                         const std::vector<BankFlowItem> &flows, const std::vector<OpenItem> &openItems);
    static AgentStepLocalResult vouchers(const std::vector<LocalVoucher> &vouchers);
    static AgentStepLocalResult invoices(const std::vector<LocalInvoice> &invoices);
    static AgentStepLocalResult bankFlows(const std::vector<BankFlowItem> &flows);
    static AgentStepLocalResult monthClose(const MonthClosePreview &preview);
    static AgentStepLocalResult openItems(const std::vector<OpenItem> &items);
    static AgentStepLocalResult balanceHints(const std::vector<SubjectBalanceRow> &table);
    // `noAssets` is the message when there is no asset in use.
    static AgentStepLocalResult fixedAssets(const std::vector<LocalFixedAsset> &assets,
                                            const DepreciationPreview &preview, const QString &noAssets);
    // `noPeople` is the message of an empty roster.
    static AgentStepLocalResult employees(const std::vector<IitEmployeeRow> &roster, const QString &period,
                                          const QString &noPeople);

    // "2024-05" → "2024年5月"; any other text trimmed; an empty one "本期".
    static QString periodZh(const QString &period);

    // A voucher as answers list it: {"voucher_no", "resume" (cut to 40 characters and "…"),
    // "audit_status"}.
    static OrderedJsonMap voucherRow(const LocalVoucher &voucher);
    static QString money(double amount);
    static double moneyValue(double amount);
};
