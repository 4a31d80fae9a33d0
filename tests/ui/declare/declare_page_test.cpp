// The declaration screen driven as a user would: what it loads and shows for a company and period,
// and the declaration runs it starts on the test server.

#include "declare_screen_fixture.h"

#include "main_window.h"
#include "local/attachment_store.h"
#include "local/books_hold.h"
#include "models/declare_task.h"
#include "session/books_of_call.h"
#include "support/stored_attachments.h"
#include "support/table_pixels.h"
#include "widgets/app_theme.h"
#include "widgets/mac_text_field.h"
#include "widgets/sticky_header_table.h"
#include "window_placement.h"

#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

// Presses the declaration screen's own buttons and compares the result on screen with what the
// test server recorded and the ledger stored. A test sets the company first, then opens the page
// for a period, clicks, waits for the banner and then for the page to go idle; checks made before
// that idle point could see a load still under way. Answers from file dialogs, server replies and
// task outcomes have to be set before the click that uses them. Task polls run on a clock the test
// steps itself. Where a screen part is used across reloads it is mostly fetched from the page
// again, not held as a pointer.
class DeclarePageTest : public DeclareScreenFixture {
protected:
    // Picks a new profit statement file with the row's upload button.
    void pickProfitReport(NormalTaxBody *body)
    {
        // The name carries the statement type as a user's file would, but the content is just four
        // letters: the pick flow handles the file as bytes and needs no real workbook. The helper
        // has to return void, because ASSERT_TRUE leaves the function with a bare return.
        const QString path = picked.filePath(QStringLiteral("利润表.xlsx"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("xlsx");
        file.close();
        // The dialog's answer is set before the click, since the click is what asks for it. The
        // banner is cleared too, so a wait in the caller cannot be met by text left from an
        // earlier step.
        dialogs.chosenFiles = {path};
        clearToast();
        click(body->reportRow("profit")->uploadButton());
    }

    // Kept as a member so the picked file outlives the helper: the page may still be reading it
    // after the click has returned. Its folder is removed with the fixture at the end of each
    // test.
    QTemporaryDir picked;
};

// The hint takes the place of the sections, so taxSection() is null here; with no tax ID to ask
// about, opening the page must not send a declaration request either.
TEST_F(DeclarePageTest, WithoutACompanyOnlyTheHintShowsAndNothingIsAsked)
{
    // Deselected before the page opens, so that its first load already runs without a company.
    session.selectCompany(std::nullopt);
    openDeclare(QStringLiteral("2025-04"));
    auto *hint = page()->content()->findChild<QLabel *>(QStringLiteral("declareNoCompany"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), QStringLiteral("请先在企业管理选择企业"));
    EXPECT_FALSE(page()->taxSection());
    EXPECT_TRUE(declare.declarationRequests().isEmpty());
}

// Small-scale companies file enterprise tax by quarter, in months 1, 4, 7 and 10, so period
// 2025-05 is outside the filing season. The section still shows its normal body, but with the
// button disabled and the reason as subtitle.
TEST_F(DeclarePageTest, ASmallScaleCompanyInMayCannotDeclareAndUploadsShowTheHint)
{
    // The last argument picks the package: 0 gives the normal one with NormalTaxBody, 1 in the
    // tests below gives the zero one with ZeroTaxBody.
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("小规模纳税人"), 0);
    openDeclare(QStringLiteral("2025-05"));
    const QString hint = QStringLiteral("小规模纳税人仅在 1/4/7/10 月征期可申报企税（当前属期为 5月）");
    DeclareSection *tax = page()->taxSection();
    ASSERT_TRUE(tax);
    EXPECT_EQ(chipLabels(tax), (QStringList{"正常申报套餐", "小规模·季报", "企税·非征期"}));
    // The expected colour comes from a throwaway chip of the same tone, so a change of theme does
    // not break the check; its text "x" plays no part.
    EXPECT_EQ(tax->chips()[2]->fillColor(), StatusChip("x", StatusChipTone::neutral).fillColor());
    EXPECT_EQ(tax->subtitle(), hint);
    auto *body = qobject_cast<NormalTaxBody *>(tax->body());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->declareButton()->text(), QStringLiteral("本属期不可申报企税"));
    EXPECT_FALSE(body->declareButton()->isEnabled());
    // The upload button still takes clicks, unlike the declare button. It answers with the hint
    // before opening a file dialog, which is why openRequests stays empty.
    click(body->reportRow("balance")->uploadButton());
    EXPECT_TRUE(waitToast(hint));
    EXPECT_TRUE(dialogs.openRequests.isEmpty());
    EXPECT_TRUE(declare.runs().isEmpty());
}

