// The invoice register driven as a user would, in the workspace over a real ledger file and the
// test server's blue-invoice tasks.

#include "ui/invoices/invoices_page.h"

#include "local/db/sqlite_database.h"
#include "ui/invoices/invoice_tile.h"
#include "ui/statements/statement_chip.h"
#include "ui/vouchers/choice_chip.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/status_chip.h"

#include "support/declare_server.h"
#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

namespace {

using screen_input::click;
using screen_input::waitToast;

// Has to equal the tax id of the company that ShellFixture::company() builds: addInvoice() stores
// its rows under this id, the page lists them for the selected company, and an issued invoice is
// expected to carry it.
const QString kTaxId = QStringLiteral("91330100MA0000001X");

class InvoicesPageTest : public ShellFixture {
protected:
    // The base fixture has to be set up first, since it supplies the session used here. The tax
    // type is set before the company is selected, because the issue form takes its starting rate
    // of 1 from it.
    void SetUp() override
    {
        ShellFixture::SetUp();
        CompanyItem company = ShellFixture::company(QStringLiteral("杭州示例科技有限公司"));
        company.taxType = QStringLiteral("小规模纳税人");
        session.selectCompany(company);
    }

    // Writes the row straight into the table, past the checks of the editor, so that a test can
    // plant values such as direction 0. Direction 1 counts as 销项 and -1 as 进项. Without a date the
    // invoice gets the tenth of its period, so 2025-03 becomes 2025-03-10. Returns the row id that
    // stored() takes.
    qint64 addInvoice(const QString &invoiceNo, const QString &period, qint64 direction, double amount,
                      double taxAmount, const QString &counterpart = {}, const QString &date = {})
    {
        return await(ledger.withDb([=](SqliteDatabase &db) {
            return db.insert("local_invoices", {{"tax_id", kTaxId}, {"direction", direction}, {"period", period},
                                                {"invoice_date", date.isEmpty() ? QString(period + "-10") : date},
                                                {"invoice_no", invoiceNo}, {"counterpart", counterpart},
                                                {"amount", amount}, {"tax_amount", taxAmount},
                                                {"created_at", "2025-01-01T00:00:00.000"}});
        }));
    }

    // Reads the row from the database and not from the page, so a check on it tells what was
    // really saved. The query's result is dereferenced unchecked: the id must belong to an
    // existing row.
    SqlRow stored(qint64 id)
    {
        return await(ledger.withDb([id](SqliteDatabase &db) {
            return *db.queryOne("SELECT * FROM local_invoices WHERE id = ?", {id});
        }));
    }

    // Null while no shell is open or another screen is showing. Ask for it again at each use
    // instead of keeping the pointer, because the screenshot test deletes the shell and opens a
    // new one.
    InvoicesPage *page() const { return shell ? qobject_cast<InvoicesPage *>(shell->currentScreen()) : nullptr; }

    // A failed ASSERT in a helper like this one returns from the helper only; the test that called
    // it carries on.
    void waitLoaded() { ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading(); }, 5000)); }

    void openInvoices()
    {
        open();
        shell->selectNav(QStringLiteral("invoices"));
        waitLoaded();
    }

    // Steps the month range from today's month to the given one.
    void goToMonth(int year, int month)
    {
        // Counts in whole months, so year ends need no special case: from 2025-08 to 2025-05 the
        // difference is 24305 - 24308 = -3, three clicks back. The page must be in month mode,
        // where one click moves one month. Waiting after each click lets every load finish before
        // the next one starts.
        const QDate today = QDate::currentDate();
        int steps = (year * 12 + month) - (today.year() * 12 + today.month());
        while (steps != 0) {
            click(steps < 0 ? page()->previousButton() : page()->nextButton());
            waitLoaded();
            steps += steps < 0 ? 1 : -1;
        }
    }

    QStringList shownNumbers() const
    {
        // Sorted, so that the comparisons in the tests do not depend on the order in which the
        // page lists its rows.
        QStringList numbers;
        for (const LocalInvoice &invoice : page()->rows())
            numbers.append(invoice.invoiceNo);
        numbers.sort();
        return numbers;
    }

    // Goes through both sheets: first the choice of buyer, where buyerKind is the caption of the
    // button to press (开给企业 or 开给个人), then the form itself. Returns null when either sheet fails
    // to appear, so callers assert the result before they use it.
    QWidget *openIssueForm(const QString &buyerKind)
    {
        click(page()->issueButton());
        QWidget *choice = sheet_input::waitSheet(&window, "invoiceBuyerKind");
        if (!choice)
            return nullptr;
        sheet_input::press(choice, buyerKind);
        return sheet_input::waitSheet(&window, "invoiceIssueForm");
    }

    // Fills the issue form for an enterprise and submits it.
    void issue(const QString &amount, const QString &rate, const QString &buyerTaxId = "91330100MA0000009Z")
    {
        QWidget *form = openIssueForm("开给企业");
        ASSERT_TRUE(form);
        sheet_input::fill(form, "购方名称", "宁波示例贸易有限公司");
        sheet_input::fill(form, "购方税号", buyerTaxId);
        sheet_input::fill(form, "不含税金额", amount);
        sheet_input::fill(form, "税率（%）", rate);
        // Returns straight after the press, without waiting for the outcome. Callers clear the old
        // toast before calling issue() and wait for the new one afterwards. The goods name is left
        // as the form offers it.
        sheet_input::press(form, "提交开具");
    }

    // Built from the base fixture's server while this object is constructed, which is before
    // SetUp() runs, so the server has to exist by the end of the base class's construction.
    DeclareServer declare{*server};
};

