// The device services on the widget's paths: the settings file's load (open with sharing
// locks, size, one read, close), the lock-state read at every tick, the switch gate query
// at every picture change, and a device path matched without regard to case in a large
// folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/registry.h"
#include "tests/common/temp_dir.h"

namespace {

class BenchRoot {
public:
    const std::string& Path() const { return m_path; }

private:
    testenv::TempDeviceRoot m_device{"lfbench"};
    const std::string m_path = m_device.Path().string();
};

void BM_OpenReadClose1MiB(benchmark::State& state) {
    BenchRoot root;
    std::filesystem::create_directories(root.Path() + "/widgets/photo");
    std::ofstream(root.Path() + "/widgets/photo/config.ini", std::ios::binary)
        << std::string(1 << 20, 'x');
    std::vector<char> buffer((1 << 20) + 2);
    for (auto _ : state) {
        HANDLE h = CreateFileW(u"\\widgets\\photo\\config.ini", GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD size = GetFileSize(h, nullptr);
        DWORD done = 0;
        ReadFile(h, buffer.data(), size, &done, nullptr);
        CloseHandle(h);
        benchmark::DoNotOptimize(done);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_OpenReadClose1MiB);

void BM_LockStateRead(benchmark::State& state) {
    BenchRoot root;
    emu::SetShellLocked(false);
    for (auto _ : state) {
        HKEY key = nullptr;
        DWORD value = 0, size = 4;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\MiniOneShell", 0, 0x20019, &key) ==
            ERROR_SUCCESS) {
            RegQueryValueExW(key, u"IsLockState", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                             &size);
            RegCloseKey(key);
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LockStateRead);

void BM_SwitchGateQuery(benchmark::State& state) {
    BenchRoot root;
    emu::SetSwitchGateState(emu::SwitchGateState::Open);
    const GUID gate = {0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
    for (auto _ : state) {
        DEVMGR_DEVICE_INFORMATION info;
        std::memset(&info, 0, sizeof info);
        info.dwSize = sizeof info;
        HANDLE search = FindFirstDevice(DeviceSearchByGuid, &gate, &info);
        HANDLE device = CreateFileW(info.szBusName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        FindClose(search);
        DWORD out = 0, returned = 0;
        DeviceIoControl(device, 0x220198, nullptr, 0, &out, 4, &returned, nullptr);
        CloseHandle(device);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SwitchGateQuery);

// A path whose folder names are spelt in another case than on the host, beside 1000
// other entries: each component that does not match exactly is looked up by listing.
void BM_CaseInsensitivePath(benchmark::State& state) {
    BenchRoot root;
    std::filesystem::create_directories(root.Path() + "/Disk/Photo");
    for (int i = 0; i < 1000; ++i)
        std::ofstream(root.Path() + "/Disk/Photo/IMG_" + std::to_string(i) + ".jpg") << "x";
    for (auto _ : state) benchmark::DoNotOptimize(emu::HostPathOf(u"\\disk\\photo\\img_999.JPG"));
}
BENCHMARK(BM_CaseInsensitivePath);

}  // namespace

BENCHMARK_MAIN();
