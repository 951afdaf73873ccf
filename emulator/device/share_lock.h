// The platform's sharing rule on a host file, held with open-file-description byte-range
// locks so that it holds per open (within one process as across processes) and vanishes
// when the open's last descriptor closes, however the process ends.
//
// Bytes far beyond any file's data stand for the open's access (read, write), for what its
// share mode denies (read, write), and for the open itself. An open holds a shared lock on
// each of its bytes; it conflicts when another open holds a byte it must find free.
#pragma once

#include "platform/types.h"

namespace emu {

class ShareLock {
public:
    // lockFd must be open for reading (shared locks need it); it is not owned.
    // Returns false with errno EWOULDBLOCK on a sharing conflict, other errno on failure;
    // on false nothing is held.
    static bool Acquire(int lockFd, DWORD access, DWORD shareMode);
    // *held: whether any open other than fd's own holds the file. False with errno when the
    // locks cannot be queried.
    static bool HeldByAnyOpen(int fd, bool* held);
};

}  // namespace emu
