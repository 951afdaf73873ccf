// Temporary folders and device roots for tests and benchmarks (no test framework needed).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <cstdio>
#include <random>

#include "platform/win32/sdk.h"
#else
#include <stdlib.h>  // mkdtemp

#include "emulator/device/device_root.h"
#endif

namespace testenv {

// A folder of a test's own files.
class TestFolder {
public:
    const std::filesystem::path& Path() const { return m_path; }
    // Leaves the folder's files in place, for a failed test's files to be looked at.
    void Keep() { m_keep = true; }
    // Host path of a relative location inside; parent folders are created.
    std::filesystem::path Host(const std::string& relative) const {
        std::filesystem::path p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        return p;
    }

protected:
    TestFolder() = default;
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::filesystem::path m_path;
    bool m_keep = false;
};

// A fresh folder under the system's temporary folder, removed with everything in it when
// this ends. `prefix` names it, for whoever finds one left by a killed run.
class TempFolder : public TestFolder {
public:
    explicit TempFolder(const std::string& prefix = "lftmp") {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "-%lu-%08x", GetCurrentProcessId(), random());
            std::filesystem::path p = std::filesystem::temp_directory_path() / (prefix + name);
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec)) {
                m_path = p;
                break;
            }
            if (attempt == 100) std::abort();
        }
#else
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        char* made = mkdtemp(tmpl.data());
        if (!made) std::abort();
        m_path = made;
#endif
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_keep) std::filesystem::remove_all(m_path, ec);
    }
};

#ifdef _WIN32

// A fresh device root: on Windows a drive of the tests' Wine prefix (tests/win32/ links the
// drives named by LUMENFRAME_TEST_DRIVES, default "d", to folders of the build tree), held
// by this object alone through a named mutex, emptied and made the current drive, so that
// "\widgets\photo\config.ini" resolves to it. Processes this one starts inherit the drive.
class TempDeviceRoot : public TestFolder {
public:
    explicit TempDeviceRoot(const std::string& /*prefix*/ = "lfroot") {
        const char* env = std::getenv("LUMENFRAME_TEST_DRIVES");
        const std::string letters = env && *env ? env : "d";
        for (char letter : letters) {
            const std::wstring name = L"lumenframe-test-drive-" + std::wstring(1, letter);
            HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
            if (!claim) continue;
            if (GetLastError() == ERROR_ALREADY_EXISTS) {
                CloseHandle(claim);
                continue;
            }
            const std::wstring root = std::wstring(1, letter) + L":\\";
            const DWORD attributes = GetFileAttributesW(root.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                CloseHandle(claim);
                continue;
            }
            m_claim = claim;
            m_path = root;
            break;
        }
        if (!m_claim) {
            std::fprintf(stderr, "no free test drive among \"%s\": run the tests through ctest, "
                                 "whose wine fixture links them\n", letters.c_str());
            std::abort();
        }
        Empty();
        Install();
    }
    ~TempDeviceRoot() {
        if (!m_keep) Empty();
        CloseHandle(m_claim);
    }
    // Makes this root the device's again (after another root was made it).
    void Install() const {
        if (!SetCurrentDirectoryW(m_path.c_str())) std::abort();
    }

private:
    void Empty() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    HANDLE m_claim = nullptr;
};

#else

// A fresh device root in a temporary folder, installed for this process while it lives.
// Host("widgets/photo/config.ini") gives the host path of a device location.
class TempDeviceRoot : public TempFolder {
public:
    explicit TempDeviceRoot(const std::string& prefix = "lfroot") : TempFolder(prefix) {
        Install();
    }
    // Makes this root the device's again (after another root was made it).
    void Install() const { emu::SetDeviceRoot(Path().string()); }
};

#endif

}  // namespace testenv
