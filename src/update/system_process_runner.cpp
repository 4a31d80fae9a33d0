/*
 * Runs commands through QProcess, either awaited with their outcome collected or detached.
 */
#include "update/process_runner.h"

#include <QCoroProcess>
#include <QProcess>

QCoro::Task<ProcessOutcome> SystemProcessRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    // Keeps error output out of standardOutput, which the disk image installer parses for the
    // mount point.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    ProcessOutcome outcome;
    outcome.started = co_await qCoro(process).start(program, arguments);
    // A program that did not start returns the defaults, with exit code -1, so succeeded() is
    // false without an exception.
    if (!outcome.started)
        co_return outcome;
    // Copying a whole application may take minutes: no time limit.
    co_await qCoro(process).waitForFinished(-1);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    outcome.standardOutput = process.readAllStandardOutput();
    co_return outcome;
}

void SystemProcessRunner::startDetached(QString program, QStringList arguments)
{
    QProcess::startDetached(program, arguments);
}
