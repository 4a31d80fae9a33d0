/*
 * Drives the desktop update dialog through a real window, with a local HTTP server supplying the
 * packages and release data. The fixture registers its client and recording host as services,
 * builds a release description and opens the dialog as a coroutine task. Tests then click its
 * buttons and wait on the event loop for a toast, a closed dialog or a recorded install. The last
 * test goes through the prompt that first asks the server whether a newer release exists.
 */
#include "ui/update/desktop_update_prompt.h"
#include "ui/update/update_dialog.h"

#include "api/api_client.h"
#include "support/recording_update_host.h"
#include "support/test_server.h"
#include "support/widget_screenshot.h"
#include "update/manual_package_installer.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/top_toast.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The size matters: the progress test serves the first 1000 of these 4000 bytes and expects 25%.
const QByteArray kPackage = QByteArray(4000, 'p');

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A main window with the dialog's services: the real client on the test server and a host whose
// installer and exit are only recorded.
class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        // The registry gets the addresses of fixture members, so TearDown must unregister them
        // before those members are destroyed.
        services().provide<ApiClient>(&client);
        services().provide<DesktopUpdateHost>(&local.host);
        window.resize(900, 640);
        window.show();
        // The lookups below filter on isVisible(), which for a child widget also requires its
        // window to be shown. A fatal failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        services().remove<ApiClient>();
        services().remove<DesktopUpdateHost>();
        // The toast is reached through a global lookup, so one left behind could be read by the
        // next test. Deleting null is harmless when no toast was shown.
        delete currentTopToast();
    }

    DesktopUpdateCheckResult update(bool forced, const QString &notes = QString())
    {
        DesktopUpdateCheckResult result;
        result.local = QStringLiteral("1.4.2");
        result.hasUpdate = true;
        result.remote.version = QStringLiteral("1.5.0");
        result.remote.build = 40;
        result.remote.forceUpdate = forced;
        result.remote.notes = notes;
        result.remote.downloadUrl = server.url(QStringLiteral("/dl/pkg"));
        // The digest is that of the intact package, whatever the server is told to send. Tests
        // provoke a failed check by serving other bytes, not by changing this value.
        result.remote.sha256 = sha256(kPackage);
        return result;
    }

    // Opens the dialog; the task completes when it has closed.
    void open(const DesktopUpdateCheckResult &result)
    {
        // The sheet is looked up with no event loop in between, so this relies on the task running
        // far enough to build it before the call returns. Assigning a new task drops the previous
        // one, so wait for closed() before opening again.
        shown = std::make_unique<QCoro::Task<>>(showDesktopUpdateDialog(&window, result));
        sheet = window.findChild<ModalSheet *>();
        ASSERT_TRUE(sheet);
        dialog = sheet->findChild<UpdateDialog *>();
        ASSERT_TRUE(dialog);
    }

    // Needs both signs: the coroutine has finished, and the sheet object has been destroyed, which
    // clears the QPointer. False before the first open().
    bool closed() const { return shown && shown->isReady() && !sheet; }

    // A hidden button counts as absent, so null means either hidden or never created. The text
    // must match exactly, and the dialog must still exist.
    MacButton *button(const QString &text) const
    {
        for (MacButton *b : dialog->findChildren<MacButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

    // Keeps the order in which findChildren returns the labels; the tests index into it, with the
    // title at 0, the summary at 1, then the notes heading and the notes.
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                texts.append(label->text());
        return texts;
    }

    // The point is in the sheet's own coordinates, near its top left corner and away from the
    // card.
    void clickOutside() { QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(8, 8)); }

    QString toastText() const { return currentTopToast() ? currentTopToast()->message() : QString(); }

    // Declaration order counts: the client takes its base URL from the server, and reverse
    // destruction lets the server outlive the client.
    TestServer server;
    ApiClient client{server.baseUrl(), nullptr};
    RecordingUpdateHost local{30, QStringLiteral("1.4.2")};
    QMainWindow window;
    std::unique_ptr<QCoro::Task<>> shown;
    // Guarded pointers, because the sheet and dialog can be destroyed while a test still holds
    // them; they then read as null.
    QPointer<ModalSheet> sheet;
    QPointer<UpdateDialog> dialog;
};

