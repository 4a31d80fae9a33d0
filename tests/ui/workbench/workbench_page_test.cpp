// The workbench driven as a user would, in the workspace over a real ledger file and the test
// server's declaration side.

#include "ui/workbench/workbench_page.h"

#include "local/companies/company_upsert.h"
#include "local/db/sqlite_database.h"
#include "ui/workbench/todo_button.h"
#include "ui/workbench/workbench_row_tile.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"

#include "support/declare_server.h"
#include "support/ledger_fixture.h"
#include "support/screen_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QJsonArray>
#include <QLabel>

namespace {

using screen_input::click;

// Pads the number to six digits, so 3 gives 91330100MA000003WB and each ID stays 18 characters
// long up to 999999.
QString taxIdOf(int n)
{
    return QStringLiteral("91330100MA%1WB").arg(n, 6, 10, QLatin1Char('0'));
}

class WorkbenchPageTest : public ShellFixture {
protected:
    // The base fixture is set up before the session is touched. The period is fixed because the
    // expected chips depend on the month: in 2025-04 a 小规模纳税人 without any declaration has two open
    // ones, in 2025-05 only one.
    void SetUp() override
    {
        ShellFixture::SetUp();
        session.setPeriod(QStringLiteral("2025-04"));
    }

    // The default kind is the one whose 企税 is not due every month, so tests that rely on it must
    // mind the period. Waiting for the upsert means the row is in the ledger before the page
    // loads.
    void addCompany(const QString &name, const QString &taxId, const QString &taxType = QStringLiteral("小规模纳税人"))
    {
        CompanyUpsert company;
        company.companyName = name;
        company.taxId = taxId;
        company.taxType = taxType;
        await(ledger.upsertCompany(company));
    }

    // Companies 01..n, named so that their order is their number.
    void addCompanies(int count)
    {
        // Two digits keep text order equal to number order up to 99; unpadded, 客户10号 would sort
        // before 客户2号.
        for (int n = 1; n <= count; ++n)
            addCompany(QStringLiteral("客户%1号有限公司").arg(n, 2, 10, QLatin1Char('0')), taxIdOf(n));
    }

    // One balanced voucher, 10 on each side, which adds one to 待审核 for that period only. The
    // lambda captures by value, so it carries its own copies of the arguments into the ledger
    // call.
    void addUnauditedVoucher(const QString &taxId, const QString &period)
    {
        await(ledger.withDb([=](SqliteDatabase &db) {
            LedgerFixture(db, taxId).voucher(period, "收款", {dr("1002", "银行存款", "10"), cr("1122", "应收账款", "10")});
        }));
    }

    // Writes the task row straight into the table; a row with status 0 adds one to 待分录. The
    // posting ID is the caller's to keep distinct.
    void addPendingPosting(const QString &taxId, const QString &postingId)
    {
        await(ledger.withDb([=](SqliteDatabase &db) {
            db.insert("local_posting_tasks", {{"posting_id", postingId}, {"tax_id", taxId}, {"status", 0},
                                              {"updated_at", "2025-04-01T08:00:00.000"}});
        }));
    }

    // Looked up on each call, and null without a shell or while another screen is showing, so no
    // test holds a page across navigation or a rebuilt shell.
    WorkbenchPage *page() const { return shell ? qobject_cast<WorkbenchPage *>(shell->currentScreen()) : nullptr; }