// Follows one zero declaration from click to banner. A paused task ends the polling just as a
// finished one does, and its banner carries the status, the message and the task ID so the user
// can follow it up.
TEST_F(DeclarePageTest, AZeroCompanyRunsTaxZeroAndAPausedTaskIsToldWithItsIdAndRefreshesNothing)
{
    useCompany(QStringLiteral("杭州零申报有限公司"), QStringLiteral("小规模纳税人"), 1);
    declare.setStatus(kTaxId, DeclareServer::declared(kTaxId, false, false), true);
    // The final 2 goes with the two nextTaskPoll() calls below; the timeout test passes kNeverEnds
    // in the same place.
    declare.setRunTask(QStringLiteral("paused"), QStringLiteral("需要税局短信验证"), 2);
    openDeclare(QStringLiteral("2025-04"));
    DeclareSection *tax = page()->taxSection();
    EXPECT_EQ(chipLabels(tax), (QStringList{"零申报套餐", "小规模·季报", "企税·未申报"}));
    EXPECT_EQ(tax->chips()[2]->fillColor(), StatusChip("x", StatusChipTone::warning).fillColor());
    auto *body = qobject_cast<ZeroTaxBody *>(tax->body());
    ASSERT_TRUE(body);
    // Taken after the opening load, so a later equal count proves that the run itself caused no
    // further status read.
    const int statusReads = declare.statusReads().size();

    click(body->declareButton());
    // The run has to reach the server before the clock is stepped. Until the polls are answered
    // the page stays busy and the progress sheet stays up, which is checked in this gap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return declare.runs().size() == 1; }, 5000));
    EXPECT_TRUE(page()->isBusy());
    EXPECT_TRUE(sheet_input::visibleSheet(&window, QStringLiteral("declareProgress")));
    const QJsonObject sent = declare.runs()[0].json();
    EXPECT_EQ(sent["goal"].toString(), QStringLiteral("tax_zero"));
    // The page's period 2025-04 goes over the wire without its dash, as 202504.
    EXPECT_EQ(sent["period"].toString(), QStringLiteral("202504"));
    EXPECT_EQ(sent["tax_id"].toString(), kTaxId);
    // A zero declaration has no figures to send, so the key is absent altogether, unlike the
    // normal run in the next test, which carries its statements there.
    EXPECT_FALSE(sent.contains("reports"));
    nextTaskPoll();
    nextTaskPoll();
    EXPECT_TRUE(waitToast(QStringLiteral("企税零申报 paused：需要税局短信验证（任务 DCL-1）")));
    waitIdle();
    EXPECT_FALSE(sheet_input::visibleSheet(&window, QStringLiteral("declareProgress")));
    // The server's status was not read again, so the chip checked next still shows what the
    // opening load found.
    EXPECT_EQ(declare.statusReads().size(), statusReads);
    EXPECT_EQ(chipLabels(page()->taxSection())[2], QStringLiteral("企税·未申报"));

    // A success is told with its message; an enterprise-tax run still refreshes nothing.
    declare.setRunTask(QStringLiteral("success"), QString());
    // The body is taken from the page afresh and the pointer from before the first run is not used
    // again.
    click(qobject_cast<ZeroTaxBody *>(page()->taxSection()->body())->declareButton());
    EXPECT_TRUE(waitToast(QStringLiteral("企税零申报 成功：success")));
    waitIdle();
    EXPECT_EQ(declare.statusReads().size(), statusReads);
}