TEST_F(InvoicesPageTest, EachModeLoadsExactlyItsPeriodsAndTheAnchorMonthIsKept)
{
    // The periods lie on both sides of each boundary around May 2025: 2025-03 and 2025-07 fall
    // just outside the second quarter, 2024-12 and 2026-01 just outside the year. A range one
    // month too wide would show one of them.
    for (const QString period : {"2024-12", "2025-03", "2025-04", "2025-05", "2025-06", "2025-07", "2026-01"})
        addInvoice("NO-" + period, period, 1, 100, 13);
    openInvoices();
    // The page starts at today's month; stepping to a fixed one makes the labels below independent
    // of the day the test runs.
    goToMonth(2025, 5);
    EXPECT_EQ(page()->rangeText(), QStringLiteral("2025-05"));
    EXPECT_EQ(shownNumbers(), QStringList{"NO-2025-05"});

    struct Case {
        InvoiceRangeMode mode;
        QString label;
        QStringList numbers;
    };
    // The order matters. The page goes from quarter to year and back to month without any
    // stepping, so the last case shows 2025-05 only if month 5 survived both wider modes.
    const std::vector<Case> cases = {
        {InvoiceRangeMode::quarter, "2025年Q2", {"NO-2025-04", "NO-2025-05", "NO-2025-06"}},
        {InvoiceRangeMode::year, "2025年", {"NO-2025-03", "NO-2025-04", "NO-2025-05", "NO-2025-06", "NO-2025-07"}},
        {InvoiceRangeMode::month, "2025-05", {"NO-2025-05"}},
    };
    for (const Case &c : cases) {
        click(page()->modeChip(c.mode));
        waitLoaded();
        EXPECT_TRUE(page()->modeChip(c.mode)->isChosen());
        EXPECT_EQ(page()->rangeText(), c.label);
        EXPECT_EQ(shownNumbers(), c.numbers) << c.label.toStdString();
    }

    // Quarters back over the year end, then months: the first month of the quarter last shown.
    click(page()->modeChip(InvoiceRangeMode::quarter));
    waitLoaded();
    // Two steps back from 2025 Q2 pass Q1 and end in 2024 Q4. Stepping by quarters sets the month
    // to 10, so month mode then shows 2024-10 and not 2024-12, where the quarter's only invoice
    // lies.
    for (int i = 0; i < 2; ++i) {
        click(page()->previousButton());
        waitLoaded();
    }
    EXPECT_EQ(page()->rangeText(), QStringLiteral("2024年Q4"));
    EXPECT_EQ(shownNumbers(), QStringList{"NO-2024-12"});
    click(page()->modeChip(InvoiceRangeMode::month));
    waitLoaded();
    EXPECT_EQ(page()->rangeText(), QStringLiteral("2024-10"));
}