    // The condition is tested before any waiting, so this returns at once when nothing is loading.
    // It therefore relies on the preceding action having already started its load. Asking for the
    // page inside the condition also covers a screen that is not there yet.
    void waitLoaded()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading(); }, 5000));
    }

    void openWorkbench()
    {
        open();
        waitLoaded();
    }

    // Needs the workbench to be the current screen, since page() is null otherwise.
    void refresh()
    {
        click(page()->refreshButton());
        waitLoaded();
    }

    // Fetch the tile again after a load instead of keeping the pointer. For an unknown tax ID the
    // expectation only records the failure and null is returned, so the company must have been
    // added and loaded first.
    WorkbenchRowTile *tile(const QString &taxId) const
    {
        WorkbenchRowTile *found = page()->tileOf(taxId);
        EXPECT_TRUE(found) << taxId.toStdString();
        return found;
    }

    static QStringList taxIdsOf(const RecordedRequest &request)
    {
        QStringList ids;
        for (const QJsonValue id : request.json()["tax_ids"].toArray())
            ids.append(id.toString());
        return ids;
    }

    // Initialised after the base class constructor but before SetUp(), so the server must already
    // exist when ShellFixture has been constructed.
    DeclareServer declare{*server};
};

TEST_F(WorkbenchPageTest, WithoutCompaniesItAsksTheServerNothing)
{
    openWorkbench();
    EXPECT_TRUE(page()->emptyLabel()->isVisible());
    EXPECT_EQ(page()->emptyLabel()->text(), QStringLiteral("暂无本地账套，请先在「企业」中新增"));
    EXPECT_EQ(page()->periodLabel()->text(), QStringLiteral("会计期间 2025-04"));
    EXPECT_TRUE(declare.batches().isEmpty());
}

// Up to eight companies all get the upstream answer; with more, only the current one is looked up
// again, and without a current one nothing is, and the first company becomes current.
TEST_F(WorkbenchPageTest, SecondStatusRequestCoversAllUpToEightElseOnlyTheCurrentCompany)
{
    addCompanies(8);
    // The plain answer says nothing is declared and the upstream answer says everything is, so a
    // chip's text tells which one reached it. The loop runs to 9 to have answers ready for the
    // company added later.
    for (int n = 1; n <= 9; ++n) {
        declare.setStatus(taxIdOf(n), DeclareServer::declared(taxIdOf(n), false, false));
        declare.setStatus(taxIdOf(n), DeclareServer::declared(taxIdOf(n), true, true), true);
    }
    const CompanyItem third{QStringLiteral("客户03号有限公司"), taxIdOf(3)};
    session.selectCompany(third);
    openWorkbench();

    QList<RecordedRequest> batches = declare.batches();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_FALSE(batches[0].json()["include_upstream"].toBool());
    EXPECT_TRUE(batches[1].json()["include_upstream"].toBool());
    EXPECT_EQ(batches[0].json()["period"].toString(), QStringLiteral("202504"));
    EXPECT_EQ(taxIdsOf(batches[1]).size(), 8);
    // Company 8 is not the current one, so its declared chips can only come from the upstream
    // batch covering all eight.
    EXPECT_EQ(tile(taxIdOf(8))->chipLabels(), (QStringList{"企税·已申报", "个税·已申报"}));

    struct Case {
        std::optional<QString> current;
        int periodStatusLookUps;
        QString nowCurrent;
    };
    // The ninth company crosses the limit, and the next refresh must drop the upstream batch.
    addCompany(QStringLiteral("客户09号有限公司"), taxIdOf(9));
    for (const Case &c : {Case{taxIdOf(3), 1, taxIdOf(3)}, Case{std::nullopt, 0, taxIdOf(1)}}) {
        std::optional<CompanyItem> chosen;
        if (c.current)
            chosen = CompanyItem{QStringLiteral("客户"), *c.current};
        session.selectCompany(chosen);
        // Forgets the requests of the opening load and of the previous case, so the counts below
        // belong to this refresh alone.
        server->clearRequests();
        refresh();
        batches = declare.batches();
        ASSERT_EQ(batches.size(), 1);
        EXPECT_FALSE(batches[0].json()["include_upstream"].toBool());
        EXPECT_EQ(taxIdsOf(batches[0]).size(), 9);
        const QList<RecordedRequest> lookUps = server->requests("GET", "/api/v1/declare/period_status");
        ASSERT_EQ(lookUps.size(), c.periodStatusLookUps);
        if (!lookUps.isEmpty()) {
            EXPECT_EQ(lookUps[0].query.value("tax_id"), taxIdOf(3));
        }
        // With company 3 current its single look-up overrides the batch answer. Without a current
        // company the tile falls back to 未申报, which shows that an earlier upstream answer does not
        // outlive a refresh.
        EXPECT_EQ(tile(taxIdOf(3))->chipLabels()[0], c.current ? "企税·已申报" : "企税·未申报");
        EXPECT_EQ(tile(taxIdOf(9))->chipLabels()[0], QStringLiteral("企税·未申报"));
        // In the second case company 1 has become current by now, yet the look-up count above was
        // 0: being made current by the load does not trigger a look-up.
        ASSERT_TRUE(session.currentCompany());
        EXPECT_EQ(session.currentCompany()->taxId, c.nowCurrent);
    }
}

