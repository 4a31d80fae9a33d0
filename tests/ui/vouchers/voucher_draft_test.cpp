/*
 * Checks the pure text and data rules behind the voucher editor: how typed dates are completed,
 * how a draft turns into ledger entries, and how times, operators and voucher names are worded. No
 * window or database is involved; plain values go in and the results are compared. The date cases
 * run from tables, so a new rule can be tried by adding a row.
 */
#include "ui/vouchers/voucher_draft.h"
#include "ui/vouchers/voucher_texts.h"
#include "util/period_util.h"

#include <gtest/gtest.h>

namespace {

TEST(VoucherDraftTest, DateFieldTextBecomesTheSavedDate)
{
    struct Case {
        const char *typed;
        const char *saved;
    };
    // Text is trimmed first. Ten characters or more are cut to ten without a check, which is why
    // even letters pass. Shorter text that reads as a month becomes that month's last day, so
    // 2024-02 gives the 29th in a leap year. Anything else, such as month 13, stays as typed.
    const Case cases[] = {
        {"2025-05-20", "2025-05-20"},
        {"  2025-05-20  ", "2025-05-20"},
        {"2025-05-20T08:00:00", "2025-05-20"}, // longer text is cut, unchecked
        {"abcdefghijkl", "abcdefghij"},
        {"2025-02", "2025-02-28"},
        {"2024-02", "2024-02-29"},
        {"2025/5", "2025-05-31"},
        {"2025.11", "2025-11-30"},
        {"202506", "2025-06-30"},
        {"2025年5月", "2025-05-31"},
        {"20250520", "20250520"}, // eight digits: no month form, kept as typed
        {"2025-5-20", "2025-5-20"},
        {"2025-13", "2025-13"},
        {"", ""},
        {"   ", ""},
    };
    // The typed text is printed with a failure, since the loop gives the rows no names of their
    // own.
    for (const Case &c : cases)
        EXPECT_EQ(voucher_dates::normalizeVoucherDate(QString::fromUtf8(c.typed)), QString::fromUtf8(c.saved)) << c.typed;
}

TEST(VoucherDraftTest, DefaultDateIsTheLastDayOfThePeriodOrOfThisMonth)
{
    struct Case {
        QString period;
        QString date;
    };
    // Month 13 is treated like a missing period and falls back to the current month. The expected
    // value is computed, so these two rows hold in whatever month the test runs.
    const Case cases[] = {
        {QStringLiteral("2025-03"), QStringLiteral("2025-03-31")},
        {QStringLiteral("2024-02"), QStringLiteral("2024-02-29")},
        {QStringLiteral("2025/4"), QStringLiteral("2025-04-30")},
        {QStringLiteral(""), PeriodUtil::periodEndDate(PeriodUtil::currentMonth())},
        {QStringLiteral("2025-13"), PeriodUtil::periodEndDate(PeriodUtil::currentMonth())},
    };
    for (const Case &c : cases)
        EXPECT_EQ(voucher_dates::defaultDateForPeriod(c.period), c.date) << c.period.toStdString();
}

TEST(VoucherDraftTest, EntriesCarryTheSummaryAndPutDebitLinesFirst)
{
    // The credit line of 678 is put first on purpose, ahead of the debits of 600 and 78, so that
    // the sorting has something to do.
    const VoucherDraft draft{QStringLiteral("2025-03-31"), QStringLiteral("购买办公用品"),
                             {{QStringLiteral("1002"), QStringLiteral("银行存款"), 1, QStringLiteral("678")},
                              {QStringLiteral("5602"), QStringLiteral("管理费用"), 0, QStringLiteral("600")},
                              {QString(), QString(), 0, QStringLiteral("78")}}};
    const std::vector<LocalVoucherEntry> entries = draft.toEntries(QStringLiteral("TAX1"), 42);
    ASSERT_EQ(entries.size(), 3u);
    // Debits move to the front and keep their own order: 5602, then the line without a code, then
    // 1002.
    const QStringList codes{entries[0].classId, entries[1].classId, entries[2].classId};
    EXPECT_EQ(codes, (QStringList{QStringLiteral("5602"), QString(), QStringLiteral("1002")}));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Lines are numbered from 1 after the sorting, so the credit line typed first ends up as
        // number 3.
        EXPECT_EQ(entries[i].lineNo, qint64(i + 1));
        EXPECT_EQ(entries[i].id, 0);
        EXPECT_EQ(entries[i].voucherId, 42);
        EXPECT_EQ(entries[i].taxId, QStringLiteral("TAX1"));
        EXPECT_EQ(entries[i].resume, QStringLiteral("购买办公用品"));
    }
    EXPECT_EQ(entries[2].classSide, 1);
    EXPECT_EQ(entries[1].amount, QStringLiteral("78"));
}

TEST(VoucherTextsTest, TimesOperatorsAndNames)
{
    // The T becomes a space and the fraction of a second is cut off, not rounded.
    EXPECT_EQ(voucher_texts::timeLabel(QStringLiteral("2025-03-01T10:20:30.123456")), QStringLiteral("2025-03-01 10:20:30"));
    EXPECT_EQ(voucher_texts::timeLabel(QStringLiteral("2025-03-01T10:20:30")), QStringLiteral("2025-03-01 10:20:30"));
    EXPECT_EQ(voucher_texts::deletedAtLabel(QStringLiteral("  ")), QStringLiteral("—"));
    EXPECT_EQ(voucher_texts::deletedAtLabel(QStringLiteral("2025-03-01T10:20:30.1")), QStringLiteral("2025-03-01 10:20:30"));

    EXPECT_EQ(voucher_texts::operatorName(std::nullopt), QStringLiteral("本地用户"));
    UserInfo user{.uid = 9, .phone = QStringLiteral("13800000009"), .email = QStringLiteral("a@b.cn")};
    // The email wins over the phone, the phone over the UID, and each step below empties one field
    // to reveal the next.
    EXPECT_EQ(voucher_texts::operatorName(user), QStringLiteral("a@b.cn"));
    user.email.clear();
    EXPECT_EQ(voucher_texts::operatorName(user), QStringLiteral("13800000009"));
    user.phone = QStringLiteral(" "); // tested untrimmed: a blank phone is still a phone
    EXPECT_EQ(voucher_texts::operatorName(user), QStringLiteral(" "));
    user.phone.clear();
    EXPECT_EQ(voucher_texts::operatorName(user), QStringLiteral("UID 9"));

    LocalVoucher voucher;
    voucher.voucherNo = 12;
    EXPECT_EQ(voucher_texts::voucherName(voucher), QStringLiteral("记-12"));
}

} // namespace
