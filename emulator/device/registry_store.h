// The registry file of the device root, <root>/.emulator/registry.ini. Every read takes
// the file as it is now, so that values written by other processes are seen; every
// change is a locked read-modify-write that replaces the file in one step (a temporary
// file renamed over it), so that a reader never sees half a file.
#pragma once

#include <functional>
#include <optional>

#include "emulator/device/registry_document.h"

namespace emu {

class RegistryStore {
public:
    // The current contents (empty when there is no file yet); nullopt without a root.
    static std::optional<RegistryDocument> Read();
    // Applies change to the current contents under the registry's lock and writes the
    // result when change returns true. False without a root or when the write fails.
    static bool Update(const std::function<bool(RegistryDocument&)>& change);
};

}  // namespace emu
