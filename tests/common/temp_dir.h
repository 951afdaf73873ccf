// Temporary folders and device roots for tests and benchmarks (no test framework needed).
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulator/device/device_root.h"

namespace testenv {

// A fresh folder under the system's temporary folder, removed with everything in it when
// this ends. `prefix` names it, for whoever finds one left by a killed run.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "lftmp") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        char* made = mkdtemp(tmpl.data());
        if (!made) std::abort();
        m_path = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_keep) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Leaves the folder in place, for a failed test's files to be looked at.
    void Keep() { m_keep = true; }
    // Host path of a relative location inside; parent folders are created.
    std::filesystem::path Host(const std::string& relative) const {
        std::filesystem::path p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        return p;
    }

private:
    std::filesystem::path m_path;
    bool m_keep = false;
};

// A fresh device root in a temporary folder, installed for this process while it lives.
// Host("widgets/photo/config.ini") gives the host path of a device location.
class TempDeviceRoot : public TempFolder {
public:
    explicit TempDeviceRoot(const std::string& prefix = "lfroot") : TempFolder(prefix) {
        emu::SetDeviceRoot(Path().string());
    }
};

}  // namespace testenv
