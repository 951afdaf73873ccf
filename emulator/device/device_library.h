// Shared objects of the device, loaded from the file that was checked: opened once beneath
// the root through no link (as OpenDeviceFileForRead opens), then handed to the loader as
// /proc/self/fd/N, so that a link or another file put in its place meanwhile is never
// loaded. For LoadLibraryW and the in-process COM servers.
//
// The loader names such a module /proc/self/fd/N and finds it again by that name, so the
// descriptor stays open while the module is loaded: its number is not given to another
// file that the loader would take for it. A second load of the same file is the same
// module (the loader matches its device and inode). The module's $ORIGIN is /proc/self/fd,
// which holds no library: what it needs is already loaded in the process, or found by
// the search path the phone sets.
#pragma once

#include <string_view>

namespace emu {

// The loader's handle of the library at a device path, or null: *openErr is then an errno
// when the file is no regular file beneath the root reached through no link (see
// OpenDeviceFileForRead), 0 when the loader refused the file.
void* LoadDeviceLibrary(std::u16string_view devicePath, int* openErr);
// Undoes one LoadDeviceLibrary; false for a handle it did not hand out.
bool FreeDeviceLibrary(void* handle);

}  // namespace emu
