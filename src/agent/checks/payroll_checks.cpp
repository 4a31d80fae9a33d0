/*
 * Answers questions about a month's wages, social insurance and housing fund from the balances,
 * open items, vouchers and tax roster that one LedgerCheckContext leads to. The public checks do
 * not call one another and keep nothing between calls. Each adds up its sources, decides whether
 * there is enough to report on, and returns one answer made of a Chinese sentence and an ordered
 * summary map. unpaidSalary and payrollComplete share the choice of payroll payable rows, while
 * rosterPayroll and payrollComplete share the roster counts. Amounts within zeroTolerance count as
 * nothing throughout.
 */
#include "agent/checks/payroll_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/declarations/declare_store.h"
#include "local/statements/text_match.h"
#include "models/iit_employee_row.h"
#include "models/open_item.h"
#include "util/amount.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace PayrollChecks {

namespace {

using CheckRoutines::entryAmt;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// Either test is enough: the code prefix also takes in sub-accounts such as 221101, and the name
// test takes in payroll accounts kept under another code.
bool isPayrollPayable(const QString &code, const QString &name)
{
    return code.startsWith(QStringLiteral("2211")) || containsAny(name, {QStringLiteral("应付职工薪酬"), QStringLiteral("应付工资")});
}

// The payroll payable rows of the table that no other payroll payable row extends.
std::vector<const SubjectBalanceRow *> payrollPayableLeaves(const std::vector<SubjectBalanceRow> &table)
{
    // The payroll rows are picked first and the leaves are sought among them alone. With 2211 and
    // 221101 both in the table only 221101 stays, so a sum over the result does not count the same
    // money in parent and child. The result holds pointers, so the table has to outlive it.
    return CheckRoutines::leafRows(
        CheckRoutines::pickRows(table, [](const SubjectBalanceRow &row) { return isPayrollPayable(row.classId, row.name); }));
}

// The month's roster: its size and the persons with pay.
struct RosterCounts {
    // Number of roster rows, whether or not the person has pay.
    qint64 persons = 0;
    qint64 withPay = 0;
    std::vector<IitEmployeeRow> rows;
};

// Reads the roster for the context's period and tax number, and keeps the rows because
// rosterPayroll later looks for the names in the vouchers.
RosterCounts rosterOf(const LedgerCheckContext &context)
{
    RosterCounts counts;
    counts.rows = DeclareStore::listIitEmployees(context.db(), context.period(), context.taxId());
    counts.persons = qint64(counts.rows.size());
    // The size of the income decides, not its sign, so a negative correction also counts as a
    // person with pay.
    counts.withPay = std::count_if(counts.rows.begin(), counts.rows.end(),
                                   [](const IitEmployeeRow &row) { return std::abs(row.sre) > zeroTolerance; });
    return counts;
}

} // namespace

// Works out the unpaid wages twice, from the balance table and from the open items, and returns
// both figures beside the chosen one so that a reader can compare them.
AgentStepLocalResult unpaidSalary(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("unpaid_salary");
    // Credit minus debit, so a positive figure is money still owed to staff.
    double subjectBalance = 0;
    for (const SubjectBalanceRow *row : payrollPayableLeaves(context.balances()))
        subjectBalance += row->closingCredit - row->closingDebit;
    double openRemaining = 0;
    qint64 openCount = 0;
    for (const OpenItem &item : context.openItems()) {
        // One match among type, account name and summary is enough. The type is tested by
        // substring, so payroll_net is taken as well as any other type containing payroll.
        if (item.itemType.contains(QStringLiteral("payroll")) || containsAny(item.className, {QStringLiteral("工资"), QStringLiteral("薪酬")})
            || item.resume.contains(QStringLiteral("工资"))) {
            openRemaining += item.remaining;
            ++openCount;
        }
    }
    // There is no answer to give only when both sources come to nothing; one of them is enough to
    // go on.
    if (std::abs(subjectBalance) < zeroTolerance && std::abs(openRemaining) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("账上暂无未发放工资余额"));
    // Open items win whenever their sum is not zero. With 8000 open and a balance of 12000 the
    // answer is 8000; with nothing open it is 12000.
    const double amount = std::abs(openRemaining) > zeroTolerance ? openRemaining : subjectBalance;
    return LedgerCheckContext::answer(
        context.periodZh() + QStringLiteral("估算未发放工资约 ") + twoDecimalText(amount) + QStringLiteral(" 元")
            + (openCount > 0 ? QStringLiteral("（开放项 ") + QString::number(openCount) + QStringLiteral(" 笔）")
                             : QStringLiteral("（按应付职工薪酬科目余额）"))
            + QStringLiteral("。"),
        {{"check", check},
         {"amount", roundedToCents(amount)},
         {"subject_balance", roundedToCents(subjectBalance)},
         {"open_remaining", roundedToCents(openRemaining)},
         {"open_count", openCount}});
}

