// Loading and saving the settings file: the store beside the plain linear-scan reference.
// Files: the four "setting" keys, then "photo" with total=N and the pairs
// path{i}=\Disk\photo\IMG_{i:05}.jpg, phone{i}=1380013{i:04}; 20 pictures, or as many as fit
// under 1,048,576 bytes.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulator/device/device_root.h"
#include "platform/os/file.h"
#include "store/widget_config.h"
#include "tests/common/temp_dir.h"
#include "tests/store/reference_ini.h"

namespace {

constexpr char16_t kConfigPath[] = u"\\widgets\\photo\\config.ini";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<std::u16string> SettingsLines(int pictures) {
    std::vector<std::u16string> lines = {u"[setting]", u"xGrid=2", u"yGrid=2", u"inflate=10",
                                         u"period=15", u"[photo]",
                                         u"total=" + Wide(std::to_string(pictures))};
    char buf[64];
    for (int i = 0; i < pictures; ++i) {
        snprintf(buf, sizeof buf, "path%d=\\Disk\\photo\\IMG_%05d.jpg", i, i);
        lines.push_back(Wide(buf));
        snprintf(buf, sizeof buf, "phone%d=1380013%04d", i, i);
        lines.push_back(Wide(buf));
    }
    return lines;
}

size_t FileBytes(const std::vector<std::u16string>& lines) {
    size_t units = 1;
    for (auto& l : lines) units += l.size() + 2;
    return units * 2 - 4;
}

// The largest picture count whose file stays under 1 MiB.
int PicturesForOneMiB() {
    int low = 20, high = 40000;
    while (low < high) {
        int mid = (low + high + 1) / 2;
        if (FileBytes(SettingsLines(mid)) < CIniFile::kMaxFileBytes) low = mid;
        else high = mid - 1;
    }
    return low;
}

std::string Bytes(const std::vector<std::u16string>& lines) {
    ref::RefIni ini;
    ini.lines = lines;
    return ini.Serialize();
}

// A device root in a temporary folder for the whole run.
class BenchRoot {
public:
    BenchRoot() { std::filesystem::create_directories(m_path / "widgets/photo"); }
    void Write(const std::string& bytes) {
        std::ofstream(m_path / "widgets/photo/config.ini", std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    testenv::TempDeviceRoot m_device{"lfbench"};
    const std::filesystem::path m_path = m_device.Path();
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

int Pictures(const benchmark::State& state) {
    return state.range(0) ? PicturesForOneMiB() : 20;
}

void Prepare(benchmark::State& state) {
    std::vector<std::u16string> lines = SettingsLines(Pictures(state));
    std::string bytes = Bytes(lines);
    Root().Write(bytes);
    state.counters["pictures"] = Pictures(state);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The reference reads the file as the store does: one open, one read.
std::string ReadThroughDevice() {
    HANDLE file = CreateFileW(kConfigPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD size = GetFileSize(file, nullptr);
    std::string bytes(size, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), size, &got, nullptr);
    CloseHandle(file);
    return bytes;
}

// Part of the reference save: empty the file, then one write.
void WriteThroughDevice(const std::string& bytes) {
    HANDLE file = CreateFileW(kConfigPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

void BM_Load(benchmark::State& state) {
    Prepare(state);
    CWidgetConfig config;
    for (auto _ : state) {
        config.Reload();
        benchmark::DoNotOptimize(config.picturePaths.data());
    }
    if (static_cast<int>(config.picturePaths.size()) != Pictures(state)) state.SkipWithError("bad load");
}

void BM_LoadReference(benchmark::State& state) {
    Prepare(state);
    for (auto _ : state) {
        ref::RefIni ini;
        ini.ParseBytes(ReadThroughDevice());
        ref::Settings settings = ref::LoadSettings(ini);
        benchmark::DoNotOptimize(settings.picturePaths.data());
        if (static_cast<int>(settings.picturePaths.size()) != Pictures(state))
            state.SkipWithError("bad load");
    }
}

void BM_Save(benchmark::State& state) {
    Prepare(state);
    CWidgetConfig config;
    for (auto _ : state) {
        if (!config.SaveSettings()) state.SkipWithError("save failed");
    }
}

void BM_SaveReference(benchmark::State& state) {
    Prepare(state);
    ref::RefIni ini;
    ini.ParseBytes(ReadThroughDevice());
    ref::Settings settings = ref::LoadSettings(ini);
    for (auto _ : state) {
        if (!ref::StoreSettings(ini, settings)) state.SkipWithError("save failed");
        WriteThroughDevice(ini.Serialize());
    }
}

// Saving into an empty document: every key is inserted at the top of its section.
void BM_SaveIntoEmptyDocument(benchmark::State& state) {
    Prepare(state);
    CWidgetConfig config;
    for (auto _ : state) {
        state.PauseTiming();
        config.iniFile.ClearLines();
        state.ResumeTiming();
        if (!config.SaveSettings()) state.SkipWithError("save failed");
    }
}

}  // namespace

// Argument: 0 for the 20-picture file, 1 for the 1 MiB file.
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReference)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReference)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReference)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReference)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveIntoEmptyDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