// Covers both gates of a normal run: without figures in the books nothing is sent, and with them
// the registered files go up before the run that relies on them.
TEST_F(DeclarePageTest, TaxFlowNeedsFiguresInTheBooksAndSendsTheRegisteredFilesFirst)
{
    // A general taxpayer may declare in May, where the small-scale company above could not, so the
    // button is live for the same period.
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("一般纳税人"), 0);
    openDeclare(QStringLiteral("2025-05"));
    // Looks the body up at each use, because the test changes periods and registers files in
    // between, and a stored pointer could refer to a body no longer shown.
    auto body = [&] { return qobject_cast<NormalTaxBody *>(page()->taxSection()->body()); };
    EXPECT_EQ(body()->declareButton()->text(), QStringLiteral("从账本一键申报"));
    click(body()->declareButton());
    EXPECT_TRUE(waitToast(QStringLiteral("账本暂无可用报表数据，请先录入凭证后再申报")));
    waitIdle();
    EXPECT_TRUE(declare.runs().isEmpty());
    EXPECT_FALSE(sheet_input::visibleSheet(&window, QStringLiteral("declareProgress")));

    // A statement file picked and registered; a second registration with a blank path is skipped.
    sale(QStringLiteral("2025-05"), QStringLiteral("1,200.00"));
    // The sale just booked for 1,200.00 gives the books figures for May; it comes back as the
    // income amount in the run's request.
    pickProfitReport(body());
    EXPECT_TRUE(waitToast(QStringLiteral("利润表已上传")));
    waitIdle();
    EXPECT_EQ(dialogs.openRequests.last().confirmText, QStringLiteral("选择报表"));
    ASSERT_TRUE(page()->reportFiles().contains("profit"));
    const DeclareReportFile registered = page()->reportFiles().value("profit");
    // The stored copy lies in a folder named after period and statement type, here
    // declare_2025-05_profit, not in the folder the user picked from.
    EXPECT_EQ(QFileInfo(registered.filePath).dir().dirName(), QStringLiteral("declare_2025-05_profit"));
    EXPECT_EQ(body()->reportRow("profit")->fileText(), registered.fileName);
    EXPECT_EQ(body()->reportRow("profit")->uploadButton()->text(), QStringLiteral("更换"));
    // Written straight to the ledger, behind the page's back, with a path of two spaces. The page
    // learns of it only on its next load.
    await(ledger.upsertDeclareReport(QStringLiteral("空.xlsx"), QStringLiteral("  "), QStringLiteral("2025-05"),
                                     QStringLiteral("cashflow"), kTaxId));
    // Going to June and back forces that load; setting May alone would be no change of period.
    session.setPeriod(QStringLiteral("2025-06"));
    session.setPeriod(QStringLiteral("2025-05"));
    waitIdle();
    // A record whose path is blank counts as no file: the row offers nothing to clear, and the run
    // below must not try to upload it.
    EXPECT_EQ(body()->reportRow("cashflow")->fileText(), QStringLiteral("未上传"));
    EXPECT_FALSE(body()->reportRow("cashflow")->clearButton());

    // Drops the upload made when the file was picked, so the list below holds only what the
    // declare click sends.
    server->clearRequests();
    click(body()->declareButton());
    EXPECT_TRUE(waitToast(QStringLiteral("企税正常申报 成功：success")));
    waitIdle();
    const QList<RecordedRequest> sent = declare.declarationRequests();
    // Exactly three requests: the blank cashflow record adds no fourth. The order matters as well,
    // since the file must be with the server before the run starts.
    ASSERT_EQ(sent.size(), 3); // the file, the run, its task
    EXPECT_EQ(sent[0].path, QStringLiteral("/api/v1/declare/reports"));
    EXPECT_EQ(sent[0].json()["file_name"].toString(), registered.fileName);
    EXPECT_EQ(sent[0].json()["report_type"].toString(), QStringLiteral("profit"));
    EXPECT_EQ(sent[1].path, QStringLiteral("/api/v1/declare/run"));
    const QJsonObject reports = sent[1].json()["reports"].toObject();
    EXPECT_EQ(reports["granularity"].toString(), QStringLiteral("month"));
    // The booked 1,200.00 arrives as the number 1200 in the first income row, so the figures come
    // from the books and not from the four-byte file.
    EXPECT_EQ(reports["income"].toArray()[0].toObject()["period_amount"].toDouble(), 1200);

    // Clearing a file is local only.
    server->clearRequests();
    // The request log was emptied just before, so an empty reports() afterwards shows that
    // removing the file told the server nothing.
    click(body()->reportRow("profit")->clearButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->reportFiles().contains("profit"); }, 5000));
    waitIdle();
    EXPECT_TRUE(declare.reports().isEmpty());
    screenshots(QStringLiteral("declare_normal_wide"));
}

