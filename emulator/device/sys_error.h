// Translation of host errno values into the platform's last-error codes.
#pragma once

#include <string>

#include "platform/types.h"

namespace emu {

DWORD ErrorFromErrno(int err);
// Sets the calling thread's last error from errno (or the given value).
void SetLastErrorFromErrno(int err);
// The error for a host path that failed with err: a missing file is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND.
DWORD PathErrorFromErrno(int err, const std::string& hostPath);

}  // namespace emu