// Sorts each matching open item into one of four sums and falls back to the account balances only
// when no item matched, so the two sources are never added together.
AgentStepLocalResult siUnpaid(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("si_unpaid");
    struct Hit {
        QString type, name;
        double remaining;
        QString period, itemType;
    };
    std::vector<Hit> hits;
    double personal = 0;
    double company = 0;
    double housing = 0;
    double other = 0;
    for (const OpenItem &item : context.openItems()) {
        // The three texts are joined so that a keyword counts wherever it was written.
        const QString text = item.className + item.resume + item.counterpart;
        const bool personalType = item.itemType == QStringLiteral("si_personal");
        const bool companyType = item.itemType == QStringLiteral("si_company");
        // Items typed si_personal or si_company pass without a keyword; the others need one in
        // their text.
        if (!personalType && !companyType
            && !containsAny(text, {QStringLiteral("社保"), QStringLiteral("社会保险"), QStringLiteral("公积金")}))
            continue;
        // The hit carries an amount rounded to cents, while the four sums below add the amount as
        // read.
        hits.push_back({item.typeLabel(), item.counterpart.isEmpty() ? item.className : item.counterpart, roundedToCents(item.remaining),
                        item.period, item.itemType});
        // The first matching case takes the whole amount, so the order matters: an si_company item
        // that mentions 公积金 goes to company, not to housing. An untyped item that says only 社会保险
        // does not contain 社保 and ends in other.
        if (personalType || text.contains(QStringLiteral("个人社保")))
            personal += item.remaining;
        else if (companyType || (text.contains(QStringLiteral("社保")) && text.contains(QStringLiteral("企业"))))
            company += item.remaining;
        else if (text.contains(QStringLiteral("公积金")))
            housing += item.remaining;
        else
            other += item.remaining;
    }
    if (hits.empty()) {
        // No open item: the payable balances of the month stand in for them.
        const std::vector<SubjectBalanceRow> &table = context.balances();
        // Leaves are judged against the whole table here, so a parent account is dropped even when
        // its children have names without 社保 or 公积金.
        const CheckRoutines::LeafCodes leaves(table);
        for (const SubjectBalanceRow &row : table) {
            const double net = rowNet(row);
            if (!containsAny(row.name, {QStringLiteral("社保"), QStringLiteral("公积金")}) || std::abs(net) < zeroTolerance
                || !leaves.isLeaf(row.classId))
                continue;
            // A negative net is a credit balance, that is, money owed. A net of -500 gives 500,
            // while a net of 300 on a receivable gives 0 and is skipped below.
            const double amount = (net < 0 || row.name.contains(QStringLiteral("应付"))) ? std::abs(net) : 0;
            if (amount < zeroTolerance)
                continue;
            // Balances do not tell the personal share from the company share, so both stay 0 on
            // this path. A 社保 row of 900 and a 公积金 row of 600 give other 900, housing 600 and a
            // total of 1500.
            hits.push_back({QStringLiteral("科目余额"), row.name, roundedToCents(amount), context.period(), QStringLiteral("balance")});
            (row.name.contains(QStringLiteral("公积金")) ? housing : other) += amount;
        }
    }
    // Finding nothing to pay is a regular answer here, with a hit_count of 0, and not a no-data
    // answer.
    if (hits.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现待缴社保/公积金开放项（或对应应付余额）。"),
                                          {{"check", check}, {"hit_count", 0}});
    }
    // The total adds the rounded amounts of all hits, not just those handed back for display.
    double total = 0;
    for (const Hit &hit : hits)
        total += hit.remaining;
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        hits, 15,
        [](const Hit &h) -> QString {
            return h.type + QLatin1Char(' ') + h.name + QStringLiteral(" 待缴 ") + twoDecimalText(h.remaining) + QStringLiteral(" 元（属期 ") + h.period
                + QStringLiteral("）");
        },
        [](const Hit &h) {
            return OrderedJsonMap{{"type", h.type}, {"name", h.name}, {"remaining", h.remaining}, {"period", h.period}, {"item_type", h.itemType}};
        });
    // The fourth sum is named only when it is not zero. The summary has no key for it, so total
    // can exceed si_personal, si_company and housing_fund together.
    const QString headline = context.periodZh() + QStringLiteral("社保/公积金待缴约 ") + twoDecimalText(total) + QStringLiteral(" 元（个人社保 ")
        + twoDecimalText(personal) + QStringLiteral("，企业社保 ") + twoDecimalText(company) + QStringLiteral("，公积金 ") + twoDecimalText(housing)
        + (std::abs(other) >= zeroTolerance ? QStringLiteral("，其他 ") + twoDecimalText(other) : QString()) + QStringLiteral("）");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check},
                                       {"hit_count", qint64(hits.size())},
                                       {"total", roundedToCents(total)},
                                       {"si_personal", roundedToCents(personal)},
                                       {"si_company", roundedToCents(company)},
                                       {"housing_fund", roundedToCents(housing)},
                                       {"hits", shown.hits}});
}

