#include "emulator/device/sys_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/os/error.h"

namespace emu {

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY: return ERROR_BUSY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EILSEQ: return ERROR_INVALID_NAME;
        case ENOSPC: return ERROR_DISK_FULL;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENXIO:
        case ENODEV: return ERROR_DEV_NOT_EXIST;
        case EIO: return ERROR_GEN_FAILURE;
        default: return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorFromErrno(int err) { SetLastError(ErrorFromErrno(err)); }

DWORD PathErrorFromErrno(int err, const std::string& hostPath) {
    if (err != ENOENT) return ErrorFromErrno(err);
    size_t slash = hostPath.find_last_of('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                  : ERROR_PATH_NOT_FOUND;
}

}  // namespace emu
