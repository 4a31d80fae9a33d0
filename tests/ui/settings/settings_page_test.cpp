// The settings screen driven as a user would, over the real ledger, a real attachments folder, real
// backup packages and the test server.

#include "ui/settings/settings_page.h"

#include "local/attachment_store.h"
#include "local/backup/local_data_backup.h"
#include "local/books_hold.h"
#include "ui/vouchers/choice_chip.h"
#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"

#include "support/fake_local_file_dialogs.h"
#include "support/recording_update_host.h"
#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using screen_input::click;
using screen_input::waitToast;

// Checks that what is done on the settings page reaches the session, the print settings, the
// ledger and the attachments folder, and that the toasts, sheets and button states match. Each
// test gets a fresh fixture, with a temporary data folder, an update host and a file dialog double
// whose answers the test sets beforehand. Simple tests place the page directly in the fixture's
// window, while those about navigation, scrolling or looks reach it through the shell. Work
// finishes asynchronously, so checks wait for a toast, a sheet or a widget state before they read
// the result.
const QString kSettingsTaxId = QStringLiteral("91330100MA0000001X");

// The page field is set only when a test creates the page itself. Tests that go through the shell
// leave it null and reach the page as the shell's current screen.
class SettingsPageTest : public ShellFixture {
protected:
    // The data folder and the owner are set before the session and print settings load and before
    // a test stores an attachment. Both loads are awaited, so a page opened afterwards starts from
    // loaded values.
    void SetUp() override
    {
        ShellFixture::SetUp();
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // On Linux, QStandardPaths takes its data location from this variable outside its test
        // mode, so paths resolved through it land in the temporary folder rather than in the
        // user's own data.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        AttachmentStore::setCurrentOwnerUid(9);
        services().provide<DesktopUpdateHost>(&updateHost.host);
        await(session.load());
        await(printSettings.load());
    }

