/*
 * Checks how MacDmgInstaller turns a disk image into an installed application without running a
 * real command. A recording runner stands in for the system: it logs each command line and answers
 * from a table. The installer gets a temporary folder as its root, so the bundle is looked up on
 * disk below that folder while the attach output names the plain mount path. Tests compare the
 * complete command list, which fixes the order of steps as well as what must not be run.
 */
#include "update/mac_dmg_installer.h"

#include "api/api_exception.h"
#include "support/async.h"
#include "update/process_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

const QString kDmgManualStep = QStringLiteral("已打开安装包，请将应用拖到「应用程序」后重新打开");
const QString kCopyFailed = QStringLiteral("自动安装失败，已打开安装包，请手动拖到「应用程序」");
const QString kImage = QStringLiteral("/tmp/orvane_update_ab12/OrvaneClient.dmg");
const QString kMount = QStringLiteral("/Volumes/Orvane 财务 1.5");

// Keeps every command as one line of text ("&" marks a detached start) and answers from a table
// keyed by program; a program without an answer succeeds with no output.
class RecordingProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments) override
    {
        commands.append(program + u' ' + arguments.join(u' '));
        // The lookup ignores the arguments, so attach and detach get the same "hdiutil" answer. A
        // test that makes attach fail makes detach fail too.
        const auto answer = answers.find(program);
        co_return answer == answers.end() ? ProcessOutcome{true, false, 0, {}} : answer->second;
    }

    void startDetached(QString program, QStringList arguments) override
    {
        commands.append(u'&' + program + u' ' + arguments.join(u' '));
    }

    std::map<QString, ProcessOutcome> answers;
    QStringList commands;
};

// A command that started and ended with the given code. This differs from a default
// ProcessOutcome, which stands for one that never started.
ProcessOutcome exited(int code, const QByteArray &output = {})
{
    return ProcessOutcome{true, false, code, output};
}

// Columns are separated by tabs and padded with blanks. The mount point itself contains blanks, so
// a parser that split on them would cut the path short.
QByteArray attachOutput(const QString &mountPoint)
{
    return "/dev/disk4          \tGUID_partition_scheme          \t\n"
           "/dev/disk4s1        \tApple_HFS                      \t" +
           mountPoint.toUtf8() + "\n";
}

} // namespace

TEST(MacDmgInstaller, MountPointIsTheLastVolumesLine)
{
    // With several volumes the last one wins. Trailing blanks and the carriage return are cut, but
    // the blank inside "New Disk" stays. Output without a volume gives nullopt, as does empty
    // output.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QString::fromUtf8(attachOutput(kMount)), kMount},
        {QStringLiteral("/dev/disk2\t/Volumes/Old\n/dev/disk3\t/Volumes/New Disk  \r\n\n"), QStringLiteral("/Volumes/New Disk")},
        {QStringLiteral("/dev/disk4\tGUID_partition_scheme\n"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[output, expected] : cases)
        EXPECT_EQ(MacDmgInstaller::parseMacMountPoint(output), expected) << output.toStdString();
}

TEST(MacDmgInstaller, BundleIsTheFirstAppFolder)
{
    QTemporaryDir volume;
    EXPECT_EQ(MacDmgInstaller::findAppBundle(volume.filePath("absent")), std::nullopt);
    QFile notAFolder(volume.filePath("Readme.app"));
    // Opening for writing creates the file, giving a plain file whose name ends like a bundle.
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(volume.path()).mkpath("Docs/Inner.app"));
    EXPECT_EQ(MacDmgInstaller::findAppBundle(volume.path()), std::nullopt) << "files and nested bundles do not count";
    ASSERT_TRUE(QDir(volume.path()).mkpath("Orvane财务智能体.app/Contents"));
    EXPECT_EQ(MacDmgInstaller::findAppBundle(volume.path()), volume.filePath("Orvane财务智能体.app"));
}

class MacDmgInstallerTest : public ::testing::Test {
protected:
    // By default the image attaches and reports kMount; tests that need another outcome overwrite
    // the entry.
    MacDmgInstallerTest() { runner->answers["hdiutil"] = exited(0, attachOutput(kMount)); }

