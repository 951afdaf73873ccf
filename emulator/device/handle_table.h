// The process's table of kernel object handles (files, ports, devices, mutexes,
// processes, device searches). Every service stores its objects here, so that
// CloseHandle closes any of them.
#pragma once

#include <memory>

#include "platform/types.h"

namespace emu {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // False for handles the platform closes only with their own call (registry keys with
    // RegCloseKey, device searches with FindClose): CloseHandle refuses them.
    virtual bool ClosedByCloseHandle() const { return true; }
};

// Takes ownership; returns a handle that is never null and never INVALID_HANDLE_VALUE.
HANDLE InsertHandle(std::unique_ptr<KernelObject> object);

// The object behind the handle, or null for an unknown handle. Valid until it is closed.
KernelObject* LookupHandle(HANDLE handle);

template <class T>
T* LookupHandleAs(HANDLE handle) {
    return dynamic_cast<T*>(LookupHandle(handle));
}

// Removes and destroys the object; false for an unknown handle.
bool CloseHandleObject(HANDLE handle);

}  // namespace emu
