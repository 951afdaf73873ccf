// The registry's contents in memory, and their human-readable file form:
//
//   [HKEY_LOCAL_MACHINE\System\State\MiniOneShell]
//   "IsLockState"=dword:00000001
//   @=sz:"C:\\path"          the key's default value; \\ and \" are escaped
//   "Blob"=hex(3):01,ff     any other type and data, byte by byte
//
// Key paths start with the root's name and are matched without regard to ASCII case,
// as are value names. A key exists when it is listed; creating a key lists its parents.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace emu {

struct RegistryValue {
    std::string name;  // UTF-8; empty for the default value
    DWORD type = 0;
    std::vector<uint8_t> data;
};

class RegistryDocument {
public:
    // Lines that cannot be read are skipped.
    static RegistryDocument Parse(std::string_view text);
    std::string Serialize() const;

    // "A\\B\\\\C\\" -> "A\\B\\C"; empty when nothing is left.
    static std::string NormalizePath(std::string_view path);

    bool HasKey(const std::string& path) const;
    // True when the key was new.
    bool CreateKey(const std::string& path);
    // Removes the key and everything beneath it; false when it did not exist.
    bool DeleteKeyTree(const std::string& path);
    // The key and every key beneath it, each as its folded path (empty when it is missing).
    std::vector<std::string> FoldedKeysOfTree(const std::string& path) const;
    // The form in which paths compare: normalised, ASCII letters folded.
    static std::string FoldedPath(const std::string& path);

    // Null when the key or the value is missing.
    const RegistryValue* FindValue(const std::string& path, const std::string& name) const;
    // False when the key is missing.
    bool SetValue(const std::string& path, RegistryValue value);
    bool DeleteValue(const std::string& path, const std::string& name);

private:
    struct Key {
        std::string path;
        std::vector<RegistryValue> values;
    };
    std::map<std::string, Key> m_keys;  // by folded path
};

}  // namespace emu