TEST_F(InvoicesPageTest, TotalsCountOnlyKnownDirectionsAndTheRowsShowTheirParts)
{
    // Today's month is the one the page opens on, so the rows planted here are listed without any
    // stepping.
    const QString month = QDate::currentDate().toString("yyyy-MM");
    addInvoice("IN-1", month, -1, 100, 13, "上游供应商");
    addInvoice("OUT-1", month, 1, 200.5, 26.07);
    addInvoice("ODD-1", month, 0, 999, 1);
    openInvoices();
    // The totals include tax: 100 + 13 = 113.00 and 200.5 + 26.07 = 226.57. ODD-1 with direction 0
    // adds its 1000 to neither side but is still one of the 3 invoices counted.
    EXPECT_EQ(page()->summaryText(), QStringLiteral("进项合计 113.00 · 销项合计 226.57 · 共 3 张"));
    InvoiceTile *odd = page()->tileOf("ODD-1");
    ASSERT_TRUE(odd);
    // The texts are read by position: number, then period with invoice date, then counterpart,
    // where a dash stands for a missing one. The 1000.00 is amount plus tax, 999 + 1.
    const QStringList texts = odd->texts();
    EXPECT_EQ(texts.value(0), QStringLiteral("ODD-1"));
    EXPECT_EQ(texts.value(1), QStringLiteral("所属期 %1 · 开票 %1-10").arg(month));
    EXPECT_EQ(texts.value(2), QStringLiteral("对方单位 —"));
    EXPECT_TRUE(texts.contains(QStringLiteral("1000.00")));
    ASSERT_TRUE(odd->findChild<StatusChip *>());
    // The chip shows 进项 for direction 0 as well, although the totals above leave the row out.
    EXPECT_EQ(odd->findChild<StatusChip *>()->label(), QStringLiteral("进项"));
    EXPECT_EQ(page()->tileOf("IN-1")->texts().value(2), QStringLiteral("上游供应商"));

    // Without a company: the notice and the list say so, and nothing can be issued.
    session.selectCompany(std::nullopt);
    waitLoaded();
    // The error text is optional, so it must be known to be there before the next line
    // dereferences it.
    ASSERT_TRUE(page()->errorText());
    EXPECT_EQ(*page()->errorText(), QStringLiteral("请先选择企业"));
    EXPECT_EQ(page()->emptyLabel()->text(), QStringLiteral("请先选择企业"));
    EXPECT_FALSE(page()->issueButton()->isVisible());
}

TEST_F(InvoicesPageTest, AnEditIsStoredAsTypedAndAnEmptiedDateBecomesThePeriodsFirstDay)
{
    const QString month = QDate::currentDate().toString("yyyy-MM");
    const qint64 id = addInvoice("EDIT-1", month, -1, 100, 13, "旧单位");
    openInvoices();
    // Looks the tile up at every call, so the second opening below works on the tile shown after
    // the first edit was saved and the list loaded again.
    auto openEditor = [&] {
        QTest::mouseClick(page()->tileOf("EDIT-1"), Qt::LeftButton, {}, QPoint(8, 8));
        return sheet_input::waitSheet(&window, "invoiceEditor");
    };

    QWidget *editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(sheet_input::field(editor, "不含税金额")->text(), QStringLiteral("100.00"));
    EXPECT_EQ(sheet_input::field(editor, "开票日期")->text(), QString(month + "-10"));
    // Text that is no amount is refused in place; nothing is stored.
    sheet_input::fill(editor, "税额", "十三元");
    sheet_input::press(editor, "保存");
    EXPECT_TRUE(waitToast("金额格式不正确"));
    EXPECT_TRUE(sheet_input::visibleSheet(&window, "invoiceEditor"));
    EXPECT_DOUBLE_EQ(stored(id).real("tax_amount"), 13);
    // So is a period that is no month: stored, the invoice would leave every month and quarter.
    sheet_input::fill(editor, "税额", " ￥1,300.5 ");
    // The tax typed just before is valid, which leaves the period as the only reason for refusal.
    // That field is not filled again before the save that succeeds, so the 1300.5 found in the
    // ledger later shows that the refused save kept the typed text, and that the sign, the comma
    // and the spaces are dropped.
    sheet_input::fill(editor, "所属期", "2026-13");
    sheet_input::press(editor, "保存");
    EXPECT_TRUE(waitToast("期间格式应为 YYYY-MM"));
    // Compares the pointers: it has to be the same sheet that stays open, not a new one filled
    // from the stored row.
    ASSERT_EQ(sheet_input::visibleSheet(&window, "invoiceEditor"), editor);
    EXPECT_EQ(sheet_input::field(editor, "所属期")->text(), QStringLiteral("2026-13"));
    EXPECT_EQ(stored(id).text("period"), month);

    // A period typed with a slash is accepted and stored with a dash: 2025/08 is saved as 2025-08,
    // as the check on the row below expects.
    sheet_input::fill(editor, "所属期", QString(month).replace('-', '/'));
    sheet_input::fill(editor, "不含税金额", "10,000");
    sheet_input::fill(editor, "开票日期", "");
    sheet_input::fill(editor, "对方单位", "新单位");
    // The direction is chosen by clicking the chip with the caption 销项, which changes the stored
    // direction from -1 to 1.
    for (ChoiceChip *chip : editor->findChildren<ChoiceChip *>()) {
        if (chip->text() == QStringLiteral("销项"))
            click(chip);
    }
    sheet_input::press(editor, "保存");
    EXPECT_TRUE(waitToast("发票已更新"));
    waitLoaded();
    const SqlRow row = stored(id);
    EXPECT_DOUBLE_EQ(row.real("amount"), 10000);
    EXPECT_DOUBLE_EQ(row.real("tax_amount"), 1300.5);
    EXPECT_EQ(row.text("invoice_date"), QString(month + "-01"));
    EXPECT_EQ(row.text("period"), month);
    EXPECT_EQ(row.text("counterpart"), QStringLiteral("新单位"));
    EXPECT_EQ(row.integer("direction"), 1);
    // 10000 + 1300.5 = 11300.50. The invoice moved to the other side with its direction, so the 进项
    // total falls to 0.00 while the count stays 1.
    EXPECT_EQ(page()->summaryText(), QStringLiteral("进项合计 0.00 · 销项合计 11300.50 · 共 1 张"));

    // The ledger's refusal reaches the banner; the register is left as it was.
    editor = openEditor();
    ASSERT_TRUE(editor);
    // A number made only of spaces counts as missing.
    sheet_input::fill(editor, "发票号码", "  ");
    sheet_input::press(editor, "保存");
    EXPECT_TRUE(waitToast("请填写发票号码"));
    EXPECT_EQ(stored(id).text("invoice_no"), QStringLiteral("EDIT-1"));
}

