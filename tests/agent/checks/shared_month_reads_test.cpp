/*
 * Verifies that checks which share their month's data between calls answer exactly as they would
 * on a fresh read. The fixture fills March 2024, runAll puts a list of checks through the normal
 * route, and cold runs one of them on a new context for comparison. One test repeats this after a
 * write and after changes of the bound owner, where stale data would show. The other fixes which
 * summary keys are present or absent in each kind of answer.
 */
#include "check_records.h"

#include "agent/checks/check_context.h"
#include "agent/checks/ledger_check_table.h"

namespace {

// runAll returns its answers in this order, so one index serves both lists. Keep voucher_balance
// first, because the no-data test below looks at answer 0.
const char *const monthReadIds[] = {"voucher_balance", "pl_zero",        "pl_carry",       "bs_tie",        "cash_bank",
                                    "three_reports",   "abnormal_balance", "summary_norm", "deferred_amort", "inventory_out",
                                    "payroll_complete", "cross_period"};

class SharedMonthReadsTest : public LedgerChecksTest {
protected:
    void SetUp() override
    {
        LedgerChecksTest::SetUp();
        // The last voucher belongs to the March period but is dated 28 February. It is the single
        // hit that cross_period is expected to report later.
        write([](LedgerFixture &books, CheckRecords &) {
            books.voucher("2024-03", "收到投资款", {dr("1002", "银行存款", "10000"), cr("3001", "实收资本", "10000")});
            books.voucher("2024-03", "销售商品", {dr("1122", "应收账款", "1000"), cr("5001", "主营业务收入", "1000")});
            books.voucher("2024-03", "上月房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")}, LedgerFixture::State::live,
                          "2024-02-28");
        });
    }

    // The check on a context of its own: everything read afresh.
    AgentStepLocalResult cold(const char *id)
    {
        // Company and question are captured by value, so the task holds its own copies while it is
        // carried out. The context is created inside the task, where the database is available,
        // and is used for this one check.
        auto task = ledger.withDb([id, company = company(), q = question](SqliteDatabase &db) {
            return findLedgerCheck(QString::fromLatin1(id))->check(LedgerCheckContext(db, q, company, QStringLiteral("2024-03")));
        });
        return await(std::move(task));
    }

    std::vector<AgentStepLocalResult> runAll()
    {
        std::vector<AgentStepLocalResult> answers;
        // All checks run one after another on the same month, so later ones can meet data that
        // earlier ones have read.
        for (const char *id : monthReadIds)
            answers.push_back(check(id));
        return answers;
    }
};

TEST_F(SharedMonthReadsTest, WarmAnswersAreFreshAnswers)
{
    // Nothing is written between the two rounds, so they must agree. The comparison with cold then
    // rules out that both rounds repeat the same wrong data.
    const std::vector<AgentStepLocalResult> first = runAll();
    const std::vector<AgentStepLocalResult> warm = runAll();
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(first[i].ok) << monthReadIds[i] << first[i].message.toStdString();
        EXPECT_EQ(warm[i], first[i]) << monthReadIds[i];
        EXPECT_EQ(cold(monthReadIds[i]), warm[i]) << monthReadIds[i];
    }

    // The steps build on each other and must keep this order: the voucher is added for user 7,
    // user 8 then sees none of those books, and the return to user 7 must bring them back. The
    // flag says whose books are expected after the step.
    const struct {
        const char *between;
        std::function<void()> act;
        bool booksOfUser7;
    } changes[] = {
        {"a voucher committed", [this] {
             write([](LedgerFixture &books, CheckRecords &) {
                 books.voucher("2024-03", "结转成本", {dr("5401", "主营业务成本", "600"), cr("1405", "库存商品", "600")});
             });
         }, true},
        {"another user's books", [this] { await(ledger.bindOwner(8)); }, false},
        {"back to the first user", [this] { await(ledger.bindOwner(7)); }, true},
    };
    std::vector<AgentStepLocalResult> before = runAll();
    for (const auto &change : changes) {
        change.act();
        const std::vector<AgentStepLocalResult> after = runAll();
        bool anyChanged = false;
        for (size_t i = 0; i < after.size(); ++i) {
            // The fresh read is made after the step, so an answer kept from before it would differ
            // here.
            EXPECT_EQ(after[i], cold(monthReadIds[i])) << change.between << " " << monthReadIds[i];
            anyChanged = anyChanged || after[i] != before[i];
        }
        // Guards the test itself: if a step changed no answer at all, the comparisons above would
        // pass even with stale data.
        EXPECT_TRUE(anyChanged) << change.between;
        EXPECT_EQ(after[0].message.contains("还没有相关数据"), !change.booksOfUser7) << change.between;
        before = after;
    }
}

// The keys that the composite checks read of these checks, in each kind of answer.
TEST_F(SharedMonthReadsTest, KeysTheCompositesRead)
{
    write([](LedgerFixture &, CheckRecords &records) { records.asset("电脑", 6000, 0); });
    const struct {
        const char *id;
        const char *period;
        QStringList present;
        // The kind of answer decides which keys exist. bs_tie has "balanced" in March, but in
        // January, with no balances, it gives just the totals, so a reader must test for the key.
        // pl_zero reports non_zero_count and no hit_count.
        QStringList absent;
    } contracts[] = {
        {"bs_tie", "2024-03", {"balanced"}, {}},
        {"bs_tie", "2024-01", {"assets", "liab_equity"}, {"balanced"}},
        {"cross_period", "2024-03", {"hit_count"}, {}},
        {"cross_period", "2024-01", {"hit_count"}, {}},
        {"abnormal_balance", "2024-03", {"hit_count"}, {}},
        {"abnormal_balance", "2024-01", {"hit_count"}, {}},
        {"pl_zero", "2024-03", {"non_zero_count"}, {"hit_count"}},
        {"depreciation_miss", "2024-03", {"hit_count", "already_run", "due_amount", "issue_count"}, {}},
        {"unpaid_salary", "2024-01", {"hit_count"}, {}},
    };
    for (const auto &c : contracts) {
        const OrderedJsonMap summary = check(c.id, c.period).summary;
        for (const QString &key : c.present)
            EXPECT_TRUE(summary.contains(key)) << c.id << " " << c.period << " " << key.toStdString();
        for (const QString &key : c.absent)
            EXPECT_FALSE(summary.contains(key)) << c.id << " " << c.period << " " << key.toStdString();
    }
    EXPECT_EQ(check("cross_period").summary.value("hit_count").toInteger(), 1);
    // Written after the table above has run, so that this wage voucher affects only the checks
    // that follow.
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "计提工资", {dr("5602", "管理费用-工资", "900"), cr("2211", "应付职工薪酬", "900")});
    });
    // With wages unpaid the answer holds an amount of 900 but none of these count keys, although
    // the January answer does have hit_count. A reader that relies on a count would miss this
    // case.
    const OrderedJsonMap wages = check("unpaid_salary").summary;
    for (const char *key : {"unbalanced_count", "hit_count", "long_count", "issue_count"})
        EXPECT_FALSE(wages.contains(key)) << key;
    EXPECT_EQ(wages.value("amount").toDouble(), 900.0);
}

} // namespace
