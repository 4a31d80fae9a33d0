// The client companies screen driven as a user would, over the test server and a real ledger file.

#include "api/company_api.h"
#include "local/companies/company_credentials.h"
#include "ui/companies/companies_page.h"
#include "ui/companies/company_editor_form.h"
#include "ui/companies/company_list_tile.h"
#include "ui/shell/shell_sections.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include "support/companies_screen_steps.h"
#include "support/company_server.h"
#include "support/locked_secure_store.h"
#include "support/screen_input.h"
#include "support/session_fixture.h"
#include "support/widget_screenshot.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The signed-in user. The id also chooses the books to open and is part of the key under which
// passwords are stored.
constexpr int kOwner = 7;
const QString kQinghe = QStringLiteral("91330100MA2H3X7Q1K");
const QString kYunfan = QStringLiteral("91440300MA5FYF2K8C");

using screen_input::click;
using screen_input::typeInto;
using screen_input::waitToast;

// Another store whose reads wait until let go, as a keyring that is slow to answer.
class HeldSecureStore final : public SecureStore {
public:
    // Keeps a reference only, so the wrapped store has to outlive this one. A test that hands this
    // store to the ledger must put the old one back before it ends.
    explicit HeldSecureStore(SecureStore &inner) : _inner(inner) {}

    // Counts itself as waiting, then looks every 5 ms whether it has been let go. The key is taken
    // by value because the coroutine goes on after the call has returned, when a referenced
    // argument could be gone.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++waiting;
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        --waiting;
        co_return co_await _inner.read(key);
    }
    // Writes and removals pass straight through; reads alone are held.
    QCoro::Task<void> write(QString key, QString value) override { return _inner.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return _inner.remove(key); }

    // Set to false, this lets the waiting reads finish on their next look, and later reads pass
    // without a pause.
    bool held = true;
    // The number of reads held at this moment, which lets a test prove that the page did ask
    // before it was answered.
    int waiting = 0;

private:
    SecureStore &_inner;
};

} // namespace

// Puts the page into a bare window, without the shell, and combines the session fixture with the
// shared screen steps. The page takes no arguments, so its ledger, API and session are provided as
// services before it is built and withdrawn after it is gone.
class CompaniesPageTest : public SessionFixture, public CompaniesScreenSteps {
protected:
    // Gives the shared steps the page of the latest openPage(). It is null before the first one.
    CompaniesPage *companiesPage() const override { return page; }

    void SetUp() override
    {
        // The toast timing is shared by the whole process, so TearDown() sets it back to the
        // defaults.
        topToastTiming() = TopToastTiming{1, 1, 60000};
        signIn(kOwner);
        session.setSubjectSync(&subjectSync);
        // Provided before openPage(), since the constructor call there passes nothing in.
        services().provide<LocalLedger>(&ledger);
        services().provide<CompanyApi>(&companyApi);
        services().provide<SubjectSyncService>(&subjectSync);
        services().provide<AppSession>(&session);
    }

    void TearDown() override
    {
        // The window goes first and the services last, so neither the page nor work it started
        // finds a service missing. Deleting a null toast does nothing.
        delete currentTopToast();
        window.reset();
        QTest::qWait(50); // background subject refreshes end on their own failed fetches
        services().remove<LocalLedger>();
        services().remove<CompanyApi>();
        services().remove<SubjectSyncService>();
        services().remove<AppSession>();
        topToastTiming() = TopToastTiming{};
    }

    void openPage()
    {
        // Replacing the window also destroys the page of an earlier call, so tiles and forms taken
        // from it are no longer valid.
        window = std::make_unique<QWidget>();
        window->resize(1000, 720);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new CompaniesPage;
        // The layout gives the page to the window, which deletes it; the page member only points
        // to it.
        column->addWidget(page);
        window->show();
        // Clicks are sent to real widgets, so the window has to be on screen before a test goes
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        waitLoaded();
    }

    void waitLoaded()
    {
        // Returns when the rows are loaded. Passwords may still be on their way from the secure
        // store, so the credentials lines need a wait of their own.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->isLoading(); }, 5000));
    }