// Traces a payroll of six lines into five stored people. Those without an ID number get a
// placeholder in the ledger, which the page shows as an empty cell and counts as missing when a
// declaration is submitted.
TEST_F(DeclarePageTest, APayrollSyncKeepsPlaceholdersAtTheirPositionsAndARunRefusesMissingIds)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("小规模纳税人"), 0);
    // The last line, 合计, is the sheet's total (8000 + 6000 + 5000 + 4000 + 3000 = 26000) and must
    // not become a person. 李四 and 赵六 have no ID number; 张三, 李四 and 钱七 have contributions. Hence
    // the banner's 5, 2 and 3.
    declare.setPayroll(kTaxId, QJsonArray{DeclareServer::payrollPerson("张三", "330101199001011234", 8000, 640, 160, 40, 960),
                                         DeclareServer::payrollPerson("李四", "", 6000, 480, 120, 30, 0),
                                         DeclareServer::payrollPerson("王五", "330101199202021234", 5000),
                                         DeclareServer::payrollPerson("赵六", "", 4000),
                                         DeclareServer::payrollPerson("钱七", "330101199303031234", 3000, 0.125),
                                         DeclareServer::payrollPerson("合计", "", 26000)});
    openDeclare(QStringLiteral("2025-05"));
    auto body = [&] { return qobject_cast<NormalIitBody *>(page()->iitSection()->body()); };
    ASSERT_TRUE(body());
    click(button(QStringLiteral("从工资表同步")));
    EXPECT_TRUE(waitToast(QStringLiteral("已同步 5 人（缺证 2；社保专项 3 人）")));
    waitIdle();

    const std::vector<IitEmployeeRow> stored = storedRoster(QStringLiteral("2025-05"));
    ASSERT_EQ(stored.size(), 5u);
    // The placeholder's number is the person's position from zero, not a count of the missing: 李四
    // at 1 and 赵六 at 3 get 1 and 3, not 0 and 1. This keeps two people without ID numbers apart.
    EXPECT_EQ(stored[1].zzhm, QStringLiteral("__pending__1"));
    EXPECT_EQ(stored[3].zzhm, QStringLiteral("__pending__3"));
    EXPECT_EQ(stored[0].zzhm, QStringLiteral("330101199001011234"));
    EXPECT_EQ(stored[0].source, QStringLiteral("payroll"));
    // The four contributions are shown as one sum: 640 + 160 + 40 + 960 = 1800.
    EXPECT_EQ(body()->cellText(0, 5), QStringLiteral("1800.00"));
    // 0.125 lies exactly halfway between two cents and can be held exactly in a double, so this
    // pins the rounding: halves go up to 0.13, not to the even 0.12.
    EXPECT_EQ(body()->cellText(4, 5), QStringLiteral("0.13"));
    EXPECT_EQ(body()->cellText(1, 3), QString());
    EXPECT_EQ(body()->cellText(2, 1), QStringLiteral("员工"));
    EXPECT_EQ(body()->cellText(2, 10), QStringLiteral("—"));

    // A reload shows the placeholders as empty ID numbers.
    session.setPeriod(QStringLiteral("2025-06"));
    waitIdle();
    // The roster belongs to a period, so June is empty although May has just been synced; this
    // also proves that the next step really reads May again.
    EXPECT_TRUE(page()->roster().empty());
    session.setPeriod(QStringLiteral("2025-05"));
    waitIdle();
    ASSERT_EQ(page()->roster().size(), 5u);
    // The ledger still holds the placeholder; it is turned into an empty string on loading, so no
    // made-up ID number reaches the screen.
    EXPECT_EQ(page()->roster()[1].zzhm, QString());
    EXPECT_EQ(page()->roster()[3].zzhm, QString());
    EXPECT_EQ(body()->cellText(3, 3), QString());
    EXPECT_TRUE(page()->iitSection()->findChild<QLabel *>(QStringLiteral("declareDanger")));

    // Both empty ID numbers are counted and the refusal comes before any run is sent.
    click(button(QStringLiteral("提交个税申报")));
    EXPECT_TRUE(waitToast(QStringLiteral("有 2 人缺少姓名或证件号，请补全后再申报")));
    waitIdle();
    EXPECT_TRUE(declare.runs().isEmpty());
    screenshots(QStringLiteral("declare_payroll_wide"));
    // Narrow enough for the two sections to stack, so the same roster is also pictured in one
    // column.
    window.resize(900, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page()->isTwoColumn(); }, 2000));
    screenshots(QStringLiteral("declare_payroll_narrow"));
}