// Compares head counts from three sides: the roster, the persons with pay, and the names found in
// payroll vouchers. The result is a list of facts followed by a single verdict.
AgentStepLocalResult rosterPayroll(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("roster_payroll");
    const RosterCounts roster = rosterOf(context);
    qint64 payrollVouchers = 0;
    double payrollDebit = 0;
    // A set, so a person named in several vouchers counts once; two persons with the same name
    // also count once.
    QSet<QString> matchedNames;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // Collects the summary and all account names of the voucher, because both the payroll
        // keywords and the persons' names may stand in either.
        QString text = voucher.resume;
        bool payrollLine = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            text += line.className;
            payrollLine = payrollLine || line.classId.startsWith(QStringLiteral("2211")) || line.className.contains(QStringLiteral("应付职工薪酬"));
        }
        if (!payrollLine && !containsAny(text, {QStringLiteral("工资"), QStringLiteral("薪酬"), QStringLiteral("薪资")}))
            continue;
        ++payrollVouchers;
        for (const MonthVoucherLine &line : voucher.entries) {
            // Side 0 is the debit. All debit lines of a matching voucher are added, so an accrual
            // of 10000 and its payment of 10000 in the same month give 20000: a turnover, not the
            // wage cost.
            if (line.classSide == 0)
                payrollDebit += entryAmt(line);
        }
        for (const IitEmployeeRow &person : roster.rows) {
            const QString name = person.xm.trimmed();
            // At least two characters are required, since an empty name is contained in any text
            // and a single character would match by chance.
            if (name.size() >= 2 && text.contains(name))
                matchedNames.insert(name);
        }
    }
    const std::vector<OpenItem> &items = context.openItems();
    // Only the exact type payroll_net counts here, which is narrower than the match in
    // unpaidSalary.
    const qint64 payrollOpen = std::count_if(items.begin(), items.end(),
                                             [](const OpenItem &item) { return item.itemType == QStringLiteral("payroll_net"); });
    if (roster.persons == 0 && payrollVouchers == 0 && payrollOpen == 0)
        return context.noDataAnswer(check, QStringLiteral("暂无花名册与工资相关数据可核对"));

    const qint64 r = roster.persons;
    const qint64 p = roster.withPay;
    const qint64 v = payrollVouchers;
    const qint64 k = qint64(matchedNames.size());
    QStringList facts{QStringLiteral("花名册 ") + QString::number(r) + QStringLiteral(" 人，其中有应税收入(sre) ") + QString::number(p) + QStringLiteral(" 人"),
                      QStringLiteral("本期工资/薪酬相关凭证 ") + QString::number(v) + QStringLiteral(" 张，借方合计约 ") + twoDecimalText(payrollDebit)
                          + QStringLiteral(" 元")};
    if (payrollOpen > 0)
        facts << QStringLiteral("待发工资开放项 ") + QString::number(payrollOpen) + QStringLiteral(" 笔");
    if (k > 0)
        facts << QStringLiteral("凭证摘要中能对上花名册姓名的约 ") + QString::number(k) + QStringLiteral(" 人");

    // This wording stands when none of the cases below applies. They are tried in order and the
    // first match wins, so at most one concern is reported.
    QString verdict = QStringLiteral("花名册与工资侧未见明显人数断裂，仅供交叉核对参考。");
    // Starts as 1 and is cleared only in the last branch, so a new case added to the chain is
    // flagged without further code. It becomes hit_count, which is therefore 0 or 1 and not a
    // number of persons.
    int flag = 1;
    // Small gaps are tolerated in the later cases. With 10 on the roster, 8 with pay is reported
    // and 9 is not. For names, 7 found is reported because 7 + 2 is below 10, while 8 is not;
    // finding no name at all raises no concern.
    if (r == 0 && v >= 1)
        verdict = QStringLiteral("有工资凭证但花名册为空，建议先维护个税花名册。");
    else if (r > 0 && v == 0 && p == 0)
        verdict = QStringLiteral("有花名册但本期未见工资凭证/应税收入，请确认是否尚未计提工资。");
    else if (r > 0 && p > 0 && std::abs(r - p) >= 2)
        verdict = QStringLiteral("花名册人数与有收入人数相差 ") + QString::number(std::abs(r - p)) + QStringLiteral("，建议核对是否有人未发薪或名册冗余。");
    else if (k > 0 && r > 0 && k + 2 < r && v > 0)
        verdict = QStringLiteral("摘要能对上的姓名明显少于花名册，可能存在代发或姓名未写入摘要。");
    else
        flag = 0;

    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("花名册 vs 工资人数：\n· ") + facts.join(QStringLiteral("\n· "))
                                          + QLatin1Char('\n') + verdict,
                                      {{"check", check},
                                       {"roster_count", r},
                                       {"with_income_count", p},
                                       {"payroll_voucher_count", v},
                                       {"payroll_debit", roundedToCents(payrollDebit)},
                                       {"name_hit_count", k},
                                       {"payroll_open_count", payrollOpen},
                                       {"hit_count", flag}});
}

