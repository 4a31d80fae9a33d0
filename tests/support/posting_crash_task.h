#pragma once

#include "models/posting_task.h"

#include <QString>

// The tasks that the posting crash tests import again and again.

// A paid-out flow of the 28th of March.
inline BankFlowTxHint crashTaskFlow(QString group, double amount, QString resume, bool skip, QString kind)
{
    BankFlowTxHint hint;
    hint.group = group;
    hint.tradeDate = QStringLiteral("2024-03-28");
    hint.amount = amount;
    hint.resume = resume;
    hint.skipPosting = skip;
    hint.matchType = kind;
    return hint;
}

// Three vouchers (wages, income tax and a bank payment, each its own group), a flow booked with its
// group, two flows to be written off against the two open items that the credit lines leave.
inline PostingTaskDetail postingCrashTask(const QString &postingId)
{
    const auto entry = [](QString code, QString name, int side, QString amount, QString group) {
        return PostingEntry{code, name, side, amount, QStringLiteral("三月工资"), QStringLiteral("2024-03-28"), group};
    };
    PostingTaskDetail task;
    task.postingId = postingId;
    task.taxId = QStringLiteral("91310000CRASH0001");
    task.status = 2;
    task.summary = QStringLiteral("三月工资");
    task.entries = {entry("5602", "管理费用", 0, "3,000.00", "A"), entry("2211001", "应付职工薪酬-工资", 1, "3,000.00", "A"),
                    entry("6403", "税金及附加", 0, "45", "B"), entry("2221011", "应交税费-应交个人所得税", 1, "45", "B"),
                    entry("2241", "其他应付款", 0, "500", "BF1"), entry("1002001", "银行存款-工行", 1, "500", "BF1")};
    task.bankFlows = {crashTaskFlow("BF1", 500, "还款", false, {}), crashTaskFlow({}, 3000, "代发工资", true, "payroll_net"),
                      crashTaskFlow({}, 45, "缴个税", true, "iit")};
    return task;
}

// The same task cut down to one kind of record it leaves: "lines" (a voucher buying a computer: the
// voucher, its bank subject and a fixed asset), "flows" (a late fee and a stamp duty paid, to be
// written off: flows only, the write-off's vouchers made after the import), "items" (open-item
// hints; its one flow hint has no amount, so no flow is written), "opening" (a balance table: opening
// balances, no voucher) or "all" (the task above).
inline PostingTaskDetail postingCrashTaskOfKind(const QString &kind, const QString &postingId)
{
    PostingTaskDetail task = postingCrashTask(postingId);
    if (kind == QLatin1String("all"))
        return task;
    task.entries.clear();
    task.bankFlows.clear();
    if (kind == QLatin1String("lines")) {
        task.entries = {{"1601", "固定资产-电脑", 0, "5,000.00", "购入笔记本电脑", "2024-03-15", {}},
                        {"1002001", "银行存款-工行", 1, "5,000.00", "购入笔记本电脑", "2024-03-15", {}}};
    } else if (kind == QLatin1String("flows")) {
        task.bankFlows = {crashTaskFlow({}, 30, "税收滞纳金", true, "late_fee"), crashTaskFlow({}, 50, "印花税", true, "stamp")};
    } else if (kind == QLatin1String("opening")) {
        task.docType = QStringLiteral("opening_balance");
        task.entries = {{"1002001", "银行存款-工行", 0, "5,000.00", {}, {}, {}}, {"4001", "实收资本", 1, "5,000.00", {}, {}, {}}};
    } else if (kind == QLatin1String("items")) {
        task.bankFlows = {crashTaskFlow({}, 0, "待付工资", true, "payroll_net")};
        task.openItems = {{"payroll_net", "2211001", "应付职工薪酬-工资", 3000, "2024-03", "三月工资（实发）"},
                          {"iit", "2221011", "应交税费-应交个人所得税", 45, "2024-03", "三月个税"}};
    }
    return task;
}
