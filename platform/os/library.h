// Dynamic libraries, loaded by device path.
#pragma once

#include "platform/types.h"

using FARPROC = void (*)();

// Loads the library; a second load of the same file hands back the module already
// loaded, with its global state. Null on failure.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Looks up an export by its name. Null when absent.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);