TEST_F(UpdateDialogTest, OptionalReleaseShowsVersionsNotesAndCanBePutOff)
{
    open(update(false, QStringLiteral("修复凭证打印\n新增发票导入")));
    saveWidgetScreenshot(&window, QStringLiteral("update_dialog_optional"));
    const QStringList texts = visibleTexts();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "发现新版本 1.5.0");
    EXPECT_TRUE(texts[1].startsWith("当前版本 1.4.2，可更新到 1.5.0。更新期间请勿关闭电脑；")) << texts[1].toStdString();
    EXPECT_FALSE(texts[1].contains("Windows"));
    EXPECT_EQ(texts[2], "更新说明");
    EXPECT_EQ(texts[3], "修复凭证打印\n新增发票导入");
    EXPECT_EQ(dialog->width(), UpdateDialog::kContentWidth);
    ASSERT_TRUE(button("稍后"));
    ASSERT_TRUE(button("立即更新"));
    EXPECT_TRUE(button("立即更新")->isEnabled());

    QTest::mouseClick(button("稍后"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed(); }, 2000));

    // A click outside the card closes it as well; blank notes show no heading.
    open(update(false, QStringLiteral("  \n ")));
    EXPECT_FALSE(visibleTexts().contains("更新说明"));
    clickOutside();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed(); }, 2000));
    // Showing the dialog and putting the update off must not contact the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateDialogTest, ForcedReleaseCannotBePutOffAndStaysOpenAfterAFailure)
{
    // 4008 bytes arrive instead of 4000, so the digest cannot match and the update fails after a
    // complete download.
    server.on("GET", "/dl/pkg", TestReply::raw(200, kPackage + "tampered", "application/octet-stream"));
    open(update(true));
    EXPECT_EQ(visibleTexts().value(0), "需要更新到 1.5.0");
    EXPECT_FALSE(button("稍后"));
    clickOutside();
    // A negative check: it spends the full second to show that the click has no delayed effect.
    EXPECT_FALSE(QTest::qWaitFor([&] { return closed(); }, 1000));

    QTest::mouseClick(button("立即更新"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toastText().isEmpty(); }, 5000));
    EXPECT_EQ(toastText(), "更新包校验失败，请稍后重试");
    EXPECT_FALSE(closed());
    EXPECT_FALSE(dialog->isDownloading());
    ASSERT_TRUE(button("立即更新")) << "ready for another try";
    EXPECT_TRUE(button("立即更新")->isEnabled());
    EXPECT_FALSE(button("稍后"));
    EXPECT_TRUE(local.installer->installed.isEmpty());
}

TEST_F(UpdateDialogTest, OptionalReleaseClosesAfterAFailureWithItsWording)
{
    // The toast wording follows the HTTP status, here the one for a 401, rather than a general
    // download message.
    server.on("GET", "/dl/pkg", TestReply::raw(401, "no"));
    open(update(false));
    QTest::mouseClick(button("立即更新"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed(); }, 5000));
    EXPECT_EQ(toastText(), "账号或密码错误");
}

TEST_F(UpdateDialogTest, EachEndingOfAnUpdateIsToldAsItIs)
{
    QString savedPath;
    struct Case {
        const char *name;
        QByteArray served; // empty: the server is not reachable
        bool opens;        // whether the desktop opens the verified package
        QString toast;     // empty: the sentence that names where the package was saved
    };
    const Case cases[] = {
        {"package that fails its check", kPackage + "x", true, QStringLiteral("更新包校验失败，请稍后重试")},
        {"verified package opened for the user", kPackage, true,
         QStringLiteral("已打开安装包，请按提示完成安装后重新打开")},
        {"verified package nothing opens", kPackage, false, QString()},
        {"no network", QByteArray(), true, QStringLiteral("需要联网才能使用自动更新")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        savedPath.clear();
        // Replaces the installer for this case. The callback stands in for the desktop: it notes
        // the path it was given and reports whether opening worked. It captures savedPath and the
        // case by reference, and both outlive the loop body.
        local.host.installer = std::make_shared<ManualPackageInstaller>([&](const QString &path) {
            savedPath = path;
            return c.opens;
        });
        DesktopUpdateCheckResult result = update(false);
        server.on("GET", "/dl/pkg", TestReply::raw(200, c.served, "application/octet-stream"));
        if (c.served.isEmpty())
            result.remote.downloadUrl = QStringLiteral("http://127.0.0.1:1/dl/pkg");
        // Otherwise the toast of the previous case could be read as the result of this one.
        delete currentTopToast();
        open(result);
        QTest::mouseClick(button("立即更新"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed(); }, 5000));
        // The path is known only once the callback has run, so the expected sentence is put
        // together after the dialog has closed.
        EXPECT_EQ(toastText(), c.toast.isEmpty() ? QStringLiteral("无法打开安装包，已保存到 ") + savedPath
                                                        + QStringLiteral("，请手动安装")
                                                  : c.toast);
        EXPECT_FALSE(toastText().contains(QStringLiteral("应用程序"))) << "no macOS sentence here";
        if (!c.opens) {
            ASSERT_TRUE(QFile::exists(savedPath)) << "the package stays where the toast says";
            EXPECT_TRUE(savedPath.startsWith(local.temp.path()));
        }
    }
    // Handing the package to the user must not quit the application, not even when it opened.
    EXPECT_TRUE(local.exitCodes.isEmpty());
}

