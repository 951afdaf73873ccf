// COM: per-thread initialisation and in-process servers found through the registry.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "emulator/device/com_server.h"
#include "emulator/device/device_controls.h"
#include "emulator/device/device_library.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/os/com.h"
#include "platform/os/error.h"
#include "platform/os/registry.h"

namespace {

thread_local int t_comInits = 0;

// The server library's path from the class's registration, empty when there is none.
std::u16string ServerPathOf(REFCLSID clsid) {
    std::u16string keyName = u"CLSID\\" + emu::GuidToString(clsid) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"";
    char16_t path[1024] = {};
    DWORD size = sizeof path - sizeof(char16_t);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return u"";
    return std::u16string(path);
}

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
    // The phone's COM has the multithreaded model only; the reserved argument stays null.
    if (reserved || coInit != COINIT_MULTITHREADED) return E_INVALIDARG;
    return ++t_comInits == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_comInits > 0) --t_comInits;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID iid,
                         void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_comInits == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::u16string serverPath = ServerPathOf(clsid);
    if (serverPath.empty()) return REGDB_E_CLASSNOTREG;

    // A server of the device is a regular file beneath the root, reached through no link,
    // and loaded from the file so checked. Only when no such file exists is a '/'-only
    // name the host path of one of the emulator's own servers, as it registers them in
    // its private state. Servers stay loaded for the life of the process, as objects may
    // outlive any call.
    int err = 0;
    void* library = emu::LoadDeviceLibrary(serverPath, &err);
    if (!library && (err == ENOENT || err == ENOTDIR) && serverPath[0] == u'/' &&
        serverPath.find(u'\\') == std::u16string::npos) {
        if (std::optional<std::string> host = emu::ToUtf8(serverPath))
            library = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library) return CO_E_DLLNOTFOUND;
    auto create = reinterpret_cast<emu::ComCreateInstanceFn>(
        dlsym(library, emu::kComCreateInstanceExport));
    if (!create) return CO_E_ERRORINDLL;
    HRESULT hr = create(clsid, iid, object);
    if (FAILED(hr)) *object = nullptr;
    return hr;
}