// The roster in the runner's window on the screens bookkeepers have (1024 x 768 and 1366 x 768,
// under a title bar, and maximised on the wider one): every figure in view shows whole, at any
// sideways scroll; a column of figures the card's edge would cut is left blank; the name and the ID
// number give way only where that spares the table a sideways scroll (the stacked cards at 1024):
// where it scrolls all the same, they keep 72 and 140 at least, and every 18-character ID number
// shows whole wherever its column is in view.
TEST_F(DeclarePageTest, TheRosterNeverShowsPartOfAFigureNorOfAnIdNumber)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("小规模纳税人"), 0);
    // Five-digit income and full 18-character ID numbers, one ending in X, make the columns about
    // as wide as real ones. Short figures could fit everywhere and leave the cutting rule untried.
    declare.setPayroll(kTaxId, QJsonArray{DeclareServer::payrollPerson("张三", "330101199001011234", 18000, 1440, 360, 90, 1800),
                                         DeclareServer::payrollPerson("欧阳明月", "33010619851231888X", 6000, 480, 120, 30, 0),
                                         DeclareServer::payrollPerson("王五", "330101199202021234", 5000, 400, 100, 25, 960)});
    openDeclare(QStringLiteral("2025-05"));
    click(button(QStringLiteral("从工资表同步")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->roster().size() == 3; }, 5000)) << toastText().toStdString();
    waitIdle();
    // The columns of amounts, which may be blank but never cut; name and ID number follow the
    // width rules checked separately.
    const QList<int> figures{4, 5, 6, 7, 8, 9};
    const int nameColumn = 2;
    const int idColumn = 3;
    const QMargins titleBar(1, 29, 1, 1);
    const QSize least(MainWindow::kMinWidth, MainWindow::kMinHeight);
    // The first two sizes are what the placement code gives for each screen once the title bar's
    // margins are taken off. The third is the 1366 x 768 screen less those same margins: 1 + 1
    // across and 29 + 1 down.
    const QSize sizes[] = {WindowPlacement::within({0, 0, 1024, 768}, titleBar, MainWindow::kDefaultSize, least).geometry.size(),
                           WindowPlacement::within({0, 0, 1366, 768}, titleBar, MainWindow::kDefaultSize, least).geometry.size(),
                           {1366 - 2, 768 - 30}};
    // Counts the sizes at which the table scrolls. Several checks below run only in that case, so
    // the final count keeps them from being skipped unnoticed.
    int scrolledSizes = 0;
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        QTest::qWait(50);
        waitIdle();
        // Fetched again for each size, since the resize may have moved the page between one and
        // two columns.
        auto *body = qobject_cast<NormalIitBody *>(page()->iitSection()->body());
        ASSERT_TRUE(body && body->table());
        StickyHeaderTable *table = body->table();
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible() && table->viewport()->width() > 100; }, 2000));
        // The table can sit inside more than one scroll area, so every ancestor of that kind is
        // asked to bring it into view.
        for (QWidget *up = table->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(table);
        }
        QTest::qWait(50);
        // The pixel check reads the window as drawn. If part of the table were outside the view, a
        // cut figure there would go unseen, so full visibility is a precondition.
        ASSERT_EQ(table->visibleRegion().boundingRect(), table->rect()) << "the table is in view";
        QScrollBar *sideways = table->horizontalScrollBar();
        const bool scrolls = sideways->maximum() > 0;
        scrolledSizes += scrolls ? 1 : 0;
        if (scrolls) {
            QStringList names;
            for (int row = 0; row < table->model()->rowCount(); ++row)
                names << table->model()->index(row, nameColumn).data().toString();
            const QFont nameFont = table->model()->index(0, nameColumn).data(Qt::FontRole).value<QFont>();
            // A name column narrower than 72 is fine when the longest name needs less: names
            // needing 60 allow 60, names needing 90 still require 72.
            EXPECT_GE(table->columnWidth(nameColumn), std::min(72.0, wholeTextColumnWidth(names, nameFont)))
                << "the name keeps its width where the table scrolls";
            EXPECT_GE(table->columnWidth(idColumn), 140) << "the ID number keeps its width where the table scrolls";
        }
        int idWholeInView = 0;
        // Visits positions 37 apart and always ends on the last one: with a maximum of 100 it
        // tries 0, 37, 74 and 100. With nothing to scroll the maximum is 0 and the body runs once.
        for (int value = 0;; value = std::min(value + 37, sideways->maximum())) {
            sideways->setValue(value);
            EXPECT_EQ(table_pixels::cutFigures(table, figures, &window), QStringList()) << "scrolled " << value;
            const int left = table->columnViewportPosition(idColumn);
            // Only positions with the whole ID column inside the viewport count. At left 20 and
            // width 150 in a viewport of 160 the column ends at 170, so that position is passed
            // over.
            if (scrolls && left >= 0 && left + table->columnWidth(idColumn) <= table->viewport()->width()) {
                ++idWholeInView;
                for (int row = 0; row < table->model()->rowCount(); ++row) {
                    const QModelIndex cell = table->model()->index(row, idColumn);
                    const QString id = cell.data().toString();
                    // The room for text is the column width less the padding on both sides,
                    // measured in the cell's own font.
                    EXPECT_LE(QFontMetrics(cell.data(Qt::FontRole).value<QFont>()).horizontalAdvance(id),
                              table->columnWidth(idColumn) - 2 * StickyHeaderTable::kCellPaddingX)
                        << id.toStdString() << " cut, scrolled " << value;
                }
            }
            if (value == sideways->maximum())
                break;
        }
        // Without this, a table whose ID column never came fully into view would pass the width
        // check by never reaching it.
        EXPECT_TRUE(!scrolls || idWholeInView > 0) << "the ID numbers are in view at some scroll";
        saveWidgetScreenshot(&window, QStringLiteral("declare_roster_%1").arg(size.width()));
    }
    EXPECT_EQ(scrolledSizes, 2) << "the roster scrolls sideways at 1366 x 768, under a title bar and maximised";
}

