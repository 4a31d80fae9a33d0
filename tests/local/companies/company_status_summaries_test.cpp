/*
 * Checks the per-company status list, which adds a month's closing state and the counts of
 * vouchers and pending postings to each company's summary. Two companies with opposite states are
 * seeded, so each flag in the filter separates one from the other. A third has a blank tax id and
 * must not appear.
 */
#include "local/companies/company_status_summaries.h"

#include "local/record_rows.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

class CompanyStatusSummariesTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        RecordRows::addCompany(*db, "A", "甲");   // closed May, one unaudited voucher
        RecordRows::addCompany(*db, "B", "乙");   // open, a pending posting, an audited voucher
        RecordRows::addCompany(*db, " ", "无号"); // blank tax id: skipped
        // B gets no period row, which must read as open with an empty closing time.
        db->execute("INSERT INTO local_periods (tax_id, period, closed, closed_at) VALUES ('A', '2024-05', 1, '2024-06-01T09:00:00.000')");
        // A has three unaudited vouchers: one in May, one in April and one in the recycle bin, so
        // that a count ignoring the month or the bin gives a wrong number.
        RecordRows::addVoucher(*db, {.taxId = "A", .period = "2024-05", .number = 1});
        RecordRows::addVoucher(*db, {.taxId = "A", .period = "2024-04", .number = 1});
        RecordRows::addVoucher(*db, {.taxId = "A", .period = "2024-05", .number = 2, .voided = 1, .deletedAt = "2024-06-01T00:00:00.000"});
        RecordRows::addVoucher(*db, {.taxId = "B", .period = "2024-05", .number = 1, .audit = 1});
        RecordRows::addPostingTask(*db, "B", "p1", 0);
    }

    // Keeps the order of the list, so comparisons with it check the sorting too.
    QStringList taxIds(const CompanyStatusFilter &filter)
    {
        QStringList ids;
        for (const QVariantMap &status : listCompanyStatusSummaries(*db, filter))
            ids << status.value("tax_id").toString();
        return ids;
    }
};

TEST_F(CompanyStatusSummariesTest, CarriesTheMonthsStateAfterTheSummary)
{
    // The period is given with spaces and comes back trimmed; without the trimming May's closing
    // row and vouchers would not match.
    const std::vector<QVariantMap> statuses = listCompanyStatusSummaries(*db, {.period = " 2024-05 "});
    ASSERT_EQ(statuses.size(), 2u);
    const QVariantMap &a = statuses[1]; // 乙 sorts before 甲
    EXPECT_EQ(a.value("tax_id"), "A");
    EXPECT_EQ(a.value("company_name"), "甲");
    EXPECT_EQ(a.value("period"), "2024-05");
    EXPECT_EQ(a.value("closed"), true);
    EXPECT_EQ(a.value("closed_at"), "2024-06-01T09:00:00.000");
    EXPECT_EQ(a.value("unaudited_count").toLongLong(), 1);
    EXPECT_EQ(a.value("voucher_count").toLongLong(), 1); // the one in the recycle bin is not counted
    EXPECT_EQ(a.value("has_unaudited"), true);
    EXPECT_EQ(a.value("has_pending_posting"), false);
    const QVariantMap &b = statuses[0];
    EXPECT_EQ(b.value("closed"), false);
    EXPECT_EQ(b.value("closed_at"), "");
    EXPECT_EQ(b.value("pending_posting_count").toLongLong(), 1);
    EXPECT_EQ(b.value("voucher_count").toLongLong(), 1);

    // Without a period: unaudited vouchers of every month, no month's vouchers.
    const QVariantMap all = listCompanyStatusSummaries(*db, {.keyword = "甲"}).at(0);
    // May and April give one each, and the trashed voucher is still left out.
    EXPECT_EQ(all.value("unaudited_count").toLongLong(), 2);
    EXPECT_EQ(all.value("voucher_count").toLongLong(), 0);
}

TEST_F(CompanyStatusSummariesTest, FlagsFilterAndTheLimitStops)
{
    struct Case {
        const char *name;
        CompanyStatusFilter filter;
        QStringList expected;
    };
    // An unset flag does not filter, while false selects the companies without the property. The
    // limit is tested after a company is added, so 0 still returns one. In the last case A is
    // closed for May only, so April finds nobody.
    const Case cases[] = {
        {"open months only", {.closed = false, .period = "2024-05"}, {"B"}},
        {"closed months only", {.closed = true, .period = "2024-05"}, {"A"}},
        {"with unaudited", {.hasUnaudited = true, .period = "2024-05"}, {"A"}},
        {"without unaudited", {.hasUnaudited = false, .period = "2024-05"}, {"B"}},
        {"with pending postings", {.hasPendingPosting = true, .period = "2024-05"}, {"B"}},
        {"without pending postings", {.hasPendingPosting = false, .period = "2024-05"}, {"A"}},
        {"a limit of 0 stops after the first", {.limit = 0, .period = "2024-05"}, {"B"}},
        {"another month is open", {.closed = true, .period = "2024-04"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(taxIds(c.filter), c.expected) << c.name;
}