    void TearDown() override
    {
        // The page goes first, while the window, session and services it was built on still exist.
        // For tests that used the shell the pointer is null and the delete does nothing.
        delete page;
        ShellFixture::TearDown();
        AttachmentStore::setCurrentOwnerUid(0);
        // If the variable was unset before, the saved value is empty and it is now set to empty,
        // which QStandardPaths treats the same as unset.
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    // Call this once per test: a second call would overwrite the pointer that TearDown deletes and
    // leave the first page to whatever parent it has.
    SettingsPage &openSettings()
    {
        page = new SettingsPage;
        show(page);
        return *page;
    }

    // Waits for the sheet to appear and finds it by object name within the fixture's window. The
    // result can be null, so tests that go on to use the sheet directly assert it first.
    QWidget *sheet(const char *name) { return sheet_input::waitSheet(&window, QString::fromLatin1(name)); }

    static CompanyItem companyStarting(const QString &enablePeriod)
    {
        CompanyItem item = company(QStringLiteral("杭州示例科技有限公司"));
        item.enablePeriod = enablePeriod;
        return item;
    }

    // The company row is written and awaited before the company is selected, so the ledger already
    // knows the company when the page reacts to the selection. The clear test later counts this
    // same row.
    void selectCompanyWithBooks()
    {
        await(ledger.withDb([](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", kSettingsTaxId}, {"company_name", "杭州示例科技有限公司"}, {"created_at", "t"}});
        }));
        session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    }

    QTemporaryDir home;
    QByteArray previousDataHome;
    // The installed build and version. The update tests answer with the same pair, 37 and 1.4.2,
    // so the check ends as already up to date.
    RecordingUpdateHost updateHost{37, QStringLiteral("1.4.2")};
    // With no saveFolder or chosenFiles set, a file dialog ends as cancelled, which the cancel
    // test relies on. Each save question is recorded in saveRequests even when it is cancelled.
    FakeLocalFileDialogs dialogs;
    SettingsPage *page = nullptr;
};

TEST_F(SettingsPageTest, SectionsStandSideBySideFrom860)
{
    // The page on its own, so that nothing around it holds its width.
    page = new SettingsPage;
    page->resize(1200, 2400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // The wide layout must have settled before the widths are measured on the next line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sectionsSideBySide(); }, 2000));
    // The part of the page's width that the content does not get. Adding it back lets the loop aim
    // at an exact content width: with a chrome of 40, a content width of 859 needs a page 899
    // wide.
    const int chrome = page->width() - page->contentWidth();
    // Starting wide, the page narrows to 859, widens to 860 and narrows again, so the limit is
    // checked in both directions and one pixel on either side.
    for (const auto &[width, sideBySide] : {std::pair{859, false}, std::pair{860, true}, std::pair{859, false}}) {
        page->resize(width + chrome, 2400);
        // A resize reaches the content through the layout, so both the width and the arrangement
        // are waited for together. The message shows which of the two was off.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->contentWidth() == width && page->sectionsSideBySide() == sideBySide; }, 2000))
            << width << ": content " << page->contentWidth() << ", side by side " << page->sectionsSideBySide();
    }
}

TEST_F(SettingsPageTest, PeriodIsSavedOnlyFromTheCompanysStartMonthOn)
{
    session.setPeriod("2024-07");
    session.selectCompany(companyStarting("2024-06"));
    SettingsPage &settings = openSettings();
    EXPECT_EQ(settings.periodDraft(), "2024-07");

    // Stepping the picker alone changes nothing.
    click(settings.periodPicker()->previousButton());
    click(settings.periodPicker()->previousButton());
    // Two steps back from 2024-07 give 2024-05, one month before the company's start in 2024-06.
    // The session keeps 2024-07 because only the save button writes to it.
    EXPECT_EQ(settings.periodDraft(), "2024-05");
    EXPECT_EQ(session.period(), "2024-07");

    click(settings.savePeriodButton());
    EXPECT_TRUE(waitToast("「杭州示例科技有限公司」账套启用于 2024年6月，不能把当前会计期间改到更早。请先到「企业管理」修改账套启用年月。"));
    // A refused save puts the draft back to the session's period. The next step depends on this.
    EXPECT_EQ(settings.periodDraft(), "2024-07");
    EXPECT_EQ(session.period(), "2024-07");

    // One step back from the restored 2024-07 gives 2024-06, the start month itself, which is
    // allowed. Had the draft stayed at 2024-05, this step would give 2024-04 and be refused again.
    click(settings.periodPicker()->previousButton());
    click(settings.savePeriodButton());
    EXPECT_TRUE(waitToast("已更新会计期间：2024年6月"));
    EXPECT_EQ(session.period(), "2024-06");
}

TEST_F(SettingsPageTest, BlankPreparerIsClearedAndTheExampleComesBack)
{
    SettingsPage &settings = openSettings();
    // The order matters: the first case stores a trimmed name, so the second has something to
    // clear when its spaces trim down to nothing.
    const struct {
        QString typed;
        QString stored;
        QString toast;
    } cases[] = {
        {" 张会计 ", "张会计", "制单人已保存：张会计"},
        {"   ", "", "已清除制单人，打印时将使用登录账号"},
    };
    for (const auto &c : cases) {
        screen_input::typeInto(settings.preparerField()->lineEdit(), c.typed);
        click(settings.savePreparerButton());
        EXPECT_TRUE(waitToast(c.toast));
        EXPECT_EQ(printSettings.preparerName(), c.stored);
        // Compares two booleans, so it checks both ways: the example placeholder must show when no
        // name is stored and must not show when one is.
        EXPECT_EQ(settings.preparerField()->lineEdit()->placeholderText().startsWith("例如："), c.stored.isEmpty());
    }
}

TEST_F(SettingsPageTest, ExportAsksForTheScopeAndCancelsAreTold)
{
    SettingsPage &settings = openSettings();
    // Without a company only all companies can be chosen.
    click(settings.exportButton());
    QWidget *question = sheet("choiceDialog");
    ASSERT_TRUE(question);
    EXPECT_TRUE(sheet_input::button(question, "取消"));
    EXPECT_TRUE(sheet_input::button(question, "全部企业"));
    EXPECT_FALSE(sheet_input::button(question, "当前企业"));
    sheet_input::press(question, "全部企业");
    EXPECT_TRUE(waitToast("已取消导出"));
    // The save dialog was really asked once, so the cancel came from there and not from the scope
    // question.
    EXPECT_EQ(dialogs.saveRequests.size(), 1);

    selectCompanyWithBooks();
    // The next expected toast has the same text as the last one. Without clearing it, the wait
    // could succeed on the old toast before the second export had done anything.
    clearToast();
    QTest::qWait(50);
    click(settings.exportButton());
    question = sheet("choiceDialog");
    ASSERT_TRUE(question);
    sheet_input::press(question, "当前企业");
    EXPECT_TRUE(waitToast("已取消导出"));
    // Choosing the current company puts its name into the suggested file name.
    EXPECT_TRUE(dialogs.saveRequests.last().suggestedName.startsWith("Orvane账套备份_杭州示例科技有限公司_"));

    clearToast();
    QTest::qWait(50);
    click(settings.restoreButton());
    sheet_input::press(sheet("confirmDialog"), "选择备份包");
    EXPECT_TRUE(waitToast("已取消恢复"));

    // The second question cancelled: nothing is said and nothing changes.
    dialogs.chosenFiles = {home.filePath("chosen.obak")};
    clearToast();
    click(settings.restoreButton());
    sheet_input::press(sheet("confirmDialog"), "选择备份包");
    // Both restore questions share the object name confirmDialog, so only their buttons tell them
    // apart: the first offers the choice of a package, the second the confirmation.
    QWidget *confirm = sheet("confirmDialog");
    ASSERT_TRUE(confirm);
    QTest::qWait(50);
    sheet_input::press(confirm, "取消");
    // Nothing signals that a toast did not come, so time is given for a wrong one to appear before
    // the check.
    QTest::qWait(100);
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(session.currentCompany().has_value());
}

TEST_F(SettingsPageTest, RestoreReportsTheScopeAndLeavesNoCompany)
{
    selectCompanyWithBooks();
    const QString stored = AttachmentStore().archiveUnder("pdf", "p-1", "a.pdf", kSettingsTaxId).path;
    // The receipt row points at the archived file, so the package holds a company whose books
    // refer to an attachment.
    await(ledger.withDb([stored](SqliteDatabase &db) {
        db.insert("local_bank_receipts", {{"tax_id", kSettingsTaxId}, {"period", "2024-03"}, {"trade_date", "2024-03-01"},
                                          {"created_at", "t"}, {"file_path", stored}});
    }));
    dialogs.saveFolder = home.path();
    // The package is made directly by the backup class for one tax id, hence the single company
    // scope in the toast below. It must exist before the page is asked to restore it.
    const QString package = *await(LocalDataBackup(ledger).exportBackup(std::nullopt, kSettingsTaxId));

    SettingsPage &settings = openSettings();
    dialogs.chosenFiles = {package};
    click(settings.restoreButton());
    sheet_input::press(sheet("confirmDialog"), "选择备份包");
    QWidget *confirm = sheet("confirmDialog");
    ASSERT_TRUE(confirm);
    QTest::qWait(50);
    sheet_input::press(confirm, "确认恢复");
    // The package returns to the same data folder it was made from, so no attachment path needs
    // adapting and the count is 0.
    EXPECT_TRUE(waitToast("恢复成功（单企业备份），附件路径已适配本机 0 处"));
    EXPECT_FALSE(session.currentCompany().has_value());
    EXPECT_TRUE(settings.restoreButton()->isEnabled());
}

TEST_F(SettingsPageTest, ClearAsksTwiceAndLeavesNoCompany)
{
    selectCompanyWithBooks();
    // Puts a file in the attachments folder first. Without it, the later check that the folder is
    // gone could pass even if clearing never touched it.
    AttachmentStore().archiveUnder("pdf", "p-1", "a.pdf", kSettingsTaxId);
    SettingsPage &settings = openSettings();
    click(settings.clearButton());
    sheet_input::press(sheet("confirmDialog"), "继续");
    QTest::qWait(50);
    sheet_input::press(sheet("confirmDialog"), "确认清空");
    EXPECT_TRUE(waitToast("当前账号的本地数据已清空"));
    EXPECT_FALSE(session.currentCompany().has_value());
    EXPECT_FALSE(QFileInfo::exists(AttachmentStore::rootPathForOwner()));
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) { return db.scalar("SELECT COUNT(*) FROM local_companies").toLongLong(); })), 0);
}

