#pragma once

#include <sys/types.h>

// The calls of the whole-file writer whose failure only a file system gives: opening an unnamed
// file in a folder, syncing and closing the written file. The program keeps the system's own; a
// test puts in one that fails, to see such a failure told.
struct WholeFileCalls {
    int (*openUnnamed)(const char *folder, mode_t mode); // an fd, or -1 with errno
    int (*sync)(int fd);
    int (*close)(int fd);
};

// The calls every whole file of the process is written with.
WholeFileCalls &wholeFileCalls();