// Removal works on what the user sees as one person: rows alike in name, missing ID number and
// income go together, and removing a partner's row also takes the partner out of the company's
// list.
TEST_F(DeclarePageTest, RemovingARowTakesItsTwinsAndAPartnerRowItsPartner)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("小规模纳税人"), 0);
    const QString period = QStringLiteral("2025-05");
    auto person = [&](const QString &name, const QString &id, double income, const QString &role = "employee") {
        IitEmployeeRow row;
        row.taxId = kTaxId;
        row.period = period;
        row.xm = name;
        row.zzhm = id;
        row.sre = income;
        row.role = role;
        return row;
    };
    // The first two 李四 rows differ only in their placeholder, so they are twins; the third has
    // another income, 6500, and must stay.
    await(ledger.replaceIitEmployees({person("李四", "__pending__0", 6000), person("李四", "__pending__1", 6000),
                                      person("李四", "__pending__2", 6500), person("周八", "330101198001011234", 1),
                                      person("吴九", "33010119800202123x", 0, "partner")},
                                     period, kTaxId));
    DeclarePartnerItem partner;
    partner.name = QStringLiteral("吴九");
    // The partner's ID number ends in a capital X while the roster row's ends in a small one, so
    // the two are matched only if case is ignored.
    partner.sfz = QStringLiteral("33010119800202123X");
    DeclarePartnerItem other = partner;
    other.name = QStringLiteral("郑十");
    other.sfz = QStringLiteral("330101198003031234");
    await(ledger.replaceDeclarePartners({partner, other}, kTaxId));
    openDeclare(period);
    auto removeButtons = [&] { return page()->iitSection()->findChildren<MacButton *>(QStringLiteral("rosterRemoveButton")); };
    ASSERT_EQ(removeButtons().size(), 5);

    click(removeButtons()[0]);
    // Five rows become three from one click: the clicked row and its twin are gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedRoster(period).size() == 3; }, 5000));
    std::vector<IitEmployeeRow> stored = storedRoster(period);
    EXPECT_EQ(stored[0].xm, QStringLiteral("李四"));
    EXPECT_EQ(stored[0].sre, 6500);
    // The remaining 李四 had placeholder 2 and now stands first, so saving has numbered the
    // placeholders anew by position.
    EXPECT_EQ(stored[0].zzhm, QStringLiteral("__pending__0"));

    // The buttons are looked up again after the first removal. Index 2 is now 吴九, behind 李四 and
    // 周八.
    click(removeButtons()[2]); // 吴九, a partner
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->partners().size() == 1; }, 5000));
    EXPECT_EQ(page()->partners()[0].name, QStringLiteral("郑十"));
    // The page's list was checked above; this confirms that the ledger lost the partner too, and
    // the next line that the roster went from three rows to two.
    EXPECT_EQ(await(ledger.listDeclarePartners(kTaxId)).size(), 1u);
    EXPECT_EQ(storedRoster(period).size(), 2u);
}

// The time limit is reached on the test's clock, so no real waiting is needed. The banner gives
// the task ID because the task may still be going on at the server.
TEST_F(DeclarePageTest, ATaskThatNeverEndsTimesOutOnTheClockWithItsId)
{
    useCompany(QStringLiteral("杭州零申报有限公司"), QStringLiteral("一般纳税人"), 1);
    declare.setRunTask(QStringLiteral("success"), QString(), DeclareServer::kNeverEnds);
    openDeclare(QStringLiteral("2025-05"));
    click(qobject_cast<ZeroTaxBody *>(page()->taxSection()->body())->declareButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return declare.runs().size() == 1; }, 5000));
    const QString expected = QStringLiteral("任务超时，请稍后查看：DCL-1");
    // The bound of 100 rounds makes the test fail instead of looping forever if the timeout never
    // comes.
    for (int i = 0; i < 100 && toastText() != expected; ++i) {
        // The clock is moved only once the page is asleep on it, so each tick wakes a poll that is
        // already waiting. The banner is the other way out, because after the timeout no further
        // sleep will come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() > 0 || toastText() == expected; }, 2000)) << i;
        if (toastText() != expected)
            tick(DeclareApi::pollInterval);
    }
    EXPECT_TRUE(waitToast(expected));
    waitIdle();
    EXPECT_FALSE(sheet_input::visibleSheet(&window, QStringLiteral("declareProgress")));
}