    QWidget *visibleConfirm() const
    {
        // The search also finds dialogs that are hidden, so the visible one is picked. Null means
        // that no question is open.
        for (QWidget *dialog : window->findChildren<QWidget *>(QStringLiteral("confirmDialog"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // The row's bin, then "删除" in the confirmation.
    void confirmDelete(const QString &taxId)
    {
        // Returns right after the click, with the deletion still running. The caller waits for its
        // outcome in the list or in a toast.
        click(tileOf(taxId)->deleteButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() != nullptr; }, 5000));
        for (MacButton *button : visibleConfirm()->findChildren<MacButton *>()) {
            if (button->text() == "删除")
                click(button);
        }
    }

    // Joins the raw bytes of the files in the ledger's folder, side files of SQLite included, so a
    // search finds text stored in plain form anywhere among them.
    QByteArray ledgerFileBytes() const
    {
        QByteArray bytes;
        for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll();
        }
        return bytes;
    }

    CompanyApi companyApi{client};
    // Keeps the companies the page sends, so a test can compare the server's copy with the local
    // books. Its serve() brings the normal answers back after a test has replaced one.
    CompanyServer companyServer{*server};
    std::unique_ptr<QWidget> window;
    CompaniesPage *page = nullptr;
};

TEST_F(CompaniesPageTest, AddSelectEditAndDeleteCompanies)
{
    openPage();
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), "暂无企业");

    // The tax id is typed with spaces around it. The server and the books hold it trimmed, as the
    // lookups by kQinghe below show.
    addCompany({"杭州青禾商贸有限公司", " " + kQinghe + " ", "王敏", "一般纳税人", "Qh#2024-tax"});
    // The server has every field, the password as typed; the start month stays at home.
    const QJsonObject sent = companyServer.company(kQinghe);
    EXPECT_EQ(sent["company_name"].toString(), "杭州青禾商贸有限公司");
    EXPECT_EQ(sent["tax_type"].toString(), "一般纳税人");
    EXPECT_EQ(sent["company_person"].toString(), "王敏");
    EXPECT_EQ(sent["tax_login_password"].toString(), "Qh#2024-tax");
    EXPECT_FALSE(sent.contains("enable_period"));
    // The password is kept in the secure store and nowhere in the ledger file.
    EXPECT_EQ(await(secureStore->read(CompanyCredentials::key(kOwner, kQinghe, "tax_login_password"))), "Qh#2024-tax");
    // Moves the write-ahead log into the database file, so the search below covers pages that were
    // just written.
    await(ledger.checkpointWal());
    EXPECT_FALSE(ledgerFileBytes().contains("Qh#2024-tax"));

    CompanyListTile *qinghe = tileOf(kQinghe);
    ASSERT_TRUE(qinghe);
    const QString month = PeriodUtil::currentMonth();
    EXPECT_EQ(qinghe->nameText(), "杭州青禾商贸有限公司");
    // The start month was not touched in the form, so the company starts in the current month.
    EXPECT_EQ(qinghe->detailText(), QString("税号 " + kQinghe + "  ·  正常申报套餐  ·  法人 王敏  ·  一般纳税人  ·  小企业会计准则  ·  启用 " +
                                            PeriodUtil::monthLabel(month)));
    // The credentials line follows once the keyring has answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qinghe->credentialsText() == "税局已填  ·  个税未填  ·  工商未填"; }, 5000))
        << qinghe->credentialsText().toStdString();
    // Adding a company does not select it; that takes a click on its row.
    EXPECT_FALSE(qinghe->currentChip()->isVisible());

    addCompany({"深圳云帆科技有限公司", kYunfan});
    ASSERT_EQ(page->tiles().size(), 2);
    EXPECT_EQ(page->tiles()[0]->company().taxId, kQinghe); // by name

    // A click on the row makes it the current company.
    QTest::mouseClick(tileOf(kQinghe), Qt::LeftButton, {}, QPoint(30, 12));
    ASSERT_TRUE(session.currentCompany());
    EXPECT_EQ(session.currentCompany()->taxId, kQinghe);
    EXPECT_TRUE(tileOf(kQinghe)->currentChip()->isVisible());
    EXPECT_FALSE(tileOf(kYunfan)->currentChip()->isVisible());

    // Editing the current company: the tax id is fixed, the stored values are shown, and the session
    // is handed the new values. A start month after the session's period is pointed out.
    CompanyEditorForm *form = openEditor(tileOf(kQinghe)->editButton());
    ASSERT_TRUE(form);
    // The same form serves for adding and editing. Its title and the locked tax id tell the two
    // apart.
    EXPECT_EQ(form->title()->text(), "编辑客户企业");
    EXPECT_FALSE(form->field("税号")->lineEdit()->isEnabled());
    EXPECT_EQ(form->field("税号")->text(), kQinghe);
    EXPECT_EQ(form->choice("纳税人类型")->currentText(), "一般纳税人");
    EXPECT_TRUE(form->field("税局登陆密码")->isObscured());
    // The password comes back from the secure store; it is masked on screen but present in the
    // field. A field that was never filled stays empty.
    EXPECT_EQ(form->field("税局登陆密码")->text(), "Qh#2024-tax");
    EXPECT_EQ(form->field("个税申报密码")->text(), "");
    typeField(form, "企业名称", "杭州青禾商贸集团有限公司");
    // One step forward from the current month puts the start a month after the session's period,
    // which brings up the advice checked below.
    click(form->enablePeriodPicker()->nextButton());
    click(form->saveButton());
    const QString nextMonth = PeriodUtil::shift(month, 1);
    EXPECT_TRUE(waitToast("账套已启用于 " + PeriodUtil::monthLabel(nextMonth) +
                          "，当前会计期间更早，请到「设置」把会计期间调到启用月及以后"));
    // The tile is looked up at each attempt, since the reload after saving may replace the tiles.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(kQinghe) && tileOf(kQinghe)->nameText() == "杭州青禾商贸集团有限公司"; }, 5000));
    EXPECT_EQ(session.currentCompany()->companyName, "杭州青禾商贸集团有限公司");
    EXPECT_EQ(session.currentCompany()->enablePeriod, nextMonth);
    // The page only points to the earlier period; it does not move the session itself.
    EXPECT_EQ(session.period(), month);
    EXPECT_EQ(companyServer.company(kQinghe)["company_name"].toString(), "杭州青禾商贸集团有限公司");
    // Saving the form with the password untouched must not clear the stored one.
    EXPECT_EQ(await(secureStore->read(CompanyCredentials::key(kOwner, kQinghe, "tax_login_password"))), "Qh#2024-tax");
    EXPECT_TRUE(tileOf(kQinghe)->currentChip()->isVisible());

    // Delete asks first; "取消" changes nothing.
    click(tileOf(kYunfan)->deleteButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() != nullptr; }, 5000));
    QWidget *confirm = visibleConfirm();
    const QList<QLabel *> texts = confirm->findChildren<QLabel *>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), "删除账套");
    EXPECT_EQ(texts[1]->text(), "确认删除「深圳云帆科技有限公司」？\n将同时解除云端绑定（其他账号可再绑定该税号），并清除本机该企业待办。");
    MacButton *cancel = nullptr;
    MacButton *remove = nullptr;
    // Whatever is not "取消" lands in remove, so its text is checked below before it is used.
    for (MacButton *button : confirm->findChildren<MacButton *>())
        (button->text() == "取消" ? cancel : remove) = button;
    ASSERT_TRUE(cancel && remove);
    EXPECT_EQ(remove->text(), "删除");
    EXPECT_TRUE(remove->isDestructive());
    click(cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() == nullptr; }, 5000));
    // Waits a full second for a request that must not come; the expected result is the timeout.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !server->requests("POST", "/api/v1/company/delete").isEmpty(); }, 1000));
    EXPECT_EQ(page->tiles().size(), 2);

    confirmDelete(kYunfan);
    // Both conditions are needed: the tile count alone could be read in the middle of a reload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().size() == 1 && !page->isLoading(); }, 5000));
    EXPECT_EQ(server->requests("POST", "/api/v1/company/delete").last().json()["tax_id"].toString(), kYunfan);
    EXPECT_TRUE(companyServer.company(kYunfan).isEmpty());
    // The company is gone from the server and from the local books, while the session keeps its
    // own company.
    EXPECT_EQ(await(ledger.getLocalCompany(kYunfan)), std::nullopt);
    EXPECT_EQ(session.currentCompany()->taxId, kQinghe);

    // Deleting the current company leaves the session without one.
    confirmDelete(kQinghe);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().isEmpty() && !page->isLoading(); }, 5000));
    EXPECT_FALSE(session.currentCompany());
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    // Deleting a company takes its password out of the secure store too, so none is left without a
    // company.
    EXPECT_EQ(await(secureStore->read(CompanyCredentials::key(kOwner, kQinghe, "tax_login_password"))), std::nullopt);
}