TEST_F(InvoicesPageTest, DeletionAsksFirstAndAFailureIsTold)
{
    const QString month = QDate::currentDate().toString("yyyy-MM");
    addInvoice("DEL-1", month, 1, 100, 13);
    addInvoice("DEL-2", month, 1, 50, 6.5);
    openInvoices();
    // Presses the tile's delete button and answers the confirmation with the button of the given
    // caption. It does not wait for the deletion, because the right thing to wait for differs: a
    // toast when it goes through, nothing at all after 取消.
    auto confirmDelete = [&](const QString &invoiceNo, const QString &answer) {
        click(page()->tileOf(invoiceNo)->deleteButton());
        QWidget *confirm = sheet_input::waitSheet(&window, "confirmDialog");
        ASSERT_TRUE(confirm);
        sheet_input::press(confirm, answer);
    };
    confirmDelete("DEL-1", "取消");
    // Cancelling gives no signal to wait for, so a short pause gives a deletion that went ahead
    // anyway the time to show up in the rows.
    QTest::qWait(50);
    EXPECT_EQ(page()->rows().size(), 2u);
    confirmDelete("DEL-1", "删除");
    EXPECT_TRUE(waitToast("已删除"));
    waitLoaded();
    EXPECT_EQ(shownNumbers(), QStringList{"DEL-2"});

    // Closing the database under the open page makes the next deletion fail. The toast of the
    // first deletion has to be cleared before that, as the wait below accepts any text that is not
    // empty.
    await(ledger.closeDatabase());
    clearToast();
    confirmDelete("DEL-2", "删除");
    ASSERT_TRUE(QTest::qWaitFor([] { return !screen_input::toastText().isEmpty(); }, 5000));
    EXPECT_TRUE(screen_input::toastText().contains(QStringLiteral("LocalLedger 未初始化"))) << screen_input::toastText().toStdString();
    // The row has to stay listed, because nothing was deleted.
    EXPECT_EQ(shownNumbers(), QStringList{"DEL-2"});
}

