// Translation of host errno values into the platform's last-error codes.
#pragma once

#include "platform/types.h"

namespace emu {

DWORD ErrorFromErrno(int err);
// Sets the calling thread's last error from errno (or the given value).
void SetLastErrorFromErrno(int err);

}  // namespace emu