TEST_F(CompaniesPageTest, ANewCompanyNeedsATaxIdTheBooksDoNotHoldYet)
{
    openPage();
    addCompany({"杭州青禾商贸有限公司", kQinghe, "王敏"});
    // The count after the first company is the mark: equal at the end, it shows that no refused
    // entry reached the server.
    const int sent = companyServer.upsertCount();

    // Blanks alone count as no tax id. The second entry differs from the stored id by a leading
    // space, so it is caught only because the id is trimmed before the comparison.
    const struct {
        QString taxId;
        QString message;
    } refusals[] = {
        {"   ", "请填写税号"},
        {" " + kQinghe, "税号 " + kQinghe + " 的账套已存在，请在列表中编辑该企业"},
    };
    for (const auto &refusal : refusals) {
        CompanyEditorForm *form = openEditor(page->addButton());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->title()->text(), "新增客户企业");
        typeField(form, "企业名称", "另一家公司");
        typeField(form, "税号", refusal.taxId);
        click(form->saveButton());
        EXPECT_TRUE(waitToast(refusal.message));
        // The dialog stays with what was typed, so nothing has to be entered again.
        ASSERT_EQ(visibleForm(), form);
        EXPECT_EQ(form->field("企业名称")->text(), "另一家公司");
        EXPECT_TRUE(form->saveButton()->isEnabled());
        click(form->cancelButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleForm() == nullptr; }, 5000));
    }
    EXPECT_EQ(companyServer.upsertCount(), sent);
    EXPECT_EQ(companyServer.company(kQinghe)["company_name"].toString(), "杭州青禾商贸有限公司");
    const std::vector<CompanyItem> stored = await(ledger.listCompanies());
    ASSERT_EQ(stored.size(), 1u);
    // The refused entry was named 另一家公司. The old name and person show that it did not overwrite
    // the stored company.
    EXPECT_EQ(stored[0].companyName, "杭州青禾商贸有限公司");
    EXPECT_EQ(stored[0].companyPerson, "王敏");
}