// The rate typed as a percentage or a fraction reaches the server as a fraction; amounts read as
// the books read them.
TEST_F(InvoicesPageTest, IssuedRatesAndAmountsReachTheServerAsFractionsAndNumbers)
{
    openInvoices();
    struct Case {
        QString amount, rate;
        double sentAmount, sentRate;
    };
    // A rate of 1 or more is read as a percentage and a smaller one as a fraction: 1 becomes 0.01
    // and not 100 %, 0.06 stays as it is, and 17 and 0.17 both arrive as 0.17. The amounts cover a
    // thousands comma and a leading currency sign.
    const std::vector<Case> cases = {
        {"1000", "13", 1000, 0.13}, {"1,000", "1", 1000, 0.01}, {"￥88.5", "0.06", 88.5, 0.06}, {"20", "17", 20, 0.17},
        {"20", "0.17", 20, 0.17},
    };
    for (const Case &c : cases) {
        // Every round ends with the same toast text, so one left from the round before would
        // satisfy the wait too early.
        clearToast();
        issue(c.amount, c.rate);
        EXPECT_TRUE(waitToast("开票成功"));
        const QJsonObject sent = declare.invoices().last().json();
        EXPECT_DOUBLE_EQ(sent["amount"].toDouble(), c.sentAmount) << c.amount.toStdString();
        EXPECT_DOUBLE_EQ(sent["tax_rate"].toDouble(), c.sentRate) << c.rate.toStdString();
        EXPECT_EQ(sent["gmf_lx"].toString(), QStringLiteral("0"));
        EXPECT_EQ(sent["tax_id"].toString(), kTaxId);
        EXPECT_EQ(sent["goods_name"].toString(), QStringLiteral("技术服务费"));
    }
    // One request for each of the five cases: no press of the button was sent twice.
    EXPECT_EQ(declare.invoices().size(), 5);
    EXPECT_TRUE(page()->rows().empty()); // nothing is written into the register
}

// Gives the form one bad field at a time and checks the message, that the form stays open with its
// text, and at the end that the server received nothing.
TEST_F(InvoicesPageTest, IssueChecksRefuseBeforeAnythingIsSent)
{
    openInvoices();
    // The small-scale company's rate starts at 1.
    QWidget *form = openIssueForm("开给企业");
    ASSERT_TRUE(form);
    EXPECT_EQ(sheet_input::field(form, "税率（%）")->text(), QStringLiteral("1"));
    sheet_input::press(form, "取消");

    // Each case spoils a single field and fills the others properly, so the message can only come
    // from that field. 1e20 reads as a number but is refused as an amount. 17.01 and 0.171 lie
    // just above the rate of 17 % that the test before this one sends successfully.
    struct Case {
        QString buyer, buyerTaxId, amount, rate, message;
        bool formStays;
    };
    // Every refusal keeps the form open with what was typed.
    const std::vector<Case> cases = {
        {"", "91330100MA0000009Z", "100", "13", "请填写购方名称", true},
        {"宁波示例", "", "100", "13", "开给企业须填写购方税号", true},
        {"宁波示例", "91330100MA0000009Z", "0", "13", "不含税金额须大于 0", true},
        {"宁波示例", "91330100MA0000009Z", "", "13", "不含税金额须大于 0", true},
        {"宁波示例", "91330100MA0000009Z", "-5", "13", "不含税金额须大于 0", true},
        {"宁波示例", "91330100MA0000009Z", "一百", "13", "金额格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "1e20", "13", "金额格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "百分之十三", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "-3", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "150", "税率格式不正确", true},
        // Just above the highest rate, typed as a percentage or as a fraction.
        {"宁波示例", "91330100MA0000009Z", "100", "18", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "17.01", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "0.171", "税率格式不正确", true},
        {"宁波示例", "91330100MA0000009Z", "100", "0.5", "税率格式不正确", true},
    };
    for (const Case &c : cases) {
        clearToast();
        // Opens a new form for every case, so nothing typed for one case can influence the next.
        form = openIssueForm("开给企业");
        ASSERT_TRUE(form);
        sheet_input::fill(form, "购方名称", c.buyer);
        sheet_input::fill(form, "购方税号", c.buyerTaxId);
        sheet_input::fill(form, "不含税金额", c.amount);
        sheet_input::fill(form, "税率（%）", c.rate);
        sheet_input::press(form, "提交开具");
        EXPECT_TRUE(waitToast(c.message));
        EXPECT_EQ(sheet_input::visibleSheet(&window, "invoiceIssueForm") != nullptr, c.formStays) << c.message.toStdString();
        if (c.formStays) {
            EXPECT_EQ(sheet_input::field(form, "不含税金额")->text(), c.amount);
            EXPECT_EQ(sheet_input::field(form, "税率（%）")->text(), c.rate);
            // The form has to be closed here, since openIssueForm() starts the next round from the
            // button on the page beneath it.
            sheet_input::press(form, "取消");
        }
        QTest::qWait(20);
    }
    EXPECT_TRUE(declare.invoices().isEmpty());
}

