// The platform's registry on the device root's registry file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "emulator/device/device_root.h"
#include "emulator/device/handle_table.h"
#include "emulator/device/registry_store.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/registry.h"

namespace {

// Which keys are open, in every process of the device: an open key holds a shared lock on
// <root>/.emulator/keys/<hash of its folded path> for as long as it is open, so that the
// kernel drops it however the process ends.
std::optional<std::string> KeyMarkOf(const std::string& path) {
    std::optional<std::string> state = emu::EmulatorStateDir();
    if (!state) return std::nullopt;
    const std::string dir = *state + "/keys";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the folded path
    for (unsigned char c : emu::RegistryDocument::FoldedPath(path)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return dir + "/" + name;
}

struct flock KeyLock(short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    return fl;
}

// The descriptor that marks the key open, or -1 when it cannot be marked.
int MarkKeyOpen(const std::string& path) {
    std::optional<std::string> mark = KeyMarkOf(path);
    if (!mark) return -1;
    int fd = open(mark->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct flock fl = KeyLock(F_RDLCK);
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Whether any handle, in any process, holds the key with the folded path `folded` open.
bool KeyIsOpen(const std::string& folded) {
    std::optional<std::string> mark = KeyMarkOf(folded);
    if (!mark) return false;
    int fd = open(mark->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock fl = KeyLock(F_WRLCK);
    const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    close(fd);
    return held;
}

class RegistryKey : public emu::KernelObject {
public:
    RegistryKey(std::string path, DWORD access)
        : m_path(std::move(path)), m_access(access), m_mark(MarkKeyOpen(m_path)) {}
    ~RegistryKey() override {
        if (m_mark >= 0) close(m_mark);
    }
    const std::string& Path() const { return m_path; }
    bool ClosedByCloseHandle() const override { return false; }
    bool MayChange() const { return m_access & (KEY_SET_VALUE | 0x0004 /*create sub key*/); }

private:
    std::string m_path;
    DWORD m_access;
    int m_mark;
};

const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The full path of key (and subKey beneath it); false for an unknown key or bad text.
bool PathOf(HKEY key, LPCWSTR subKey, std::string* path, bool* mayChange) {
    if (const char* root = RootName(key)) {
        *path = root;
        if (mayChange) *mayChange = true;
    } else if (auto* open = emu::LookupHandleAs<RegistryKey>(key)) {
        *path = open->Path();
        if (mayChange) *mayChange = open->MayChange();
    } else {
        return false;
    }
    if (subKey && *subKey) {
        std::optional<std::string> sub = emu::ToUtf8(subKey);
        if (!sub) return false;
        *path += "\\" + *sub;
    }
    *path = emu::RegistryDocument::NormalizePath(*path);
    return true;
}

std::optional<std::string> NameOf(LPCWSTR valueName) {
    return valueName ? emu::ToUtf8(valueName) : std::optional<std::string>("");
}

// The phone's limits on values, or the stricter choice where they are not known: a
// name of at most 255 units, at most 4 KB of data, a REG_DWORD of exactly 4 bytes and a
// REG_SZ of whole UTF-16 units ending in its zero.
constexpr size_t kMaxValueNameUnits = 255;
constexpr DWORD kMaxValueBytes = 4096;

bool ValueFits(LPCWSTR valueName, DWORD type, const BYTE* data, DWORD dataSize) {
    if (valueName && std::char_traits<char16_t>::length(valueName) > kMaxValueNameUnits)
        return false;
    if (dataSize > kMaxValueBytes) return false;
    if (type == REG_DWORD) return dataSize == sizeof(DWORD);
    if (type == REG_SZ) {
        if (dataSize < sizeof(char16_t) || dataSize % sizeof(char16_t)) return false;
        char16_t last;
        std::memcpy(&last, data + dataSize - sizeof last, sizeof last);
        return last == 0;
    }
    return true;
}

HKEY NewKey(const std::string& path, DWORD access) {
    return reinterpret_cast<HKEY>(emu::InsertHandle(std::make_unique<RegistryKey>(path, access)));
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, DWORD samDesired, HKEY* result) {
    if (!result || options) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (!PathOf(key, subKey, &path, nullptr)) return ERROR_INVALID_HANDLE;
    std::optional<emu::RegistryDocument> doc = emu::RegistryStore::Read();
    if (!doc || !doc->HasKey(path)) return ERROR_FILE_NOT_FOUND;
    *result = NewKey(path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR, DWORD, DWORD samDesired,
                     void*, HKEY* result, DWORD* disposition) {
    if (!result || reserved) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    bool mayChange = false;
    if (!PathOf(key, subKey, &path, &mayChange)) return ERROR_INVALID_HANDLE;
    bool created = false;
    bool known = false;
    bool ok = emu::RegistryStore::Update([&](emu::RegistryDocument& doc) {
        known = doc.HasKey(path);
        if (known || !mayChange) return false;
        created = doc.CreateKey(path);
        return created;
    });
    if (!ok) return ERROR_ACCESS_DENIED;
    if (!known && !created) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewKey(path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!PathOf(key, nullptr, &path, nullptr)) return ERROR_INVALID_HANDLE;
    std::optional<std::string> name = NameOf(valueName);
    if (!name) return ERROR_INVALID_PARAMETER;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::optional<emu::RegistryDocument> doc = emu::RegistryStore::Read();
    const emu::RegistryValue* value = doc ? doc->FindValue(path, *name) : nullptr;
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (!dataSize) return ERROR_SUCCESS;
    if (!data) {
        *dataSize = size;
        return ERROR_SUCCESS;
    }
    if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, value->data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    std::string path;
    bool mayChange = false;
    if (!PathOf(key, nullptr, &path, &mayChange)) return ERROR_INVALID_HANDLE;
    if (!mayChange) return ERROR_ACCESS_DENIED;
    std::optional<std::string> name = NameOf(valueName);
    if (!name || (!data && dataSize) || !ValueFits(valueName, type, data, dataSize))
        return ERROR_INVALID_PARAMETER;
    emu::RegistryValue value;
    value.name = *name;
    value.type = type;
    if (dataSize) value.data.assign(data, data + dataSize);
    LONG result = ERROR_SUCCESS;
    bool ok = emu::RegistryStore::Update([&](emu::RegistryDocument& doc) {
        if (doc.SetValue(path, std::move(value))) return true;
        result = ERROR_FILE_NOT_FOUND;  // the key was deleted meanwhile
        return false;
    });
    return ok ? result : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::string path;
    bool mayChange = false;
    if (!PathOf(key, nullptr, &path, &mayChange)) return ERROR_INVALID_HANDLE;
    if (!mayChange) return ERROR_ACCESS_DENIED;
    std::optional<std::string> name = NameOf(valueName);
    if (!name) return ERROR_INVALID_PARAMETER;
    LONG result = ERROR_SUCCESS;
    bool ok = emu::RegistryStore::Update([&](emu::RegistryDocument& doc) {
        if (doc.DeleteValue(path, *name)) return true;
        result = ERROR_FILE_NOT_FOUND;
        return false;
    });
    return ok ? result : ERROR_ACCESS_DENIED;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::string path;
    bool mayChange = false;
    if (!PathOf(key, subKey, &path, &mayChange)) return ERROR_INVALID_HANDLE;
    if (!mayChange || !subKey || !*subKey) return ERROR_ACCESS_DENIED;
    LONG result = ERROR_SUCCESS;
    bool ok = emu::RegistryStore::Update([&](emu::RegistryDocument& doc) {
        // CE refuses to delete a key that an application has open; nor does it go with a
        // tree that holds one.
        for (const std::string& key : doc.FoldedKeysOfTree(path)) {
            if (KeyIsOpen(key)) {
                result = ERROR_ACCESS_DENIED;
                return false;
            }
        }
        if (doc.DeleteKeyTree(path)) return true;
        result = ERROR_FILE_NOT_FOUND;
        return false;
    });
    return ok ? result : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    if (!emu::LookupHandleAs<RegistryKey>(key)) return ERROR_INVALID_HANDLE;
    emu::CloseHandleObject(key);
    return ERROR_SUCCESS;
}