TEST_F(CompaniesPageTest, StoredValuesOutsideTheChoicesOpenAtTheDefaultsAndAreSavedSo)
{
    // A stored value has to equal a choice exactly: "一般" and the standard with a trailing space
    // both fall back to the default. A thirteenth month, like "abc" or nothing, opens at the
    // current month.
    const struct {
        QString taxType;
        QString standard;
        QString enablePeriod;
        QString shownTaxType;
        QString shownStandard;
    } cases[] = {
        {"一般", "", "", "小规模纳税人", "小企业会计准则"},
        {"", "企业会计准则 ", "2024年13月", "小规模纳税人", "小企业会计准则"},
        {"一般纳税人", "企业会计准则", "abc", "一般纳税人", "企业会计准则"},
    };
    await(ledger.upsertCompany({.companyName = "深圳云帆科技有限公司", .taxId = kYunfan}));
    openPage();
    // Makes the other company the current one, so the edits below are of a company the session
    // does not hold.
    QTest::mouseClick(tileOf(kYunfan), Qt::LeftButton, {}, QPoint(30, 12));
    const QString month = PeriodUtil::currentMonth();
    for (const auto &c : cases) {
        await(ledger.upsertCompany({.companyName = "杭州青禾商贸有限公司", .taxId = kQinghe, .taxType = c.taxType,
                                    .accountingStandard = c.standard, .enablePeriod = c.enablePeriod}));
        // The row was written behind the page's back, so a search reloads the list before the
        // editor is opened.
        click(page->searchButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading() && tileOf(kQinghe); }, 5000));
        CompanyEditorForm *form = openEditor(tileOf(kQinghe)->editButton());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->choice("纳税人类型")->currentText(), c.shownTaxType) << c.taxType.toStdString();
        EXPECT_EQ(form->choice("会计准则")->currentText(), c.shownStandard) << c.standard.toStdString();
        EXPECT_EQ(form->enablePeriodPicker()->period(), month) << c.enablePeriod.toStdString();
        click(form->saveButton());
        // The reloaded row shows the start month it was saved with.
        const QString started = "启用 " + PeriodUtil::monthLabel(month);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(kQinghe) && tileOf(kQinghe)->detailText().endsWith(started); }, 5000));
        // The form was saved without a change, so the fallbacks it showed are now the stored
        // values, while valid ones are kept.
        const QVariantMap saved = *await(ledger.getLocalCompany(kQinghe));
        EXPECT_EQ(saved["tax_type"].toString(), c.shownTaxType);
        EXPECT_EQ(saved["accounting_standard"].toString(), c.shownStandard);
        EXPECT_EQ(saved["enable_period"].toString(), month);
        // Another company was edited: the current one is left alone.
        EXPECT_EQ(session.currentCompany()->taxId, kYunfan);
    }
}

