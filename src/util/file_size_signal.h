#pragma once

#include <csignal>

// Past the user's file-size limit (ulimit -f) the system ends a process that writes on, unless the
// process ignores SIGXFSZ: then the write fails with EFBIG and is told like any failed write, with
// the books and the files already there left whole. Processes started from here inherit it.
inline void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
