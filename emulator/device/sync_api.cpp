// Named mutexes and waiting on kernel objects.
#include "emulator/device/named_mutex.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) {
    bool existed = false;
    std::unique_ptr<emu::NamedMutex> mutex =
        emu::NamedMutex::Create(name, initialOwner != FALSE, &existed);
    if (!mutex) return nullptr;
    HANDLE handle = emu::InsertHandle(std::move(mutex));
    // A new name leaves the last error as it was: the phone promises only the existing
    // name's 183, so callers clear it before the call.
    if (existed) SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto* object = emu::LookupHandleAs<emu::NamedMutex>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Release() ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    auto* waitable = emu::LookupHandleAs<emu::WaitableObject>(object);
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return waitable->Wait(milliseconds);
}
