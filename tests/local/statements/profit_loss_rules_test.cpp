/*
 * Checks the rules that sort accounts and vouchers for profit and loss work: income or expense,
 * the current year profit account, leaf accounts, and carry vouchers. They are tested as plain
 * functions on codes, names and summaries, without a ledger.
 */
#include "local/statements/profit_loss_rules.h"

#include <gtest/gtest.h>

TEST(ProfitLossRules, KindByClassTypeCodeAndName)
{
    struct Case {
        QString code, name;
        int classType;
        PlKind kind;
    };
    // Class type 5 makes even the unknown code 7001 an expense, while type 1 rules out 6602001
    // despite its name. With type 0 the code and name decide. A name holding both 收入 and 成本 is an
    // expense, and surrounding spaces are ignored.
    const std::vector<Case> cases{
        {"", "", 5, PlKind::other},
        {"  ", "  ", 0, PlKind::other},
        {"6602001", "管理费用-办公费", 0, PlKind::expense},
        {"6602001", "管理费用-办公费", 1, PlKind::other},
        {"6051", "其他业务收入", 0, PlKind::income},
        {"5603002", "财务费用-利息收入", 0, PlKind::income}, // income is decided before expense
        {"2221001", "应交税费-应交所得税", 0, PlKind::other},
        {"", "应交所得税", 0, PlKind::other},
        {"7001", "其他", 5, PlKind::expense},
        {"7001", "其他", 0, PlKind::other},
        {"6901", "以前年度损益调整", 0, PlKind::expense},
        {"", "补贴收入", 0, PlKind::income},
        {"", "收入成本", 0, PlKind::expense},
        {"", "所得税", 0, PlKind::expense},
        {"5101", "制造费用", 0, PlKind::other},
        {" 5001 ", " 主营业务收入 ", 0, PlKind::income},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProfitLossRules::plKind(c.code, c.name, c.classType), c.kind)
            << c.code.toStdString() << " " << c.name.toStdString() << " " << c.classType;
}

TEST(ProfitLossRules, CurrentYearProfitSubject)
{
    EXPECT_TRUE(ProfitLossRules::isCurrentYearProfitSubject(" 4103 ", ""));
    EXPECT_TRUE(ProfitLossRules::isCurrentYearProfitSubject("4103001", ""));
    EXPECT_TRUE(ProfitLossRules::isCurrentYearProfitSubject("3103", ""));
    EXPECT_TRUE(ProfitLossRules::isCurrentYearProfitSubject("9999", "本年利润"));
    EXPECT_FALSE(ProfitLossRules::isCurrentYearProfitSubject("4104", "利润分配-未分配利润"));
}

TEST(ProfitLossRules, LeavesAmongTheGivenRowsOnly)
{
    const auto leaves = [](std::initializer_list<QString> codes) {
        std::vector<SubjectBalanceRow> rows;
        for (const QString &code : codes)
            rows.push_back({.classId = code});
        return ProfitLossRules::leafBalanceClassIds(rows);
    };
    // A code is a leaf when no other given code extends it: 1002 gives way to 100201 and 100202,
    // while 2202 has no child here and stays. Duplicates collapse and blank codes are skipped.
    EXPECT_EQ(leaves({"1002", "100201", "100202", "2202"}), (QSet<QString>{"100201", "100202", "2202"}));
    EXPECT_EQ(leaves({"1002", "1002", ""}), QSet<QString>{"1002"});
    EXPECT_EQ(leaves({"1", "12", "123", "13"}), (QSet<QString>{"123", "13"}));
    EXPECT_TRUE(leaves({}).isEmpty());
}

TEST(ProfitLossRules, CarryVouchersByTheirSummary)
{
    EXPECT_TRUE(ProfitLossRules::isPlCarryVoucher("2024年3月月末损益结转"));
    EXPECT_TRUE(ProfitLossRules::isPlCarryVoucher("2024年度利润结转"));
    EXPECT_TRUE(ProfitLossRules::isPlCarryVoucher("月末结转本期收入"));
    EXPECT_TRUE(ProfitLossRules::isPlCarryVoucher("月末结转本期费用"));
    // The words 损益结转 alone do not make a carry voucher; the matching summaries above also name a
    // month end or a year.
    EXPECT_FALSE(ProfitLossRules::isPlCarryVoucher("损益结转"));
    EXPECT_FALSE(ProfitLossRules::isPlCarryVoucher(""));
}