// Two loads overlap and end in the reverse of their starting order. The page has to keep the
// result of the one started last, not the one that happens to finish last.
TEST_F(DeclarePageTest, TheLatestStartedLoadIsTheOneShown)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("小规模纳税人"), 0);
    IitEmployeeRow row;
    row.xm = QStringLiteral("六月的人");
    row.zzhm = QStringLiteral("330101199001011234");
    // Only June gets a person, so a roster of one row shows that June's load has been applied;
    // July's late result would empty it.
    await(ledger.replaceIitEmployees({row}, QStringLiteral("2025-06"), kTaxId));
    openDeclare(QStringLiteral("2025-05"));
    // The load of July waits for a slow answer; June starts after it and ends first.
    declare.setXphoneDelay(std::chrono::milliseconds(600));
    session.setPeriod(QStringLiteral("2025-07"));
    // July's request must be at the server while the 600 ms delay is in force. Were the delay
    // lifted earlier, July could answer at once and the loads would not overlap.
    ASSERT_TRUE(server->waitForRequests(server->requests().size() + 1));
    declare.setXphoneDelay(std::chrono::milliseconds(0));
    session.setPeriod(QStringLiteral("2025-06"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->roster().size() == 1; }, 5000));
    // Waits longer than the 600 ms delay, so that the checks below run after the stale answer has
    // had its chance to overwrite June.
    QTest::qWait(900); // the July answer arrives and is dropped
    EXPECT_FALSE(page()->isLoading());
    ASSERT_EQ(page()->roster().size(), 1u);
    EXPECT_EQ(page()->roster()[0].xm, QStringLiteral("六月的人"));
}

TEST_F(DeclarePageTest, TwoColumnsFrom960AndOfflineTheBodiesRestBehindANotice)
{
    useCompany(QStringLiteral("杭州零申报有限公司"), QStringLiteral("小规模纳税人"), 1);
    openDeclare(QStringLiteral("2025-04"));
    // The width of everything beside the page. Adding it to the wanted page width lets the test
    // set the page to the pixel.
    const int chrome = window.width() - page()->width();
    // Margins aside, this leaves 959 for the content, one pixel short of two columns; the next
    // resize adds that pixel. One scroll area then becomes two, one for each column.
    window.resize(chrome + 2 * DeclarePage::kMargin + 959, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->width() == 2 * DeclarePage::kMargin + 959; }, 2000));
    EXPECT_FALSE(page()->isTwoColumn());
    EXPECT_EQ(page()->content()->findChildren<QScrollArea *>(QStringLiteral("declareScroll")).size(), 1);
    screenshots(QStringLiteral("declare_zero_narrow"));
    window.resize(chrome + 2 * DeclarePage::kMargin + 960, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->isTwoColumn(); }, 2000));
    EXPECT_EQ(page()->content()->findChildren<QScrollArea *>(QStringLiteral("declareScroll")).size(), 2);
    EXPECT_TRUE(page()->phoneBar()->openButton()->isEnabled());
    screenshots(QStringLiteral("declare_zero_wide"));

    // Signed out, a new visit asks the server nothing and the bodies take no input.
    await(auth.logout());
    // Forgets the requests made up to and including the logout, so the check below sees only what
    // the new visit asks.
    server->clearRequests();
    // Leaving for the settings and returning makes this a fresh visit, with its own load in the
    // signed-out state.
    shell->selectNav(QStringLiteral("settings"));
    shell->selectNav(QStringLiteral("declare"));
    waitIdle();
    EXPECT_TRUE(declare.declarationRequests().isEmpty());
    EXPECT_EQ(page()->content()->findChildren<QLabel *>(QStringLiteral("declareOfflineNotice")).size(), 2);
    EXPECT_EQ(page()->content()->findChildren<QLabel *>(QStringLiteral("declareOfflineNotice"))[0]->text(),
              QStringLiteral("需登录并联网后才能申报"));
    EXPECT_FALSE(page()->taxSection()->body()->isEnabled());
    EXPECT_FALSE(page()->phoneBar()->openButton()->isEnabled());
    EXPECT_FALSE(page()->phoneBar()->initialiseButton()->isEnabled());
    // The chips fall back to "not queried" instead of repeating the state read while signed in.
    EXPECT_EQ(chipLabels(page()->taxSection())[2], QStringLiteral("企税·未查询"));
    EXPECT_EQ(chipLabels(page()->iitSection())[0], QStringLiteral("未查询"));
}

} // namespace