TEST_F(WorkbenchPageTest, ChipsAndDeclarationLabelFollowTheTaxpayerKindAndTheMonth)
{
    const QString small = taxIdOf(1), general = taxIdOf(2), silent = taxIdOf(3);
    addCompany(QStringLiteral("小规模公司"), small);
    addCompany(QStringLiteral("一般纳税人公司"), general, QStringLiteral("一般纳税人"));
    addCompany(QStringLiteral("无回答公司"), silent);
    // The first flag of declared() is 企税, the second 个税. Both requests get the same answer so that
    // the upstream one cannot alter the expected chips; the third company gets none, which must
    // read as undeclared.
    for (bool upstream : {false, true}) {
        declare.setStatus(small, DeclareServer::declared(small, false, false), upstream);
        declare.setStatus(general, DeclareServer::declared(general, false, true), upstream);
    }
    struct Case {
        QString period;
        QString taxId;
        QStringList chips;
        QString label;
    };
    // The label counts taxes that are due and undeclared. For the small company in March 企税 is
    // 非征期, leaving only 个税, hence 1; in April both are due, hence 2. The general company owes 企税
    // in March too, but its 个税 is declared, hence 1.
    const std::vector<Case> cases = {
        {"2025-03", small, {"企税·非征期", "个税·未申报", "小规模·季报"}, "待申报 1"},
        {"2025-03", general, {"企税·未申报", "个税·已申报"}, "待申报 1"},
        {"2025-04", small, {"企税·未申报", "个税·未申报"}, "待申报 2"},
        {"2025-04", silent, {"企税·未申报", "个税·未申报"}, "待申报 2"},
        {"2025-05", silent, {"企税·非征期", "个税·未申报", "小规模·季报"}, "待申报 1"},
    };
    openWorkbench();
    for (const Case &c : cases) {
        session.setPeriod(c.period);
        waitLoaded();
        WorkbenchRowTile *row = tile(c.taxId);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->chipLabels(), c.chips) << c.period.toStdString() << " " << c.taxId.toStdString();
        EXPECT_EQ(row->declareButton()->text(), c.label) << c.period.toStdString() << " " << c.taxId.toStdString();
    }
    // Offline, or signed out, nothing is asked and nothing counts as declared.
    await(auth.logout());
    // The period is still 2025-05 from the last case. The general company's 个税 was declared while
    // signed in, so a remembered answer would give 1 below instead of 2.
    server->clearRequests();
    refresh();
    EXPECT_TRUE(declare.batches().isEmpty());
    EXPECT_EQ(tile(general)->declareButton()->text(), QStringLiteral("待申报 2"));
}