    // The image's content, seen under the test's own root.
    QString withBundle()
    {
        // kMount starts with a slash, so it can be appended to the root as it stands.
        const QString bundle = root.path() + kMount + QStringLiteral("/Orvane财务智能体.app");
        EXPECT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        return bundle;
    }

    // Builds a new installer around the shared runner and turns the outcome into a value: nullopt
    // for success, otherwise a copy of the exception.
    std::optional<ApiException> install()
    {
        MacDmgInstaller installer(runner, root.path());
        try {
            await(installer.install(kImage));
        } catch (const ApiException &error) {
            return error;
        }
        return std::nullopt;
    }

    QTemporaryDir root;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    const QString attach = "hdiutil attach -nobrowse -readonly " + kImage;
    const QString detach = "hdiutil detach " + kMount + " -quiet";
    const QString openImage = "&open " + kImage;
    const QString installed = QStringLiteral("/Applications/Orvane财务智能体.app");
    // The copy is staged beside its target, so the final mv is a rename within one folder rather
    // than a second long copy.
    const QString staging = QStringLiteral("/Applications/.Orvane财务智能体.app.updating");
};

TEST_F(MacDmgInstallerTest, CompleteCopyReplacesTheApplicationAndStartsIt)
{
    const QString bundle = withBundle();
    EXPECT_EQ(install(), std::nullopt);
    // The order carries the guarantees: a stale staging folder goes first, the installed
    // application is removed only after ditto has finished, and the new one starts from
    // /Applications, so the image can be detached afterwards.
    EXPECT_EQ(runner->commands, QStringList({attach, "rm -rf " + staging, "ditto " + bundle + " " + staging,
                                             "rm -rf " + installed, "mv " + staging + " " + installed,
                                             "&open " + installed, detach}));
}

TEST_F(MacDmgInstallerTest, ImageThatCannotBeUsedIsOpenedForAManualInstall)
{
    struct Case {
        const char *name;
        ProcessOutcome attachOutcome;
        bool bundle;
        QStringList commands;
    };
    // The first case prints a valid mount point but exits with 1, so the exit code decides, not
    // the output. Only the last case gets as far as a mounted image, and so it alone has to
    // detach.
    const Case cases[] = {
        {"attach fails", exited(1, attachOutput(kMount)), true, {attach, openImage}},
        {"attach never started", ProcessOutcome{}, true, {attach, openImage}},
        {"no mount point", exited(0, "/dev/disk4\tGUID_partition_scheme\n"), true, {attach, openImage}},
        {"no bundle in the image", exited(0, attachOutput(kMount)), false, {attach, openImage, detach}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runner->commands.clear();
        runner->answers["hdiutil"] = c.attachOutcome;
        // Cases share the folder on disk, so the bundle made by the earlier ones has to be removed
        // for the case without one.
        if (c.bundle)
            withBundle();
        else
            QDir(root.path() + kMount).removeRecursively();
        const std::optional<ApiException> error = install();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), kDmgManualStep);
        EXPECT_EQ(error->code(), -1);
        EXPECT_EQ(runner->commands, c.commands) << "the installed application is never touched";
    }
}

TEST_F(MacDmgInstallerTest, FailedCopyKeepsTheInstalledApplication)
{
    const QString bundle = withBundle();
    runner->answers["ditto"] = exited(1);
    const std::optional<ApiException> error = install();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), kCopyFailed);
    EXPECT_EQ(error->code(), -1);
    // The second rm clears the partial copy. No command names the installed application, and the
    // image is opened before the detach.
    EXPECT_EQ(runner->commands, QStringList({attach, "rm -rf " + staging, "ditto " + bundle + " " + staging,
                                             "rm -rf " + staging, openImage, detach}));
}

TEST_F(MacDmgInstallerTest, FailedFinalMoveOpensTheImage)
{
    const QString bundle = withBundle();
    runner->answers["mv"] = exited(1);
    const std::optional<ApiException> error = install();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), kCopyFailed);
    // Unlike after a failed copy, no second rm of the staging folder follows here: the finished
    // copy stays where it is.
    EXPECT_EQ(runner->commands, QStringList({attach, "rm -rf " + staging, "ditto " + bundle + " " + staging,
                                             "rm -rf " + installed, "mv " + staging + " " + installed, openImage,
                                             detach}));
}