TEST_F(CompaniesPageTest, FailuresLeaveTheCompaniesAsTheyWere)
{
    openPage();
    // The server refuses a new company: nothing is stored here.
    server->on("POST", "/api/v1/company/upsert", TestReply::failure(4001, "税号格式不正确"));
    CompanyEditorForm *form = openEditor(page->addButton());
    ASSERT_TRUE(form);
    typeField(form, "企业名称", "杭州青禾商贸有限公司");
    typeField(form, "税号", kQinghe);
    click(form->saveButton());
    EXPECT_TRUE(waitToast("税号格式不正确"));
    EXPECT_TRUE(await(ledger.listCompanies()).empty());
    EXPECT_TRUE(page->tiles().isEmpty());

    // The keyring refuses the password after the server took it: the books stay as they were.
    companyServer.serve();
    LockedSecureStore locked;
    ledger.setSecureStore(&locked);
    form = openEditor(page->addButton());
    ASSERT_TRUE(form);
    typeField(form, "企业名称", "杭州青禾商贸有限公司");
    typeField(form, "税号", kQinghe);
    click(form->saveButton());
    EXPECT_TRUE(waitToast("系统密钥环不可用"));
    // Restored before the local store goes out of scope, as the ledger is still pointing to it.
    ledger.setSecureStore(secureStore.get());
    EXPECT_EQ(await(ledger.getLocalCompany(kQinghe)), std::nullopt);
    EXPECT_TRUE(page->tiles().isEmpty());

    addCompany({"杭州青禾商贸有限公司", kQinghe, "王敏"});

    // The server fails an edit: the books keep the new values and the user hears about the server.
    server->on("POST", "/api/v1/company/upsert", TestReply::failure(500, "服务繁忙"));
    form = openEditor(tileOf(kQinghe)->editButton());
    ASSERT_TRUE(form);
    typeField(form, "法人", "李娜");
    click(form->saveButton());
    EXPECT_TRUE(waitToast("本地已保存，云端同步失败：服务繁忙"));
    EXPECT_EQ(tileOf(kQinghe)->detailText().contains("法人 李娜"), true);
    EXPECT_EQ((*await(ledger.getLocalCompany(kQinghe)))["company_person"].toString(), "李娜");

    // The server fails a delete: nothing is deleted anywhere.
    server->on("POST", "/api/v1/company/delete", TestReply::failure(500, "服务繁忙"));
    confirmDelete(kQinghe);
    EXPECT_TRUE(waitToast("云端删除失败：服务繁忙"));
    EXPECT_TRUE(await(ledger.getLocalCompany(kQinghe)).has_value());
    EXPECT_EQ(page->tiles().size(), 1);
}

