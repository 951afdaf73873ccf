#include "emulator/phone/setup/setup_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace emu {

SetupRecord::SetupRecord(std::string path) : m_path(std::move(path)) {
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) m_items[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // A temporary left by a killed save is never read.
    std::remove((m_path + ".tmp").c_str());
}

std::string SetupRecord::Get(const std::string& key) const {
    auto it = m_items.find(key);
    return it == m_items.end() ? std::string() : it->second;
}

void SetupRecord::Set(const std::string& key, const std::string& value) {
    auto it = m_items.find(key);
    if (it != m_items.end() && it->second == value) return;
    m_items[key] = value;
    m_changed = true;
}

void SetupRecord::Erase(const std::string& key) { m_changed = m_items.erase(key) > 0 || m_changed; }

bool SetupRecord::Save() {
    if (!m_changed) return true;
    std::ostringstream text;
    for (const auto& [key, value] : m_items) text << key << '\t' << value << '\n';
    const std::string bytes = text.str(), temp = m_path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), m_path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    m_changed = false;
    return true;
}

}  // namespace emu