// Left and opened again while an export runs (the navigation stays free), the screen shows that
// export with its progress and starts nothing beside it; the opening shown when it ends tells how
// it ended.
TEST_F(SettingsPageTest, OpenedAgainDuringAnExportShowsThatExportAlone)
{
    selectCompanyWithBooks();
    open();
    // Returns null if the current screen is not the settings page or its export button does not
    // become visible in time, so callers assert the result.
    const auto openSettingsInShell = [this]() -> SettingsPage * {
        shell->selectNav(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(shell->currentScreen());
        if (settings && !QTest::qWaitFor([settings] { return settings->exportButton()->isVisible(); }, 2000))
            return nullptr;
        return settings;
    };
    // The screen left behind must be gone before the next opens, so the one shown is a new screen
    // (which may well take the address of the one deleted).
    QPointer<SettingsPage> shown = openSettingsInShell();
    ASSERT_TRUE(shown);
    // The export waits for the books, which the test holds, so it runs until the test lets it end.
    std::optional<BooksHold> held = await(ledger.holdBooks());
    dialogs.saveFolder = home.path();
    click(shown->exportButton());
    sheet_input::press(sheet("choiceDialog"), "全部企业");
    // The running label proves the export has started before the page is left. Leaving earlier
    // could test an export that never began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->exportButton()->text() == "导出中…"; }, 2000));

    // The second round leaves a page that was itself opened during the export, so the running
    // state has to survive more than one new page.
    for (int opening = 1; opening <= 2; ++opening) {
        shell->selectNav(QStringLiteral("vouchers"));
        // The QPointer turns null when the page is destroyed, which an address comparison could
        // not show reliably.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 2000)) << opening;
        shown = openSettingsInShell();
        SettingsPage *settings = shown;
        ASSERT_TRUE(settings) << opening;
        EXPECT_EQ(settings->exportButton()->text(), "导出中…") << opening;
        EXPECT_EQ(settings->restoreButton()->text(), "从备份恢复 / 迁移") << opening;
        EXPECT_EQ(settings->clearButton()->text(), "清空本地数据") << opening;
        EXPECT_TRUE(settings->progressBar()->isVisible()) << opening;
        for (MacButton *button : {settings->exportButton(), settings->restoreButton(), settings->clearButton()})
            EXPECT_FALSE(button->isEnabled()) << opening << " " << button->text().toStdString();
        // Clicked as a user would, disabled or not.
        for (MacButton *button : {settings->exportButton(), settings->restoreButton(), settings->clearButton()})
            QTest::mouseClick(button, Qt::LeftButton);
        // Gives a sheet wrongly opened by these clicks time to appear before its absence is
        // checked.
        QTest::qWait(50);
        EXPECT_FALSE(sheet_input::visibleSheet(&window, "choiceDialog")) << opening;
        EXPECT_FALSE(sheet_input::visibleSheet(&window, "confirmDialog")) << opening;
    }
    // Releasing the books lets the waiting export go on to its end.
    held.reset();
    EXPECT_TRUE(waitToast("备份已导出"));
    auto *last = qobject_cast<SettingsPage *>(shell->currentScreen());
    ASSERT_TRUE(last);
    EXPECT_TRUE(QTest::qWaitFor([&] { return last->exportButton()->isEnabled(); }, 2000));
    EXPECT_EQ(last->exportButton()->text(), "导出备份");
    EXPECT_FALSE(last->progressBar()->isVisible());
    // One save question and one package in total, although export was also clicked on both later
    // openings.
    EXPECT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(QDir(home.path()).entryList({"*.obak"}, QDir::Files).size(), 1);
}

// An export or an update check leaves the page where the user scrolled it: the buttons it disables
// while it runs take no focus away to a field elsewhere on the page, which the scroll would then
// bring into view, nor out of the page.
TEST_F(SettingsPageTest, AnExportOrAnUpdateCheckLeavesThePageScrolledWhereItWas)
{
    selectCompanyWithBooks();
    // The button is looked up by a function because each case builds a new shell and page, so no
    // pointer can be kept from one case to the next.
    const struct {
        const char *name;
        std::function<MacButton *(SettingsPage &)> button;
        // Runs the action from its pressed button to its end.
        std::function<void(SettingsPage &)> run;
    } cases[] = {
        {"导出备份", [](SettingsPage &settings) { return settings.exportButton(); },
         [&](SettingsPage &settings) {
             dialogs.saveFolder = home.path();
             click(settings.exportButton());
             sheet_input::press(sheet("choiceDialog"), "全部企业");
             EXPECT_TRUE(waitToast("备份已导出"));
             EXPECT_EQ(QDir(home.path()).entryList({"*.obak"}, QDir::Files).size(), 1);
         }},
        {"检查更新", [](SettingsPage &settings) { return settings.updateButton(); },
         [&](SettingsPage &settings) {
             // The gate holds the reply back, so the checking state, with its button disabled,
             // surely occurs before the check may finish.
             auto gate = std::make_shared<ReplyGate>();
             server->on("GET", "/api/v1/client/desktop_release",
                        TestReply::envelope(QJsonObject{{"version", "1.4.2"}, {"build", 37}, {"platform", "linux"}}).heldBy(gate));
             click(settings.updateButton());
             // A failed assertion here leaves only this lambda; the loop body that called it
             // carries on with its own checks.
             ASSERT_TRUE(QTest::qWaitFor([&] { return settings.updateButton()->text() == "检查中…"; }, 2000));
             gate->open();
             EXPECT_TRUE(waitToast("当前已是最新版本 1.4.2"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        window.resize(1024, 560);
        shell->selectNav(QStringLiteral("settings"));
        auto *shown = qobject_cast<SettingsPage *>(shell->currentScreen());
        ASSERT_TRUE(shown);
        SettingsPage &settings = *shown;
        MacButton *button = c.button(settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 2000));
        auto *scroll = settings.findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 2000));
        // Scrolled by hand until the button is just in view at the bottom.
        const int buttonBottom = button->mapTo(scroll->widget(), QPoint(0, button->height())).y();
        // Leaves 8 pixels below the button: with its bottom at 900 and a viewport 500 high, the
        // bar goes to 408 and the view ends at 908.
        bar->setValue(buttonBottom + 8 - scroll->viewport()->height());
        // Read back rather than computed, because the scroll bar clamps values to its range.
        const int scrolled = bar->value();
        // At 0, a page that had jumped to its top would look the same as one that stayed in place.
        ASSERT_GT(scrolled, 0);
        // QApplication reports a focus widget only while a window of the application is active, so
        // the focus check below needs this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        c.run(settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 2000));
        QWidget *focus = QApplication::focusWidget();
        const char *focusName = focus ? focus->metaObject()->className() : "no focus";
        EXPECT_EQ(bar->value(), scrolled) << focusName;
        // Nor has the focus left the page for the sidebar, where a key pressed next would act.
        EXPECT_TRUE(focus && settings.isAncestorOf(focus)) << focusName;
        // The next case opens a new shell. The pointer is cleared so that the deleted one is not
        // used or deleted again.
        delete shell;
        shell = nullptr;
    }
}

TEST_F(SettingsPageTest, NavigationLockDisablesTheDataAndUpdateButtonsOnly)
{
    SettingsPage &settings = openSettings();
    session.setNavigationLocked(true, QStringLiteral("正在初始化期初余额，请勿切换页面"));
    for (MacButton *button : {settings.exportButton(), settings.restoreButton(), settings.clearButton(), settings.updateButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Saving the period and the preparer and choosing a theme stay available during the lock.
    EXPECT_TRUE(settings.savePeriodButton()->isEnabled());
    EXPECT_TRUE(settings.savePreparerButton()->isEnabled());
    click(settings.themeChips().at(2));
    EXPECT_EQ(theme.preference(), AppThemePreference::dark);
    // Unlocking must enable the buttons on the page already open, without opening it again.
    session.setNavigationLocked(false);
    EXPECT_TRUE(settings.exportButton()->isEnabled());
}

TEST_F(SettingsPageTest, UpdateCheckSaysLatestOrThatItNeedsTheNetwork)
{
    server->on("GET", "/api/v1/client/desktop_release", TestReply::envelope(QJsonObject{{"version", "1.4.2"}, {"build", 37}, {"platform", "linux"}}));
    SettingsPage &settings = openSettings();
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.versionText() == "当前版本：1.4.2 (37)"; }, 2000));
    click(settings.updateButton());
    EXPECT_TRUE(waitToast("当前已是最新版本 1.4.2"));
    // The button is disabled while a check runs, so a second click sent too early would start
    // nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.updateButton()->isEnabled(); }, 2000));
    // With the server gone, the same click must end in the message about the network instead of
    // the latest version.
    stopServer();
    click(settings.updateButton());
    EXPECT_TRUE(waitToast("需要联网才能使用检查更新"));
}

TEST_F(SettingsPageTest, ScreenshotsInBothLooks)
{
    session.selectCompany(companyStarting("2024-01"));
    for (const auto &[look, name] : {std::pair{AppTheme::light(), QStringLiteral("light")}, std::pair{AppTheme::dark(), QStringLiteral("dark")}}) {
        look.apply();
        delete page;
        open();
        shell->selectNav(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(shell->currentScreen());
        ASSERT_TRUE(settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings->exportButton()->isVisible(); }, 2000));
        saveWidgetScreenshot(&window, QStringLiteral("settings_") + name);
        // The bottom right pixel has to match the look's window background, which shows that the
        // look reached the painted window.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), look.palette.windowBackground) << name.toStdString();
        EXPECT_EQ(settings->periodDraft(), session.period());
        // The stored preference, not the look applied here, is the chosen chip: following the system.
        EXPECT_EQ(theme.preference(), AppThemePreference::system);
        for (int chip = 0; chip < settings->themeChips().size(); ++chip)
            EXPECT_EQ(settings->themeChips().at(chip)->isChosen(), chip == 0) << chip;
        EXPECT_TRUE(settings->exportButton()->isEnabled());
        delete shell;
        shell = nullptr;
        page = nullptr;
    }
    // Puts the light look back, so that the dark one applied last does not carry over to tests run
    // later in the same process.
    AppTheme::light().apply();
}

} // namespace