TEST_F(UpdateDialogTest, DownloadShowsProgressThenInstalls)
{
    // The first piece is 1000 bytes and the second 3000, sent 3000 ms apart, which leaves time to
    // look at the dialog in mid-download.
    const QList<QByteArray> chunks{kPackage.left(1000), kPackage.mid(1000)};
    struct Case {
        const char *name;
        qint64 fileSize;
        QString firstText;
        bool determinate;
    };
    // Chunked framing announces no length, so the total can come only from the release's fileSize:
    // 1000 of 4000 gives 25%, while 0 leaves no percentage to show.
    const Case cases[] = {
        {"release size known", 4000, QStringLiteral("下载 25%"), true},
        {"no size at all", 0, QStringLiteral("正在下载…"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/dl/pkg", TestReply::stream(chunks, TestReply::Framing::chunked, 3000ms));
        // The recorder is shared by both cases; clearing it lets the size() == 1 check below count
        // this case alone.
        local.installer->installed.clear();
        DesktopUpdateCheckResult result = update(false);
        result.remote.fileSize = c.fileSize;
        open(result);
        QTest::mouseClick(button("立即更新"), Qt::LeftButton);

        // Shorter than the 3000 ms pause, so the text has to come from the first piece alone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return visibleTexts().contains(c.firstText); }, 2800));
        saveWidgetScreenshot(&window, QStringLiteral("update_dialog_downloading"));
        auto *bar = dialog->findChild<QProgressBar *>();
        ASSERT_TRUE(bar && bar->isVisible());
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
        // percentage.
        EXPECT_EQ(bar->maximum() > 0, c.determinate);
        EXPECT_FALSE(button("稍后")) << "no putting off while downloading";
        MacButton *busy = button("更新中…");
        ASSERT_TRUE(busy);
        EXPECT_TRUE(busy->isLoading());
        EXPECT_FALSE(busy->hasAction());
        // An optional release still closes on a click outside; the download it started goes on.
        clickOutside();
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed(); }, 2000));
        // The second piece is still to come when the dialog closes, so the wait covers the rest of
        // the pause and the install.
        EXPECT_TRUE(QTest::qWaitFor([&] { return local.installer->installed.size() == 1; }, 8000));
        EXPECT_EQ(local.installer->installed.first().content, kPackage);
    }
    // One exit with code 0 for each of the two cases.
    EXPECT_EQ(local.exitCodes, QList<int>({0, 0}));
}

TEST_F(UpdateDialogTest, PromptAppearsOnlyForANewerRelease)
{
    struct Case {
        const char *name;
        TestReply reply;
        bool prompts;
    };
    // The installed release is 1.4.2 build 30. Build 31 of the same version prompts, and so does
    // 1.5.0 with build 3: a higher version wins over a lower build number. A failed check stays
    // silent.
    const Case cases[] = {
        {"newer build", TestReply::envelope(QJsonObject{{"version", "1.4.2"}, {"build", 31}}), true},
        {"newer version", TestReply::envelope(QJsonObject{{"version", "1.5.0"}, {"build", 3}}), true},
        {"same release", TestReply::envelope(QJsonObject{{"version", "1.4.2"}, {"build", 30}}), false},
        {"server failure", TestReply::raw(500, "down"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/v1/client/desktop_release", c.reply);
        QCoro::Task<> prompt = maybePromptDesktopUpdate(&window);
        // Ends on either outcome: the task finishes without a prompt, or a sheet appears and keeps
        // the task pending until it is dismissed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.isReady() || window.findChild<ModalSheet *>(); }, 5000));
        ModalSheet *found = window.findChild<ModalSheet *>();
        EXPECT_EQ(found != nullptr, c.prompts);
        if (found) {
            found->dismiss();
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.isReady(); }, 2000));
        }
        EXPECT_TRUE(prompt.isReady());
    }

    // A context that is no longer shown asks nothing.
    server.clearRequests();
    window.hide();
    QCoro::Task<> prompt = maybePromptDesktopUpdate(&window);
    // Checked without running the event loop, so the prompt must give up at once for a hidden
    // window.
    EXPECT_TRUE(prompt.isReady());
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
