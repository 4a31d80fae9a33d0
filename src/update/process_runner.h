#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

// How a finished command ended.
struct ProcessOutcome {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Runs the system's commands for the installer. Programs get their arguments as a list, never
// through a shell.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs the command and waits until it ends.
    virtual QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments) = 0;
    // Starts the command on its own and does not wait for it.
    virtual void startDetached(QString program, QStringList arguments) = 0;
};

// The real commands, through QProcess.
class SystemProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments) override;
    void startDetached(QString program, QStringList arguments) override;
};
