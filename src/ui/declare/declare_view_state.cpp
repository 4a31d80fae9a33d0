/*
 * Turns a company, a period and up to two server statuses into the texts and flags the declaration
 * screen shows. The static of() fills the struct in one go, and the chip tone and subtitles are
 * then worked out from those fields alone. Where both statuses could answer, the period status
 * wins over the income-tax status; with neither, the income-tax label reads "未查询".
 */
#include "ui/declare/declare_view_state.h"

#include "util/error_wording.h"

bool DeclareViewState::iitDeclaredOf(const std::optional<DeclarePeriodStatus> &periodStatus,
                                     const std::optional<IitDeclarationStatus> &iitStatus)
{
    // A period status that says "not declared" is final: the result is false even if the
    // income-tax status says declared.
    return periodStatus ? periodStatus->iitDeclared : (iitStatus && iitStatus->declared);
}

DeclareViewState DeclareViewState::of(const CompanyItem &company, const QString &period, bool offline,
                                      const std::optional<DeclarePeriodStatus> &periodStatus,
                                      const std::optional<IitDeclarationStatus> &iitStatus)
{
    DeclareViewState view;
    view.offline = offline;
    view.zero = company.isZero == 1;
    view.filingMonth = company.canDeclareEnterpriseTaxInPeriod(period);
    view.periodHint = company.enterpriseTaxPeriodHint(period);
    view.taxDeclared = periodStatus && periodStatus->taxDeclared;
    // The filing month is tested first, so outside it the label is "非征期" even when the period
    // status reports the tax as declared. taxChipTone() tests in the same order, which keeps
    // colour and text in agreement.
    if (!view.filingMonth)
        view.taxLabel = QStringLiteral("非征期");
    else if (!periodStatus)
        view.taxLabel = QStringLiteral("未查询");
    else
        view.taxLabel = view.taxDeclared ? QStringLiteral("已申报") : QStringLiteral("未申报");
    view.iitDeclared = iitDeclaredOf(periodStatus, iitStatus);
    if (periodStatus)
        view.iitLabel = periodStatus->iitLabel;
    else if (iitStatus)
        view.iitLabel = iitStatus->label;
    else
        view.iitLabel = QStringLiteral("未查询");
    // The source is chosen by which status exists, not by which has text, so an empty message in
    // the period status hides one in the income-tax status.
    QString message;
    if (periodStatus)
        message = periodStatus->message;
    else if (iitStatus)
        message = iitStatus->message;
    view.statusMessage = sanitizeClientFacingText(message.trimmed());
    if (view.iitDeclared)
        view.iitActionLabel = QStringLiteral("更正并重新申报");
    else
        view.iitActionLabel = view.zero ? QStringLiteral("提交个税零申报") : QStringLiteral("提交个税申报");
    view.partnership = company.isPartnership();
    view.iitStatusPresent = iitStatus.has_value();
    return view;
}

StatusChipTone DeclareViewState::taxChipTone() const
{
    if (!filingMonth)
        return StatusChipTone::neutral;
    // Without a period status taxDeclared is false, so "未查询" gets the warning tone too.
    return taxDeclared ? StatusChipTone::positive : StatusChipTone::warning;
}

QString DeclareViewState::taxpayerChipLabel(const CompanyItem &company)
{
    // Looks for "一般" anywhere in the type; other texts, including an empty one, count as
    // small-scale.
    return company.taxType.contains(QStringLiteral("一般")) ? QStringLiteral("一般纳税人·月报") : QStringLiteral("小规模·季报");
}

QString DeclareViewState::taxSubtitle() const
{
    if (!filingMonth)
        return periodHint;
    if (zero)
        return QStringLiteral("零申报套餐：一键完成企税清册申报。") + periodHint;
    return QStringLiteral("正常申报：从本地账本生成三大表并一键申报。") + periodHint;
}

QString DeclareViewState::iitSubtitle() const
{
    QStringList lines;
    // An empty message adds no line, so the subtitle does not start with a blank one.
    if (!statusMessage.isEmpty())
        lines << statusMessage;
    // Partnership matters only for a zero filing; one with income gets the last text.
    if (zero && partnership)
        lines << QStringLiteral("零申报：合伙企业报送法人及全部股东（收入为 0）。");
    else if (zero)
        lines << QStringLiteral("零申报：有限公司只报送法人（收入为 0）。可「加载零申报人员」带入已存档案。");
    else
        lines << QStringLiteral("有流水请「从工资表同步」。本属期若已申报，可更正后按花名册重报（反结账后同样适用）。");
    return lines.join(QLatin1Char('\n'));
}