// A private buyer has no tax id field; the task is awaited on the clock until the bureau answers.
TEST_F(InvoicesPageTest, APersonsInvoiceWaitsForItsTaskAndShowsItsOutcome)
{
    openInvoices();
    // The last argument of 1 leaves the task unfinished at the first query, so the page starts a
    // sleep on the test's clock, which pendingSleeps() counts. The calls in the loop further down
    // leave it out and get their outcome without a tick.
    declare.setInvoiceTask("success", "", 1);
    QWidget *form = openIssueForm("开给个人");
    ASSERT_TRUE(form);
    EXPECT_FALSE(sheet_input::field(form, "购方税号"));
    sheet_input::fill(form, "购方名称", "李四");
    // An emptied goods name is sent as 技术服务费. The rate is not touched at all, so the starting 1 of
    // the form arrives as 0.01.
    sheet_input::fill(form, "货物或应税劳务名称", "");
    sheet_input::fill(form, "不含税金额", "300");
    sheet_input::press(form, "提交开具");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000)); // the task still runs
    EXPECT_TRUE(page()->isIssuing());
    EXPECT_EQ(page()->issueButton()->text(), QStringLiteral("开具中…"));
    EXPECT_FALSE(page()->issueButton()->isEnabled());
    // Time on this clock moves only by tick(); two seconds end the sleep, and the next query finds
    // the task finished.
    tick(std::chrono::seconds(2));
    EXPECT_TRUE(waitToast("开票成功"));
    EXPECT_FALSE(page()->isIssuing());
    EXPECT_EQ(page()->issueButton()->text(), QStringLiteral("开具发票"));
    const QJsonObject sent = declare.invoices().last().json();
    EXPECT_EQ(sent["gmf_lx"].toString(), QStringLiteral("1"));
    EXPECT_EQ(sent["gmf_nsrsbh"].toString(), QString());
    EXPECT_EQ(sent["goods_name"].toString(), QStringLiteral("技术服务费"));
    EXPECT_DOUBLE_EQ(sent["tax_rate"].toDouble(), 0.01);

    struct Case {
        QString status, message, shown;
    };
    // The server's own message is shown without its surrounding spaces. A failure without a
    // message falls back to 开票失败, while a message on success takes the place of the usual 开票成功.
    for (const Case &c : {Case{"failed", "  税局数电通道未开通  ", "税局数电通道未开通"}, Case{"failed", "", "开票失败"},
                          Case{"success", "已开具 1 张", "已开具 1 张"}}) {
        declare.setInvoiceTask(c.status, c.message);
        clearToast();
        issue("100", "13");
        EXPECT_TRUE(waitToast(c.shown));
    }
    // The server out of reach: the user is told that issuing needs the network.
    stopServer();
    clearToast();
    // The server is gone by now, so the call itself fails; the page must still leave its issuing
    // state, or the button would stay disabled.
    issue("100", "13");
    EXPECT_TRUE(waitToast("需要联网才能使用开票"));
    EXPECT_FALSE(page()->isIssuing());
}

TEST_F(InvoicesPageTest, ScreenshotsInLightAndDark)
{
    const QString month = QDate::currentDate().toString("yyyy-MM");
    addInvoice("04482517", month, 1, 12000, 360, "宁波示例贸易有限公司");
    addInvoice("11093021", month, -1, 3500, 455, "杭州云帆办公用品有限公司");
    addInvoice("11093022", month, -1, 880, 52.8, "");
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // The shell is built again for each theme, so the page is created under that theme rather
        // than switched to it. The pointer is set to null at once because page() tests it. In the
        // first round there may be nothing to delete, which is allowed for a null pointer.
        delete shell;
        shell = nullptr;
        openInvoices();
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "invoices_dark" : "invoices_light");
        // A pixel near the bottom right corner has to carry the background colour of the theme,
        // which would show a theme that did not reach the window.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(shownNumbers(), (QStringList{"04482517", "11093021", "11093022"}));
        click(page()->issueButton());
        QWidget *choice = sheet_input::waitSheet(&window, "invoiceBuyerKind");
        ASSERT_TRUE(choice);
        sheet_input::press(choice, "开给企业");
        ASSERT_TRUE(sheet_input::waitSheet(&window, "invoiceIssueForm"));
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "invoice_issue_dark" : "invoice_issue_light");
        sheet_input::press(sheet_input::visibleSheet(&window, "invoiceIssueForm"), "取消");
        QTest::qWait(50);
    }
    // Puts the light theme back after the dark round, so that later tests in the same process do
    // not start in dark.
    AppTheme::light().apply();
}

} // namespace
