// The phone killed with SIGKILL at random moments during its first start, on fresh device
// roots, sometimes twice in a row: the next start always completes the device, with every
// asset and the four sample photos whole, the deliverables installed, the starting settings
// file, and no temporary left anywhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "emulator/device/exec_wrapper.h"
#include "emulator/gfx/decoders.h"
#include "emulator/phone/setup/device_setup.h"
#include "platform/toolkit/surface.h"
#include "tests/common/temp_dir.h"
#include "tests/common/test_env.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int KillCount() { return testenv::RepeatCount("LUMENFRAME_SETUP_KILLS", SETUP_KILLS); }

// One start of the phone on `root` with no home screen: it prepares the device and ends.
pid_t StartPhone(const fs::path& root, const fs::path& log) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("LUMENFRAME_DEVICE_ROOT");
        const std::string script = (root.parent_path() / "quit.txt").string();
        std::vector<std::string> command = emu::WrappedCommand(
            {LUMENFRAME_PHONE_EXE, "--headless", "--no-home", "--device", root.string(), "--script",
             script});
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for the phone; true when it ended by itself with status 0.
bool EndedWell(pid_t pid) {
    int st = 0;
    return waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The full-size picture in a file, or an empty surface when it does not decode whole.
Surface Decode(const fs::path& file) {
    std::string bytes = ReadBytes(file);
    Surface out;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    bool jpeg = bytes.size() > 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8;
    bool ok = jpeg ? emu::DecodeJpeg(data, bytes.size(), 0, 0, &out)
                   : emu::DecodePng(data, bytes.size(), 0, 0, &out);
    return ok ? std::move(out) : Surface();
}

// What is wrong with a device root that a start should have completed; empty when nothing.
std::string Incomplete(const fs::path& root, const std::string& widget, const std::string& program) {
    std::string wrong;
    struct Picture {
        const char* path;
        int w, h;
    };
    static const Picture pictures[] = {
        {"widgets/photo/bg.png", 464, 552},      {"widgets/photo/frame.png", 400, 480},
        {"widgets/photo/sample/photo.png", 640, 480}, {"Disk/photo/sunset.jpg", 1024, 768},
        {"Disk/photo/forest.jpg", 768, 1024},    {"Disk/photo/meadow.png", 800, 600},
        {"Disk/photo/night.jpg", 960, 640},
    };
    for (const Picture& p : pictures) {
        Surface s = Decode(root / p.path);
        if (s.Width() != p.w || s.Height() != p.h) wrong += std::string(p.path) + " is not whole; ";
    }
    if (ReadBytes(root / "widgets/photo/Lumenframe.dll") != widget) wrong += "Lumenframe.dll differs; ";
    if (ReadBytes(root / "widgets/photo/config.exe") != program) wrong += "config.exe differs; ";
    const std::string ini = emu::DeviceSetup::StartingConfig(
        {u"\\Disk\\photo\\sunset.jpg", u"\\Disk\\photo\\forest.jpg", u"\\Disk\\photo\\meadow.png",
         u"\\Disk\\photo\\night.jpg"},
        {u"10086", u"", u"13800138000", u""});
    if (ReadBytes(root / "widgets/photo/config.ini") != ini) wrong += "config.ini is not the starting one; ";
    size_t photos = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "Disk/photo", ec)) photos += e.is_regular_file();
    if (photos != 4) wrong += std::to_string(photos) + " files in Disk/photo; ";
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* end : {".new", ".tmp"})
            if (name.size() > 4 && name.compare(name.size() - 4, 4, end) == 0)
                wrong += "left behind: " + it->path().lexically_relative(root).string() + "; ";
    }
    return wrong;
}

TEST(SetupKill, AKilledFirstStartIsCompletedByTheNext) {
    const std::string widget = ReadBytes(LUMENFRAME_DLL);
    const std::string program = ReadBytes(LUMENFRAME_CONFIG_EXE);
    ASSERT_FALSE(widget.empty());
    ASSERT_FALSE(program.empty());
    testenv::TempFolder workFolder("lfsetupkill");
    const fs::path work = workFolder.Path();
    std::ofstream(work / "quit.txt") << "quit\n";

    // One whole first start: the device it makes is the reference, its length the span the
    // kills are spread over.
    const fs::path reference = work / "reference";
    const auto began = Clock::now();
    ASSERT_TRUE(EndedWell(StartPhone(reference, work / "reference.log")))
        << ReadBytes(work / "reference.log");
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    ASSERT_EQ(Incomplete(reference, widget, program), "");

    const int target = KillCount();
    std::atomic<int> kills{0}, rounds{0}, late{0};
    std::mutex lock;
    std::vector<std::string> failures;
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        // Half spread over the whole start, half over its end, where the last steps are short.
        std::uniform_real_distribution<double> anywhere(0, firstMs), end(firstMs * 0.8, firstMs * 1.05);
        while (kills.load() < target) {
            const int round = rounds.fetch_add(1);
            const fs::path root = work / ("root" + std::to_string(round));
            const fs::path log = work / ("log" + std::to_string(round));
            // Sometimes the interrupted start is itself interrupted.
            const int times = rng() % 3 == 0 ? 2 : 1;
            std::string what;
            for (int k = 0; k < times; ++k) {
                const double at = rng() % 2 ? anywhere(rng) : end(rng);
                pid_t pid = StartPhone(root, log);
                std::this_thread::sleep_for(std::chrono::microseconds(int64_t(at * 1000)));
                kill(pid, SIGKILL);
                int st = 0;
                waitpid(pid, &st, 0);
                if (WIFSIGNALED(st)) ++kills;
                else ++late;
                what += "killed at " + std::to_string(int(at)) + " ms; ";
            }
            if (!EndedWell(StartPhone(root, log))) {
                std::lock_guard<std::mutex> g(lock);
                failures.push_back(what + "the next start failed: " + ReadBytes(log));
            } else if (std::string wrong = Incomplete(root, widget, program); !wrong.empty()) {
                std::lock_guard<std::mutex> g(lock);
                failures.push_back(what + wrong);
            }
            std::error_code ec;
            if (failures.empty()) fs::remove_all(root, ec);
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < 4; ++i) workers.emplace_back(worker, 4021u + i);
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_GE(kills.load(), target);
    std::printf("%d kills in %d rounds (%d starts ended before their kill); a whole first start "
                "took %.0f ms\n", kills.load(), rounds.load(), late.load(), firstMs);
    if (!failures.empty()) workFolder.Keep();
}

}  // namespace
