/*
 * Checks the year close, which moves the balance of the current-year profit subject to retained
 * earnings in an audited voucher dated 31 December and then records the year. December must be
 * closed first, and while the year is closed December cannot be reopened. The undo voids the
 * year's carry vouchers and is refused once the next year has live vouchers. Further tests cover
 * how a period picks the year, how the chart picks the subject, and the rollback after a failed
 * write.
 */
#include "local/close/close_subjects.h"
#include "local/close/month_close.h"
#include "local/close/period_reopening.h"
#include "local/close/period_states.h"
#include "local/close/year_close.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"

#include "close_test_books.h"

#include <QDate>

class YearCloseTest : public CloseBooksTest {};

TEST_F(YearCloseTest, ProfitLossAndCancellingNetsMoveToRetainedEarnings)
{
    struct Case {
        const char *what;
        std::function<void()> seed;
        double profit;
        QStringList expected; // empty: no voucher
    };
    // A profit is a credit balance, so it is debited out of 4103 and credited to retained
    // earnings; a loss of 3000 swaps the two sides and keeps the amount positive.
    const std::vector<Case> cases = {
        {"a profit",
         [&] { audited("2024-06", "利润", {dr("1002", "银行存款", "100000"), cr("4103", "本年利润", "100000")}); },
         100000,
         {"0 4103 本年利润 100000.00 年度结转本年利润", "1 4104006 利润分配-未分配利润 100000.00 年度结转本年利润"}},
        {"a loss",
         [&] { audited("2024-06", "亏损", {dr("4103", "本年利润", "3000"), cr("1002", "银行存款", "3000")}); },
         -3000,
         {"0 4104006 利润分配-未分配利润 3000.00 年度结转本年亏损", "1 4103 本年利润 3000.00 年度结转本年亏损"}},
        {"sub-accounts of 4103 are carried on 4103 rolled up",
         [&] {
             // The sub-accounts net to 900 - 200 = 700, and the carry puts that one figure on 4103
             // itself instead of clearing the two leaves.
             audited("2024-06", "利润", {dr("1002", "银行存款", "700"), cr("410301", "本年利润-主业", "900"),
                                         dr("410302", "本年利润-其他", "200")});
         },
         700,
         {"0 4103 本年利润 700.00 年度结转本年利润", "1 4104006 利润分配-未分配利润 700.00 年度结转本年利润"}},
        {"two profit leaves that cancel give no voucher",
         [&] {
             // Both leaves have a balance, but 500 - 500 = 0 in total, so the year closes without
             // a voucher.
             audited("2024-06", "利润", {dr("3103001", "本年利润一", "500"), cr("3103002", "本年利润二", "500")});
         },
         0,
         {}},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_vouchers; DELETE FROM local_voucher_entries; DELETE FROM local_year_closes");
        c.seed();
        recordClosed("2024-12");
        // Any month of the year will do: August stands for 2024, and the check and the voucher
        // still use December.
        const YearClosePreview preview = YearClose::preview(*db, "T1", "2024-08");
        EXPECT_NEAR(preview.profit, c.profit, 1e-9) << c.what;
        EXPECT_TRUE(preview.decemberClosed) << c.what;
        EXPECT_FALSE(preview.yearClosed) << c.what;

        const ImportPostingResult result = YearClose::run(*db, "2024-08", "T1");
        EXPECT_EQ(lines(result.voucherId), c.expected) << c.what;
        const YearCloseState state = PeriodStates::getYearClose(*db, "T1", 2024);
        EXPECT_TRUE(state.closed) << c.what;
        EXPECT_FALSE(state.closedAt.isEmpty()) << c.what;
        if (c.expected.isEmpty()) {
            EXPECT_EQ(result, (ImportPostingResult{false, 0, "", "2024 年本年利润为零，已完成年度结账；请切换至 2025-01", 1}));
            EXPECT_EQ(state.carryVoucherId, std::nullopt);
            // The remaining checks read the carry voucher, which a year with zero profit does not
            // have.
            continue;
        }
        EXPECT_TRUE(result.created) << c.what;
        EXPECT_EQ(result.message, "已结转至 利润分配-未分配利润（4104006），本年利润已归零；请切换至 2025-01");
        EXPECT_EQ(state.carryVoucherId, result.voucherId);
        const LocalVoucher voucher = *Vouchers::getVoucherById(*db, result.voucherId);
        EXPECT_EQ(voucher.period, "2024-12");
        EXPECT_EQ(voucher.date, "2024-12-31");
        EXPECT_EQ(voucher.resume, "年度利润结转");
        EXPECT_EQ(voucher.auditStatus, 1);
        // The carry voucher itself falls in 2024, so it offsets the profit and a new preview gives
        // zero. A bare year is accepted as the period.
        EXPECT_NEAR(YearClose::preview(*db, "T1", "2024").profit, 0, 1e-9) << c.what;
    }
}

