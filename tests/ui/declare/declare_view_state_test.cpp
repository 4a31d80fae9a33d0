// The labels the declaration screen derives from the company, the period and the server's statuses.

#include "ui/declare/declare_view_state.h"

#include <gtest/gtest.h>

namespace {

// Feeds a company, a period and optional declaration statuses into DeclareViewState::of and
// compares the captions, tones and subtitles that come out, without a window or a server. The
// first test walks a table of cases, with periodStatusOf turning each Known value into a period
// status; the second leaves the period status out and passes an income-tax status or none.
// Known::absent means no status was given at all, which the view labels differently from a status
// saying undeclared.
enum class Known { absent, declared, undeclared };

std::optional<DeclarePeriodStatus> periodStatusOf(Known known)
{
    if (known == Known::absent)
        return std::nullopt;
    DeclarePeriodStatus status = DeclarePeriodStatus::empty(QStringLiteral("2025-05"), QStringLiteral("T"));
    status.taxDeclared = known == Known::declared;
    status.iitDeclared = known == Known::declared;
    status.iitLabel = known == Known::declared ? QStringLiteral("已申报") : QStringLiteral("未申报");
    // The spaces at both ends must not reach the screen: the table test expects statusMessage
    // without them.
    status.message = QStringLiteral("  本属期综合所得尚未申报 ");
    return status;
}

TEST(DeclareViewState, TaxLabelAndToneFollowTaxpayerTypeMonthAndStatus)
{
    struct Case {
        QString taxType;
        QString period;
        Known known;
        QString taxLabel;
        StatusChipTone tone;
        QString iitLabel;
        QString iitAction;
    };
    // For 小规模纳税人 the month decides first: 2025-05 gives a neutral 非征期 whatever the status, while
    // 2025-04 and 2025-10 let the status through. The income-tax columns ignore the month, so the
    // declared row of 2025-05 still expects 已申报 and 更正并重新申报.
    const std::vector<Case> cases = {
        {"一般纳税人", "2025-05", Known::absent, "未查询", StatusChipTone::warning, "未查询", "提交个税申报"},
        {"一般纳税人", "2025-05", Known::declared, "已申报", StatusChipTone::positive, "已申报", "更正并重新申报"},
        {"一般纳税人", "2025-05", Known::undeclared, "未申报", StatusChipTone::warning, "未申报", "提交个税申报"},
        {"小规模纳税人", "2025-05", Known::absent, "非征期", StatusChipTone::neutral, "未查询", "提交个税申报"},
        {"小规模纳税人", "2025-05", Known::declared, "非征期", StatusChipTone::neutral, "已申报", "更正并重新申报"},
        {"小规模纳税人", "2025-05", Known::undeclared, "非征期", StatusChipTone::neutral, "未申报", "提交个税申报"},
        {"小规模纳税人", "2025-04", Known::absent, "未查询", StatusChipTone::warning, "未查询", "提交个税申报"},
        {"小规模纳税人", "2025-04", Known::declared, "已申报", StatusChipTone::positive, "已申报", "更正并重新申报"},
        {"小规模纳税人", "2025-10", Known::undeclared, "未申报", StatusChipTone::warning, "未申报", "提交个税申报"},
    };
    for (const Case &c : cases) {
        // The enum prints as its number (0 absent, 1 declared, 2 undeclared) to tell which row
        // failed.
        SCOPED_TRACE(QString(c.taxType + " " + c.period + " " + QString::number(int(c.known))).toStdString());
        CompanyItem company;
        company.taxType = c.taxType;
        const DeclareViewState view = DeclareViewState::of(company, c.period, false, periodStatusOf(c.known), std::nullopt);
        EXPECT_EQ(view.taxChipLabel(), QString(QStringLiteral("企税·") + c.taxLabel));
        EXPECT_EQ(view.taxChipTone(), c.tone);
        EXPECT_EQ(view.iitLabel, c.iitLabel);
        EXPECT_EQ(view.iitActionLabel, c.iitAction);
        EXPECT_EQ(view.statusMessage, c.known == Known::absent ? QString() : QStringLiteral("本属期综合所得尚未申报"));
        // The expected ending comes from the company itself, so this checks where the hint stands,
        // not its wording.
        EXPECT_EQ(view.taxSubtitle().endsWith(company.enterpriseTaxPeriodHint(c.period)), true);
    }
}

TEST(DeclareViewState, IncomeTaxFallsBackToItsOwnStatusAndTheSubtitlesFollowTheCompany)
{
    CompanyItem company;
    company.companyName = QStringLiteral("杭州某某合伙企业（有限合伙）");
    company.isZero = 1;
    IitDeclarationStatus iit = IitDeclarationStatus::undeclared();
    iit.declared = true;
    iit.label = QStringLiteral("已申报");
    iit.message = QStringLiteral("本属期已申报");
    // With no period status, the income-tax flag, label and message can only come from iit.
    const DeclareViewState view = DeclareViewState::of(company, QStringLiteral("2025-05"), true, std::nullopt, iit);
    EXPECT_TRUE(view.iitDeclared);
    EXPECT_EQ(view.iitLabel, QStringLiteral("已申报"));
    EXPECT_EQ(view.iitActionLabel, QStringLiteral("更正并重新申报"));
    EXPECT_EQ(view.iitSubtitle(), QStringLiteral("本属期已申报\n零申报：合伙企业报送法人及全部股东（收入为 0）。"));
    EXPECT_EQ(view.taxSubtitle(), company.enterpriseTaxPeriodHint(QStringLiteral("2025-05")));

    // The company is reused with isZero still 1; under the new name the zero-filing text covers
    // the 法人 alone, no longer 全部股东.
    company.companyName = QStringLiteral("杭州零申报有限公司");
    const DeclareViewState undeclared = DeclareViewState::of(company, QStringLiteral("2025-04"), false, std::nullopt, std::nullopt);
    EXPECT_EQ(undeclared.iitActionLabel, QStringLiteral("提交个税零申报"));
    EXPECT_EQ(undeclared.iitSubtitle(), QStringLiteral("零申报：有限公司只报送法人（收入为 0）。可「加载零申报人员」带入已存档案。"));
    EXPECT_EQ(undeclared.taxSubtitle(), QString(QStringLiteral("零申报套餐：一键完成企税清册申报。")
                                                + company.enterpriseTaxPeriodHint(QStringLiteral("2025-04"))));
    // taxType is never set in this test, so this is the label of a company left at its default
    // type.
    EXPECT_EQ(DeclareViewState::taxpayerChipLabel(company), QStringLiteral("小规模·季报"));
}

} // namespace
