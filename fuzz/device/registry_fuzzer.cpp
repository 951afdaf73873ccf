// The registry file, which a person may edit by hand: any text loads without harm, and
// what is written back reads back as the same registry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emulator/device/registry_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    emu::RegistryDocument doc = emu::RegistryDocument::Parse(text);
    std::string once = doc.Serialize();
    std::string twice = emu::RegistryDocument::Parse(once).Serialize();
    if (once != twice) __builtin_trap();
    doc.FindValue("HKEY_LOCAL_MACHINE\\System\\State\\MiniOneShell", "IsLockState");
    doc.CreateKey("HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32");
    doc.DeleteKeyTree("HKEY_CLASSES_ROOT\\CLSID");
    return 0;
}