TEST_F(YearCloseTest, RefusalsAndTheUndo)
{
    audited("2024-06", "利润", {dr("1002", "银行存款", "800"), cr("4103", "本年利润", "800")});
    // An open December gives a result with a message, not an exception, and leaves no year row
    // behind.
    EXPECT_EQ(YearClose::run(*db, "2024-06", "T1"),
              (ImportPostingResult{false, 0, "", "请先完成 2024-12 月末结转并结账", 1}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_year_closes"), 0);

    // The seeded voucher credits 4103 directly and touches no income or expense subject, so
    // December closes without a carry voucher.
    ASSERT_TRUE(MonthClose::run(*db, "2024-12", "T1").message.contains("已直接结账"));
    const ImportPostingResult closed = YearClose::run(*db, "2024-12", "T1");
    ASSERT_TRUE(closed.created);
    EXPECT_EQ(YearClose::run(*db, "2024-01", "T1"),
              (ImportPostingResult{false, closed.voucherId, "", "2024 年度已完成年度结账", 1}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE resume = '年度利润结转'"), 1);

    // December stays closed while the year close stands; other months reopen.
    EXPECT_EQ(messageOf([&] { PeriodReopening::reopenPeriod(*db, "T1", "2024-12"); }),
              "该年度已完成年度结账，请先在「年度结账」中反结账后再反结账 12 月");

    // A live voucher of the next year blocks the undo; one in the recycle bin does not.
    books->voucher("2025-01", "已删除", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")}, LedgerFixture::State::trashed);
    // This voucher is in February, so the block looks beyond the first month of the next year.
    // Voiding it below is enough to lift the block.
    const qint64 january = books->voucher("2025-02", "新年", {dr("1002", "银行存款", "1"), cr("5001", "收入", "1")});
    EXPECT_TRUE(YearClose::preview(*db, "T1", "2024-12").nextYearHasVouchers);
    EXPECT_EQ(messageOf([&] { YearClose::reopen(*db, "T1", 2024); }),
              "下一年已有业务凭证，无法反结账；请先删除或作废下年凭证后再试");
    db->execute("UPDATE local_vouchers SET voided = 1 WHERE id = ?", {january});

    // A December voucher named like a year close is voided with the recorded one.
    const qint64 manual = audited("2024-12", "补记年度利润结转", {dr("4103", "本年利润", "1"), cr("4104", "利润分配", "1")});
    YearClose::reopen(*db, "T1", 2024);
    EXPECT_TRUE(Vouchers::getVoucherById(*db, closed.voucherId)->voided);
    EXPECT_TRUE(Vouchers::getVoucherById(*db, manual)->voided);
    EXPECT_FALSE(Vouchers::getVoucherById(*db, closed.voucherId)->isInRecycleBin());
    EXPECT_EQ(PeriodStates::getYearClose(*db, "T1", 2024), (YearCloseState{std::nullopt, false, ""}));
    // The undo keeps the year's row and sets closed to 0. A second undo is then refused, because
    // it goes by that state and not by whether a row exists.
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_year_closes WHERE closed = 0"), 1);
    EXPECT_EQ(messageOf([&] { YearClose::reopen(*db, "T1", 2024); }), "该年度尚未年度结账");
    PeriodReopening::reopenPeriod(*db, "T1", "2024-12");
    EXPECT_FALSE(Vouchers::getPeriodClose(*db, "T1", "2024-12").closed);
}

TEST_F(YearCloseTest, ThePeriodPicksTheYear)
{
    const int now = QDate::currentDate().year();
    // The year is read from the first four characters. Text that is too short or not a number
    // falls back to the current year, so abcd-12 does not fail.
    const std::vector<std::pair<QString, int>> cases = {
        {"2023-07", 2023}, {"2023", 2023}, {"202", now}, {"", now}, {"abcd-12", now}};
    for (const auto &[period, year] : cases) {
        const YearClosePreview preview = YearClose::preview(*db, "T1", period);
        EXPECT_EQ(preview.year, year) << period.toStdString();
        EXPECT_EQ(preview.decemberPeriod, QString(QString::number(year) + "-12"));
        EXPECT_EQ(preview.nextPeriod, QString(QString::number(year + 1) + "-01"));
    }
}

TEST_F(YearCloseTest, RetainedEarningsSubjectComesFromTheChart)
{
    struct Case {
        std::vector<std::pair<QString, QString>> chart;
        CloseSubject expected;
    };
    // 4104006 comes first, even against 410406 with the exact name. Without it, a subject named
    // 未分配利润 beats the code 310415, and 3104006 beats 310415 when no name matches. A bare 4104 is
    // used last and keeps its own name, or gets the default name if that is blank.
    const std::vector<Case> cases = {
        {{}, {"4104006", "利润分配-未分配利润"}},
        {{{"4104006", "利润分配-未分配利润"}, {"310415", "其他"}}, {"4104006", "利润分配-未分配利润"}},
        {{{"410406", "未分配利润"}, {"4104006", "未分配利润（明细）"}}, {"4104006", "未分配利润（明细）"}},
        {{{"310415", "其他"}, {"3104", "未分配利润"}}, {"3104", "未分配利润"}}, // a name beats a code
        {{{"310415", "其他"}, {"3104006", "利润分配"}}, {"3104006", "利润分配"}},
        {{{"4104", "利润分配"}}, {"4104", "利润分配"}},
        {{{"4104", ""}}, {"4104", "利润分配-未分配利润"}},
    };
    for (const Case &c : cases) {
        db->exec("DELETE FROM local_company_subjects");
        for (const auto &[code, name] : c.chart)
            books->subject(code, 1, {name});
        EXPECT_EQ(CloseSubjects::retainedEarnings(*db, "T1"), c.expected) << c.expected.classId.toStdString();
    }
}

TEST_F(YearCloseTest, AFailedYearRowLeavesNoVoucher)
{
    audited("2024-06", "利润", {dr("1002", "银行存款", "800"), cr("4103", "本年利润", "800")});
    recordClosed("2024-12");
    db->exec("CREATE TRIGGER fail_year BEFORE INSERT ON local_year_closes BEGIN SELECT RAISE(ABORT, 'year'); END");
    EXPECT_THROW(YearClose::run(*db, "2024-12", "T1"), SqlError);
    // The one voucher is the seeded one: the carry voucher was rolled back with the year row, so a
    // retry cannot carry the profit twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers"), 1);
    EXPECT_FALSE(PeriodStates::getYearClose(*db, "T1", 2024).closed);

    db->exec("DROP TRIGGER fail_year");
    const ImportPostingResult closed = YearClose::run(*db, "2024-12", "T1");
    ASSERT_TRUE(closed.created);
    // Closing writes pass this trigger and the undo's write of closed = 0 fails, after which the
    // voucher must still be live and the year closed.
    db->exec("CREATE TRIGGER fail_undo BEFORE INSERT ON local_year_closes WHEN NEW.closed = 0"
             " BEGIN SELECT RAISE(ABORT, 'undo'); END");
    EXPECT_THROW(YearClose::reopen(*db, "T1", 2024), SqlError);
    EXPECT_FALSE(Vouchers::getVoucherById(*db, closed.voucherId)->voided);
    EXPECT_TRUE(PeriodStates::getYearClose(*db, "T1", 2024).closed);
}
