#pragma once

#include "models/posting_task.h"

#include <QString>

// The task that the posting crash test imports again and again: three vouchers (wages, income tax
// and a bank payment, each its own group), a flow booked with its group, two flows to be written
// off against the two open items that the credit lines leave.
inline PostingTaskDetail postingCrashTask(const QString &postingId)
{
    const auto entry = [](QString code, QString name, int side, QString amount, QString group) {
        return PostingEntry{code, name, side, amount, QStringLiteral("三月工资"), QStringLiteral("2024-03-28"), group};
    };
    const auto flow = [](QString group, double amount, QString resume, bool skip, QString kind) {
        BankFlowTxHint hint;
        hint.group = group;
        hint.tradeDate = QStringLiteral("2024-03-28");
        hint.amount = amount;
        hint.resume = resume;
        hint.skipPosting = skip;
        hint.matchType = kind;
        return hint;
    };
    PostingTaskDetail task;
    task.postingId = postingId;
    task.taxId = QStringLiteral("91310000CRASH0001");
    task.status = 2;
    task.summary = QStringLiteral("三月工资");
    task.entries = {entry("5602", "管理费用", 0, "3,000.00", "A"), entry("2211001", "应付职工薪酬-工资", 1, "3,000.00", "A"),
                    entry("6403", "税金及附加", 0, "45", "B"), entry("2221011", "应交税费-应交个人所得税", 1, "45", "B"),
                    entry("2241", "其他应付款", 0, "500", "BF1"), entry("1002001", "银行存款-工行", 1, "500", "BF1")};
    task.bankFlows = {flow("BF1", 500, "还款", false, {}), flow({}, 3000, "代发工资", true, "payroll_net"),
                      flow({}, 45, "缴个税", true, "iit")};
    return task;
}