TEST_F(WorkbenchPageTest, PeriodChangeRebuildsTheCountsAndACompanyChangeDoesNot)
{
    const QString a = taxIdOf(1), b = taxIdOf(2);
    addCompany(QStringLiteral("甲公司"), a);
    addCompany(QStringLiteral("乙公司"), b);
    addUnauditedVoucher(a, "2025-04");
    addUnauditedVoucher(a, "2025-04");
    addUnauditedVoucher(a, "2025-05");
    addPendingPosting(a, "P-1");
    openWorkbench();
    EXPECT_EQ(tile(a)->postingButton()->text(), QStringLiteral("待分录 1"));
    EXPECT_EQ(tile(a)->auditButton()->text(), QStringLiteral("待审核 2"));
    EXPECT_EQ(tile(b)->auditButton()->text(), QStringLiteral("待审核 0"));

    // A voucher audited elsewhere: a company change does not reload, so the count stays.
    await(ledger.withDb([](SqliteDatabase &db) { db.execute("UPDATE local_vouchers SET audit_status = 1 WHERE id = 1"); }));
    server->clearRequests();
    // A QPointer turns null when its widget is destroyed, so it reveals a rebuilt row even if the
    // new tile shows the same text.
    QPointer<WorkbenchRowTile> before = tile(a);
    QTest::mouseClick(tile(b), Qt::LeftButton);
    ASSERT_TRUE(session.currentCompany());
    EXPECT_EQ(session.currentCompany()->taxId, b);
    // Gives a queued reload time to start; checked immediately, its absence would prove nothing.
    QTest::qWait(50);
    EXPECT_FALSE(page()->isLoading());
    EXPECT_TRUE(before);
    // The ledger now holds one unaudited April voucher, so the 2 shows that the row was not read
    // again.
    EXPECT_EQ(tile(a)->auditButton()->text(), QStringLiteral("待审核 2"));
    EXPECT_TRUE(declare.batches().isEmpty());

    session.setPeriod(QStringLiteral("2025-05"));
    waitLoaded();
    EXPECT_EQ(tile(a)->auditButton()->text(), QStringLiteral("待审核 1"));
    // One period change costs a plain and an upstream batch, as two companies are within the limit
    // of eight.
    EXPECT_EQ(declare.batches().size(), 2);
    session.setPeriod(QStringLiteral("2025-04"));
    waitLoaded();
    // Returning to April reads the ledger anew: two vouchers less the one audited meanwhile.
    EXPECT_EQ(tile(a)->auditButton()->text(), QStringLiteral("待审核 1"));
}

TEST_F(WorkbenchPageTest, TodoButtonsChooseTheCompanyThenLeadToItsWorkUnlessTheNavigationIsLocked)
{
    const QString a = taxIdOf(1), b = taxIdOf(2);
    addCompany(QStringLiteral("A 甲公司"), a);
    addCompany(QStringLiteral("B 乙公司"), b);
    openWorkbench();
    ASSERT_EQ(session.currentCompany()->taxId, a); // the first company, as none was current

    const QString reason = QStringLiteral("正在初始化期初余额，请勿切换页面");
    session.setNavigationLocked(true, reason);
    click(tile(b)->auditButton());
    // The company is chosen before the navigation is refused, so the choice stands although the
    // section does not change.
    EXPECT_EQ(session.currentCompany()->taxId, b);
    EXPECT_EQ(shell->current(), QStringLiteral("workbench"));
    EXPECT_EQ(toast(), reason);

    session.setNavigationLocked(false);
    struct Case {
        QString taxId;
        // A pointer to the accessor, not to a button, because the tile is looked up only when the
        // case runs.
        TodoButton *(WorkbenchRowTile::*button)() const;
        QString section;
    };
    // The current company is b at the start and the cases go a, b, a, so every click has to change
    // it.
    for (const Case &c : {Case{a, &WorkbenchRowTile::auditButton, "vouchers"},
                          Case{b, &WorkbenchRowTile::postingButton, "posting"},
                          Case{a, &WorkbenchRowTile::declareButton, "declare"}}) {
        // The previous case left the workbench, and tile() needs it to be current again.
        shell->selectNav(QStringLiteral("workbench"));
        waitLoaded();
        click((tile(c.taxId)->*c.button)());
        EXPECT_EQ(session.currentCompany()->taxId, c.taxId);
        EXPECT_EQ(shell->current(), c.section);
    }
}