// Looks for signs that wages were not accrued, by setting the roster and the wage debits against
// the credit side of the payroll payable.
AgentStepLocalResult payrollComplete(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("payroll_complete");
    const RosterCounts roster = rosterOf(context);
    double periodCredit = 0;
    double endingPayable = 0;
    for (const SubjectBalanceRow *row : payrollPayableLeaves(context.balances())) {
        periodCredit += row->periodCredit;
        const double net = rowNet(*row);
        // Only leaves with a credit balance add to the amount owed; a debit leaf is not set off.
        // Nets of -5000 and 1000 give 5000.
        if (net < 0)
            endingPayable -= net;
    }
    double wages = 0;
    qint64 accruals = 0;
    for (const MonthVoucher &voucher : context.vouchers()) {
        bool payrollCredit = false;
        bool wageLine = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            // Side 1 is the credit. Accruing wages credits the payable, while paying them debits
            // it, so this test keeps plain payments out of the accrual count.
            if (line.classSide == 1 && isPayrollPayable(line.classId, line.className))
                payrollCredit = true;
            // A wage word in the account name is enough by itself. Under the four code prefixes
            // the name need only contain 职工, which also brings in staff costs such as welfare.
            const bool wage = line.classSide == 0
                && (containsAny(line.className, {QStringLiteral("工资"), QStringLiteral("薪酬")})
                    || (startsWithAny(line.classId, {QStringLiteral("5602"), QStringLiteral("5601"), QStringLiteral("6602"), QStringLiteral("6601")})
                        && line.className.contains(QStringLiteral("职工"))));
            if (wage) {
                wageLine = true;
                wages += entryAmt(line);
            }
        }
        // The credit alone does not make an accrual; a wage debit or a wage word in the summary
        // must support it. Each voucher counts once, however many lines match.
        if (payrollCredit
            && (wageLine || containsAny(voucher.resume, {QStringLiteral("计提工资"), QStringLiteral("计提薪酬"), QStringLiteral("工资")})))
            ++accruals;
    }
    const qint64 r = roster.persons;
    const qint64 p = roster.withPay;
    // Taken from the balance table and not from the vouchers, so it can be true while accruals is
    // above 0.
    const bool noCredit = std::abs(periodCredit) < zeroTolerance;
    if (r == 0 && noCredit && accruals == 0)
        return context.noDataAnswer(check, QStringLiteral("暂无花名册与薪酬计提数据可核对完整性"));

    // Each issue needs noCredit, so any credit on the payable clears them all. The issues can add
    // up: 5 persons with pay, no credit and no accrual voucher give two, and a wage debit makes it
    // three.
    QStringList issues;
    if (r > 0 && noCredit && accruals == 0)
        issues << QStringLiteral("花名册有 ") + QString::number(r) + QStringLiteral(" 人，但本期未见应付职工薪酬贷方计提");
    if (p > 0 && noCredit)
        issues << QStringLiteral("花名册有应发工资人数 ") + QString::number(p) + QStringLiteral("，但科目本期贷方发生额为 0");
    if (wages > zeroTolerance && noCredit)
        issues << QStringLiteral("费用中似有工资 ") + twoDecimalText(wages) + QStringLiteral(" 元，但未同步看到薪酬负债计提");

    // Built once for both outcomes, with hit_count already fixed, so issues must be complete
    // before this point.
    OrderedJsonMap summary{{"check", check},
                           {"hit_count", qint64(issues.size())},
                           {"roster_count", r},
                           {"with_pay_count", p},
                           {"period_credit", roundedToCents(periodCredit)},
                           {"ending_payable", roundedToCents(endingPayable)},
                           {"accrue_vouchers", accruals}};
    if (issues.isEmpty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("薪酬计提完整性：花名册 ") + QString::number(r) + QStringLiteral(" 人（有应发 ")
                                              + QString::number(p) + QStringLiteral("），本期应付职工薪酬贷方发生 ") + twoDecimalText(periodCredit)
                                              + QStringLiteral(" 元，相关计提凭证约 ") + QString::number(accruals) + QStringLiteral(" 张，期末欠付约 ")
                                              + twoDecimalText(endingPayable) + QStringLiteral(" 元。未见明显漏提。"),
                                          std::move(summary));
    }
    // Present only when there are issues, and set before the map is moved into the answer.
    summary.set(QStringLiteral("issues"), issues);
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("薪酬计提完整性关注 ") + QString::number(issues.size())
                                          + QStringLiteral(" 项：\n· ") + issues.join(QStringLiteral("\n· ")) + QStringLiteral("\n（花名册 ")
                                          + QString::number(r) + QStringLiteral(" 人 / 本期贷方 ") + twoDecimalText(periodCredit)
                                          + QStringLiteral(" / 计提凭证 ") + QString::number(accruals)
                                          + QStringLiteral(" 张）\n未发金额明细可用「还有多少工资未发」另行查询。"),
                                      std::move(summary));
}

} // namespace PayrollChecks
