// The settings program started again and again through the device's process start while
// a link is swapped in and out of its place, leading to host programs that leave a mark:
// this program itself (an ELF program of the build, run with the mark's path) and a shell
// script. No host program may ever run: each start runs the settings program or is
// refused because a link stands in its place.
//
//   faults_exec_swap [--seconds N] [--program CONFIG_EXE]
//
// Exit status 0 when no host program ran and both the program and the link were met,
// 1 when a host program ran, 2 when the run proved nothing (no start, or no refusal).
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/sync.h"
#include "tests/common/link_swapper.h"
#include "tests/common/temp_dir.h"

namespace {

constexpr const char* kHostRan = "--host-ran";

int LinesOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

int ScaledMs(int ms) {
    const char* text = std::getenv("LUMENFRAME_TEST_TIME_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 1 && scale <= 100 ? ms * scale : ms;
}

}  // namespace

int main(int argc, char** argv) {
    // Started in the settings program's place: a host program that ran.
    if (argc == 3 && std::strcmp(argv[1], kHostRan) == 0) {
        std::ofstream(argv[2], std::ios::app) << "ran\n";
        return 0;
    }
    double seconds = 60;
    std::string program = LUMENFRAME_CONFIG_EXE;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = '\0';

    testenv::TempDeviceRoot root("lfswap");
    testenv::TempFolder outside("lfswaphost");
    const std::filesystem::path marker = outside.Path() / "host-program-ran";
    const std::filesystem::path script = outside.Path() / "host.sh";
    std::ofstream(script) << "#!/bin/sh\necho ran >> '" << marker.string() << "'\n";
    chmod(script.c_str(), 0755);
    const std::filesystem::path place = root.Host("widgets/photo/config.exe");
    std::filesystem::copy_file(program, place);

    // The same command line for whichever program runs: the settings program takes none.
    std::u16string line = emu::ToUtf16(std::string(kHostRan) + " " + marker.string());
    int starts = 0, refused = 0, other = 0;
    long swaps = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    {
        testenv::LinkSwapper swapper(place, {std::filesystem::path(self), script});
        while (std::chrono::steady_clock::now() < end) {
            PROCESS_INFORMATION pi = {};
            std::u16string args = line;
            if (!CreateProcessW(u"\\widgets\\photo\\config.exe", args.data(), nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, nullptr, &pi)) {
                (GetLastError() == ERROR_ACCESS_DENIED ? refused : other) += 1;
                continue;
            }
            ++starts;
            // A host program leaves its mark and ends at once; the settings program stays
            // and is ended here.
            if (WaitForSingleObject(pi.hProcess, DWORD(ScaledMs(150))) != WAIT_OBJECT_0) {
                kill(pid_t(pi.dwProcessId), SIGKILL);
                WaitForSingleObject(pi.hProcess, INFINITE);
            }
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        swaps = swapper.Swaps();
    }
    const int ran = LinesOf(marker);
    std::printf("%.0f s: %d starts of the settings program, %d refused with a link in its place, "
                "%d other failures, %ld links swapped in; host programs run: %d\n",
                seconds, starts, refused, other, swaps, ran);
    if (ran > 0) return 1;
    return starts > 0 && refused > 0 ? 0 : 2;
}