// Only the latest-started load shows its result: a slow answer for an older period is dropped.
TEST_F(WorkbenchPageTest, ALoadThatEndsLastButStartedFirstChangesNothing)
{
    const QString a = taxIdOf(1);
    addCompany(QStringLiteral("甲公司"), a);
    addUnauditedVoucher(a, "2025-04");
    // April answers 400 ms late with everything declared, May at once with nothing declared, so
    // the two loads end in reverse order and their results differ.
    server->on("POST", "/api/v1/declare/period_status/batch", [a](const RecordedRequest &request) {
        const bool april = request.json()["period"].toString() == QStringLiteral("202504");
        const QJsonArray list{DeclareServer::declared(a, april, april)};
        return april ? TestReply::envelope(list).withDelay(std::chrono::milliseconds(400)) : TestReply::envelope(list);
    });
    // Not openWorkbench(), which would wait for the April load to finish; the period has to change
    // while it is running.
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !declare.batches().isEmpty(); }, 5000));
    session.setPeriod(QStringLiteral("2025-05"));
    waitLoaded(); // both loads, the April one ending last
    // The only voucher is in April, so a late April result would show 1 here. In the next check
    // May's 个税 is still open, giving 1, where April's answer would have left nothing to declare.
    EXPECT_EQ(tile(a)->auditButton()->text(), QStringLiteral("待审核 0"));
    EXPECT_EQ(tile(a)->declareButton()->text(), QStringLiteral("待申报 1"));
}

TEST_F(WorkbenchPageTest, ALedgerFailureIsShownAndTheRowsStay)
{
    addCompany(QStringLiteral("甲公司"), taxIdOf(1));
    openWorkbench();
    // Closed only after a successful load, so there is a row on screen that the failing refresh
    // could have removed.
    await(ledger.closeDatabase());
    refresh();
    ASSERT_TRUE(page()->errorText());
    EXPECT_TRUE(page()->errorText()->contains(QStringLiteral("LocalLedger 未初始化"))) << page()->errorText()->toStdString();
    EXPECT_EQ(page()->rows().size(), 1u);
    EXPECT_TRUE(tile(taxIdOf(1)));
}

TEST_F(WorkbenchPageTest, ScreenshotsInLightAndDark)
{
    addCompany(QStringLiteral("杭州示例科技有限公司"), taxIdOf(1));
    addCompany(QStringLiteral("宁波示例贸易有限公司"), taxIdOf(2), QStringLiteral("一般纳税人"));
    addCompany(QStringLiteral("温州示例咨询服务有限公司"), taxIdOf(3));
    // Only the upstream answer is set, so the declared chips below depend on the second request.
    declare.setStatus(taxIdOf(2), DeclareServer::declared(taxIdOf(2), true, true), true);
    addUnauditedVoucher(taxIdOf(1), "2025-04");
    addPendingPosting(taxIdOf(3), "P-9");
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // The shell is built anew under each theme. The pointer is cleared because page() tests it
        // while open() has not yet supplied another.
        delete shell;
        shell = nullptr;
        open();
        waitLoaded();
        window.resize(1280, 800);
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "workbench_dark" : "workbench_light");
        // Samples a pixel near the bottom right corner, which must show the plain window
        // background of the theme just applied.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(tile(taxIdOf(2))->chipLabels(), (QStringList{"企税·已申报", "个税·已申报"}));
        EXPECT_EQ(tile(taxIdOf(1))->auditButton()->text(), QStringLiteral("待审核 1"));
        EXPECT_EQ(tile(taxIdOf(3))->postingButton()->text(), QStringLiteral("待分录 1"));
    }
    // The loop ends in dark, so the light theme is put back for whatever runs next in this
    // process.
    AppTheme::light().apply();
}

} // namespace
