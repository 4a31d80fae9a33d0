#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// One line of the process's status as the system keeps it ("Threads", "SigIgn"), empty when the
// process is gone.
QByteArray runnerStatusLine(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

} // namespace

// A write past the user's size limit must fail and be told, never end the program: the program
// ignores SIGXFSZ from its start, and what it starts inherits that.
TEST(RunnerStart, TheProgramIgnoresTheFileSizeSignalFromItsStart)
{
    struct sigaction own {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &own), 0);
    ASSERT_EQ(own.sa_handler, SIG_DFL) << "the program would only inherit the test's own setting";

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ORVANE_RUNNER_BINARY), {});
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();
    // The signal is set before the application object exists; once the toolkit's threads run, the
    // start is past it.
    const QDeadlineTimer deadline(60000);
    while (runnerStatusLine(pid, "Threads").toInt() < 2 && program.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(5);
    const QByteArray ignored = runnerStatusLine(pid, "SigIgn");
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(running) << "the program ended at its start";
    ASSERT_FALSE(ignored.isEmpty());
    bool ok = false;
    const quint64 mask = ignored.toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << ignored.constData();
    EXPECT_TRUE(mask & (quint64(1) << (SIGXFSZ - 1))) << "ignored signals: " << ignored.constData();
}