// An edit's save fetches the company's chart after the server took the edit. When another user's
// books were opened while the edit or the chart was on its way, the chart goes into no books.
TEST_F(CompaniesPageTest, AChartAnsweredAfterAnotherUsersBooksOpenedGoesIntoNoBooks)
{
    // Builds a chart of one subject. With a gate the answer is held until the gate opens; with
    // null it goes out at once.
    const auto chartOf = [](const std::shared_ptr<ReplyGate> &gate) {
        const QJsonObject subject{{"class_id", "6603"}, {"class_level", 1}, {"class_name_one", "财务费用"}};
        TestReply reply = TestReply::envelope(QJsonObject{{"list", QJsonArray{subject}}});
        return gate ? std::move(reply).heldBy(gate) : reply;
    };
    // Binds the ledger to the owner it asks about and leaves it there, so the next pass starts by
    // binding kOwner again.
    const auto storedChart = [&](int owner) {
        await(ledger.bindOwner(owner));
        return await(ledger.listLocalCompanySubjects(kQinghe)).size();
    };
    // The books are changed at two points of the same save, and each case holds back a different
    // answer.
    const struct {
        const char *name;
        bool holdEdit; // else the chart is held
    } cases[] = {{"while the edit was on its way", true}, {"while the chart was on its way", false}};
    int other = kOwner;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(ledger.bindOwner(kOwner));
        await(ledger.upsertCompany({.companyName = "杭州青禾商贸有限公司", .taxId = kQinghe}));
        openPage();
        auto gate = std::make_shared<ReplyGate>();
        server->on("GET", "/api/v1/subjects/company", chartOf(c.holdEdit ? nullptr : gate));
        if (c.holdEdit)
            server->on("POST", "/api/v1/company/upsert", TestReply::envelope().heldBy(gate));
        else
            companyServer.serve();
        // Setting up may have sent requests of its own; the counts below are meant for this save
        // alone.
        server->clearRequests();

        CompanyEditorForm *form = openEditor(tileOf(kQinghe)->editButton());
        ASSERT_TRUE(form);
        typeField(form, "法人", "李娜");
        click(form->saveButton());
        const QString held = c.holdEdit ? QStringLiteral("/api/v1/company/upsert") : QStringLiteral("/api/v1/subjects/company");
        // The request has arrived and is being held, so the change of books below falls exactly
        // while it is on its way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests(c.holdEdit ? "POST" : "GET", held).size() == 1; }, 5000));
        // A new owner for each pass, 108 and then 109, so a chart stored by the first cannot be
        // counted in the second.
        await(ledger.bindOwner(++other + 100));
        gate->open();
        // Waits until the chart was requested once and the company does not count as in sync,
        // which also holds when the edit was the held request.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return requestCount("/api/v1/subjects/company") == 1 && !subjectSync.companyInSync(kQinghe); }, 5000));
        // Neither set of books may hold the chart: not the ones open when it came, nor the ones it
        // was fetched for.
        EXPECT_EQ(storedChart(other + 100), 0u);
        EXPECT_EQ(storedChart(kOwner), 0u);
        // The page goes before the ledger is bound to another owner for the next pass.
        window.reset();
    }
}

TEST_F(CompaniesPageTest, SearchListsWhatMatchesAndAFailedLoadKeepsTheRows)
{
    await(ledger.upsertCompany({.companyName = "杭州青禾商贸有限公司", .taxId = kQinghe}));
    await(ledger.upsertCompany({.companyName = "深圳云帆科技有限公司", .taxId = kYunfan}));
    // A company without name and tax id still gets a row: the name falls back to a fixed text, and
    // empty parts are left out of the detail line.
    await(ledger.upsertCompany({.companyName = QString(), .taxId = QString()}));
    openPage();
    ASSERT_EQ(page->tiles().size(), 3);
    EXPECT_EQ(tileOf("")->nameText(), "未命名企业");
    EXPECT_EQ(tileOf("")->detailText(), "正常申报套餐");

    typeInto(page->searchField()->lineEdit(), "云帆");
    // The Return key starts the search here and the button does so below, so both ways are
    // covered.
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().size() == 1 && !page->isLoading(); }, 5000));
    EXPECT_EQ(page->tiles()[0]->company().taxId, kYunfan);

    // A keyword is matched as typed, its spaces included.
    page->searchField()->setText("青禾 ");
    click(page->searchButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().isEmpty() && !page->isLoading(); }, 5000));
    EXPECT_TRUE(page->emptyLabel()->isVisible());

    // Blanks alone count as no keyword and list everything, unlike the trailing space after a word
    // above.
    page->searchField()->setText("   ");
    click(page->searchButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().size() == 3 && !page->isLoading(); }, 5000));
    EXPECT_FALSE(page->errorLabel()->isVisible());

    // With the books closed the load fails: its text above the list, the rows of the last load kept.
    await(ledger.closeDatabase());
    click(page->searchButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->errorLabel()->isVisible() && !page->isLoading(); }, 5000));
    EXPECT_TRUE(page->errorLabel()->text().contains("LocalLedger 未初始化")) << page->errorLabel()->text().toStdString();
    // Three old rows stay beside the error, so a failed load is not mistaken for an empty list.
    EXPECT_EQ(page->tiles().size(), 3);
}

