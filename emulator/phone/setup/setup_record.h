// What the set-up last made in a device root, kept in the emulator's own folder, so that a
// start repeats only what is missing or changed: one line per item, "key<TAB>value".
// Not a device file: it is replaced in one step, as the host allows.
#pragma once

#include <map>
#include <string>

namespace emu {

class SetupRecord {
public:
    // Reads the record at a host path; a missing or unreadable one reads as empty.
    explicit SetupRecord(std::string path);

    // The value of a key, or an empty string.
    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    void Erase(const std::string& key);

    // Writes the record when it changed. False when it cannot be written.
    bool Save();

private:
    std::string m_path;
    std::map<std::string, std::string> m_items;
    bool m_changed = false;
};

}  // namespace emu
