#pragma once

#include "util/file_size_signal.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What a step run under a file-size limit gave back.
struct LimitedRun {
    QString output; // the step's answer
    bool finished = false; // the child returned, not ended by a signal
};

// Runs step in a forked child in which no file may hold more than limitBytes, as a user's
// `ulimit -f` sets it. The child ignores SIGXFSZ as the program does from its start, so a write past
// the limit fails with EFBIG. The step must not use the test's assertions: it answers in text.
inline LimitedRun runUnderFileSizeLimit(rlim_t limitBytes, const std::function<QString()> &step)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ignoreFileSizeSignal();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limitBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray answer;
        try {
            answer = step().toUtf8();
        } catch (const std::exception &error) {
            answer = QByteArray("threw: ") + error.what();
        }
        for (qsizetype at = 0; at < answer.size();) {
            const ssize_t written = ::write(channel[1], answer.constData() + at, size_t(answer.size() - at));
            if (written <= 0)
                break;
            at += written;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t read = 0; (read = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (read > 0)
            answer.append(buffer, read);
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {QString::fromUtf8(answer), WIFEXITED(status) && WEXITSTATUS(status) == 0};
}