// The rows show while the keyring is still reading: their credentials lines say nothing until it
// answers, and an edit waits for the company's passwords.
TEST_F(CompaniesPageTest, TheListShowsBeforeTheKeyringAnswers)
{
    // The passwords are written through the plain store, before the held one takes its place.
    await(ledger.upsertCompany({.companyName = "杭州青禾商贸有限公司", .taxId = kQinghe, .taxLoginPassword = QString("tax-1")}));
    await(ledger.upsertCompany({.companyName = "深圳云帆科技有限公司", .taxId = kYunfan, .businessLoginPassword = QString("biz-2")}));
    await(ledger.bindOwner(0)); // signed in again: nothing read yet
    await(ledger.bindOwner(kOwner));
    HeldSecureStore held(*secureStore);
    ledger.setSecureStore(&held);

    openPage();
    ASSERT_EQ(page->tiles().size(), 2);
    // At least one read is under way, so the rows are shown during the wait and not after it.
    EXPECT_GT(held.waiting, 0);
    for (CompanyListTile *tile : page->tiles())
        EXPECT_EQ(tile->credentialsText(), "税局…  ·  个税…  ·  工商…");

    // Lets the reads finish. Each line then fills in by itself, without another search, and tells
    // which of the three passwords is stored.
    held.held = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return tileOf(kYunfan)->credentialsText() == "税局未填  ·  个税未填  ·  工商已填"; }, 5000))
        << tileOf(kYunfan)->credentialsText().toStdString();
    EXPECT_EQ(tileOf(kQinghe)->credentialsText(), "税局已填  ·  个税未填  ·  工商未填");
    CompanyEditorForm *form = openEditor(tileOf(kYunfan)->editButton());
    ASSERT_TRUE(form);
    // The editor shows the password that was held back, so opening it did not run ahead of the
    // read.
    EXPECT_EQ(form->field("工商登陆密码")->text(), "biz-2");
    click(form->cancelButton());
    // held is a local object, so the ledger must stop using it before the test returns.
    ledger.setSecureStore(secureStore.get());
}

// The desktop's Secret Service, as the program uses it; run under scripts/with-keyring.
TEST_F(CompaniesPageTest, PasswordsTypedInTheEditorReachTheSystemKeyring)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered("org.freedesktop.secrets").value()) {
        // Without a keyring the test is skipped, but with this variable set one was promised, so
        // its absence is a failure.
        if (qEnvironmentVariableIsSet("ORVANE_KEYRING_READY"))
            FAIL() << "scripts/with-keyring ran, but no Secret Service is on the session bus";
        GTEST_SKIP() << "no Secret Service on the session bus; run under scripts/with-keyring";
    }
    std::unique_ptr<SecureStore> system = SecureStore::createSystem();
    ledger.setSecureStore(system.get());
    // The entry lands in a keyring outside the test's own folder. The process id keeps runs at the
    // same time from sharing one key.
    const QString taxId = "KEYRING" + QString::number(QCoreApplication::applicationPid());
    const QString key = CompanyCredentials::key(kOwner, taxId, "tax_login_password");
    openPage();

    addCompany({"钥匙环商贸有限公司", taxId, {}, {}, "Kr-密码-1"});
    // Read through a newly created store, so the value comes from the keyring and not from the
    // object that wrote it.
    EXPECT_EQ(await(SecureStore::createSystem()->read(key)), "Kr-密码-1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tileOf(taxId)->credentialsText() == "税局已填  ·  个税未填  ·  工商未填"; }, 5000))
        << tileOf(taxId)->credentialsText().toStdString();
    EXPECT_FALSE(ledgerFileBytes().contains("Kr-密码-1"));

    // Checks the removal and also takes the test's entry out of the user's keyring again.
    confirmDelete(taxId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().isEmpty() && !page->isLoading(); }, 5000));
    EXPECT_EQ(await(SecureStore::createSystem()->read(key)), std::nullopt);
    ledger.setSecureStore(secureStore.get());
}

