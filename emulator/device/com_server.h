// How an in-process COM server of the emulated phone is made. A server is a shared
// library registered for its class (emu::RegisterInprocServer, device_controls.h):
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, default value (REG_SZ) = the library's
// path, a device path ("\Windows\filebrowser.dll") or a host path ("/usr/lib/...").
//
// CoCreateInstance loads the library once per process (it stays loaded) and calls its
// one export, with C linkage and default visibility:
//
//   extern "C" HRESULT LfComCreateInstance(REFCLSID clsid, REFIID iid, void** object);
//
// which creates an object of the class, stores the interface asked for in *object with
// one reference held for the caller, and returns S_OK; or sets *object to null and
// returns E_NOINTERFACE (unknown interface), CLASS_E_CLASSNOTAVAILABLE (a class it does
// not serve) or E_OUTOFMEMORY. It is called on the creating thread; it must not throw.
#pragma once

#include "platform/os/com.h"

namespace emu {

using ComCreateInstanceFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
constexpr const char* kComCreateInstanceExport = "LfComCreateInstance";

}  // namespace emu
