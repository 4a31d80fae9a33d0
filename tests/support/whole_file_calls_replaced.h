#pragma once

#include "util/whole_file_calls.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

// Other calls for the whole-file writer for as long as the object lives.
class WholeFileCallsReplaced {
public:
    explicit WholeFileCallsReplaced(const WholeFileCalls &calls)
        : _kept(std::exchange(wholeFileCalls(), calls))
    {
    }
    ~WholeFileCallsReplaced() { wholeFileCalls() = _kept; }
    WholeFileCallsReplaced(const WholeFileCallsReplaced &) = delete;
    WholeFileCallsReplaced &operator=(const WholeFileCallsReplaced &) = delete;

private:
    WholeFileCalls _kept;
};

// The writer's calls on a file system without unnamed files: every file is written under a name.
inline WholeFileCalls wholeFileCallsWithoutUnnamedFiles()
{
    WholeFileCalls calls = wholeFileCalls();
    calls.openUnnamed = [](const char *, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    };
    return calls;
}