TEST_F(CompaniesPageTest, TheShellOpensTheScreenForItsKey)
{
    // The screen is created without a parent, so the test has to own and delete it.
    std::unique_ptr<QWidget> screen(shell_sections::createScreen("companies", {}));
    EXPECT_TRUE(qobject_cast<CompaniesPage *>(screen.get()));
}

TEST_F(CompaniesPageTest, ScreenshotsInLightAndDark)
{
    // Stored straight in the ledger with different sets of passwords, so the rows show different
    // credentials lines.
    await(ledger.upsertCompany({.companyName = "杭州青禾商贸有限公司", .taxId = kQinghe, .taxType = "一般纳税人",
                                .companyPerson = "王敏", .companyIndustry = "批发业", .accountingStandard = "小企业会计准则",
                                .enablePeriod = "2024-03", .taxLoginPassword = "pw", .personalTaxPassword = "pw"}));
    await(ledger.upsertCompany({.companyName = "深圳云帆科技有限公司", .taxId = kYunfan, .taxType = "小规模纳税人",
                                .companyPerson = "陈晓东", .companyIndustry = "软件和信息技术服务业",
                                .accountingStandard = "小企业会计准则", .enablePeriod = "2025-01", .isZero = 1}));
    await(ledger.upsertCompany({.companyName = "成都锦程餐饮管理有限公司", .taxId = "91510100MA6C8JQ21X",
                                .taxType = "小规模纳税人", .companyPerson = "刘洋", .companyIndustry = "餐饮业",
                                .accountingStandard = "企业会计准则", .enablePeriod = "2023-07",
                                .taxLoginPassword = "pw", .personalTaxPassword = "pw", .businessLoginPassword = "pw"}));
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        openPage();
        // The point lies near the row's left edge, away from its buttons, so the click selects the
        // company.
        QTest::mouseClick(tileOf(kYunfan), Qt::LeftButton, {}, QPoint(30, 12));
        QTest::qWait(50);
        const QString suffix = theme.isDark() ? "_dark" : "_light";
        const QImage image = page->grab().toImage();
        CompanyListTile *current = tileOf(kYunfan);
        // Taken 4 pixels below the row's top edge, where the fill shows clear of the text, and
        // mapped to the page since the image was grabbed from it.
        const QPoint inside = current->mapTo(page, QPoint(current->width() / 2, 4));
        EXPECT_EQ(image.pixelColor(inside), theme.palette.controlFill);
        saveWidgetScreenshot(window.get(), "companies_page" + suffix);

        CompanyEditorForm *form = openEditor(tileOf(kQinghe)->editButton());
        ASSERT_TRUE(form);
        QTest::qWait(50);
        saveWidgetScreenshot(window.get(), "company_editor" + suffix);
        click(form->cancelButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleForm() == nullptr; }, 5000));

        click(tileOf(kQinghe)->deleteButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() != nullptr; }, 5000));
        QTest::qWait(50);
        saveWidgetScreenshot(window.get(), "company_delete_confirm" + suffix);
        // The question is answered with "取消", so the second look starts from the same three
        // companies.
        for (MacButton *button : visibleConfirm()->findChildren<MacButton *>()) {
            if (button->text() == "取消")
                click(button);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() == nullptr; }, 5000));
        window.reset();
        // The selection lives in the session and outlasts the window, so it is cleared and the
        // next pass starts without a current company.
        session.selectCompany(std::nullopt);
    }
    // Puts the light look back for the tests that run after this one.
    AppTheme::light().apply();
}
