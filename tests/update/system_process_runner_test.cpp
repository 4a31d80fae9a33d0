#include "update/process_runner.h"

#include "support/async.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A command the program runs inherits its ignored SIGXFSZ: past the size limit its write fails
// (head says so and ends with 1) instead of the system ending it (which the shell reports as 153).
TEST(SystemProcessRunnerTest, ACommandInheritsTheIgnoredFileSizeSignal)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("written"));
    const LimitedRun run = runUnderFileSizeLimit(4096, [&file] {
        SystemProcessRunner runner;
        const ProcessOutcome outcome = await(runner.run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("head -c 8192 /dev/zero > \"$0\" 2>/dev/null; echo $?"), file}));
        return outcome.succeeded() ? QString::fromUtf8(outcome.standardOutput).trimmed() : QStringLiteral("not run");
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, QStringLiteral("1"));
    EXPECT_EQ(QFileInfo(file).size(), 4096);
}