namespace {

// Three failures at successive stages: the file cannot be read, the server refuses it, the ledger
// refuses the record. After each the user is told, and whatever the earlier stages had stored is
// taken back.
TEST_F(DeclarePageTest, AFailedPickOrReadIsToldAndRegistersNothing)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("一般纳税人"), 0);
    openDeclare(QStringLiteral("2025-05"));
    auto *body = qobject_cast<NormalTaxBody *>(page()->taxSection()->body());
    // The folder does not exist, so opening the file fails before anything is copied or sent.
    const QString missing = QDir::temp().filePath(QStringLiteral("orvane-no-such-dir/利润表.xlsx"));
    dialogs.chosenFiles = {missing};
    click(body->reportRow("profit")->uploadButton());
    // Only the start of the banner is compared, so any reason that follows the path is left open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith(QStringLiteral("无法读取文件：") + missing); }, 5000));
    EXPECT_TRUE(declare.reports().isEmpty());
    EXPECT_TRUE(await(ledger.listDeclareReports(QStringLiteral("2025-05"), kTaxId)).empty());

    // The server refusing the file: its copy goes again, never registered.
    server->on("POST", "/api/v1/declare/reports", TestReply::failure(500, QStringLiteral("报表类型不支持")));
    // A snapshot of the attachment files; an equal list after a failed upload shows that the
    // stored copy was removed again.
    const QStringList filesBefore = storedAttachmentFiles();
    pickProfitReport(body);
    EXPECT_TRUE(waitToast(QStringLiteral("报表类型不支持")));
    EXPECT_TRUE(await(ledger.listDeclareReports(QStringLiteral("2025-05"), kTaxId)).empty());
    EXPECT_EQ(body->reportRow("profit")->fileText(), QStringLiteral("未上传"));
    EXPECT_EQ(storedAttachmentFiles(), filesBefore);

    // The books refusing its record: the same.
    server->on("POST", "/api/v1/declare/reports", TestReply::envelope());
    // The trigger makes SQLite abort each insert into the report table. The server now accepts the
    // file, so the failure falls on the last stage, after the copy and the upload.
    auto planting = ledger.withDb([](SqliteDatabase &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_reports BEFORE INSERT ON local_declare_reports "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    await(std::move(planting));
    pickProfitReport(body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith(QStringLiteral("报表登记失败：")); }, 5000));
    EXPECT_EQ(storedAttachmentFiles(), filesBefore);

}


// A pick while a switch, restore or clear holds the books is refused before anything is stored.
TEST_F(DeclarePageTest, APickWhileTheBooksAreHeldStoresNothing)
{
    // With the hold taken, the pick is turned away at its first step, so neither an attachment
    // copy nor a request to the server may appear.
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("一般纳税人"), 0);
    openDeclare(QStringLiteral("2025-05"));
    auto *body = qobject_cast<NormalTaxBody *>(page()->taxSection()->body());
    const QStringList filesBefore = storedAttachmentFiles();
    // The hold lasts as long as this object has a value, which spans the pick and the checks on
    // files and requests.
    std::optional<BooksHold> hold = await(ledger.holdBooks());
    pickProfitReport(body);
    EXPECT_TRUE(waitToast(LocalLedger::attachmentsHeldText));
    EXPECT_EQ(storedAttachmentFiles(), filesBefore);
    EXPECT_TRUE(declare.reports().isEmpty());
    // Gives the books back before the ledger is read for the last check.
    hold.reset();
    EXPECT_TRUE(await(ledger.listDeclareReports(QStringLiteral("2025-05"), kTaxId)).empty());
}

// The server takes the file only after another company was chosen: the report is registered for no
// company, its copy goes again, and the screen says why.
TEST_F(DeclarePageTest, AReportAnsweredAfterTheCompanyChangedIsRegisteredNowhere)
{
    useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("一般纳税人"), 0);
    openDeclare(QStringLiteral("2025-05"));
    auto *body = qobject_cast<NormalTaxBody *>(page()->taxSection()->body());
    // The slow answer leaves time to change the company while the upload is still open.
    server->on("POST", "/api/v1/declare/reports", TestReply::envelope().withDelay(std::chrono::milliseconds(1500)));
    const QStringList filesBefore = storedAttachmentFiles();
    pickProfitReport(body);
    // Waits for the request to arrive, not for its answer: the switch must fall between the two
    // for the test to mean anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return declare.reports().size() == 1; }, 5000));
    CompanyItem other = company(QStringLiteral("宁波示例贸易有限公司"));
    // A different tax ID makes this another company for the ledger; the name alone would not
    // separate their reports.
    other.taxId = QStringLiteral("91330200MA0000002Y");
    session.selectCompany(other);
    EXPECT_TRUE(waitToast(BooksOfCall::companySwitchedText));
    EXPECT_EQ(storedAttachmentFiles(), filesBefore);
    // Both companies are checked, since the report could wrongly be filed under the one it was
    // picked for or under the one now selected.
    EXPECT_TRUE(await(ledger.listDeclareReports(QStringLiteral("2025-05"), kTaxId)).empty());
    EXPECT_TRUE(await(ledger.listDeclareReports(QStringLiteral("2025-05"), other.taxId)).empty());
}

} // namespace
