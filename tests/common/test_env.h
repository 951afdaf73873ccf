// Helpers shared by the tests: external test data, process bounds, temporary device roots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include "emulator/device/device_controls.h"
#include "emulator/device/exec_wrapper.h"
#endif
#include "emulator/device/time_scale.h"
#include "tests/common/temp_dir.h"

namespace testenv {

// A bound on how long a test waits for its processes, stretched by
// LUMENFRAME_TEST_TIME_SCALE (emu::TimeScale) for builds whose programs run emulated and
// start many times slower. Only bounds, never a measure of speed.
inline int ScaledMs(int ms) { return ms * emu::TimeScale(); }

// Polls `done` every stepMs until it holds or ScaledMs(boundMs) has passed. True when it
// held; on false the caller says what it waited for.
template <class Done>
bool WaitUntil(Done done, int boundMs, int stepMs = 10) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(boundMs));
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// How many rounds a repeated test runs: `normal`, unless the environment variable `name`
// gives another positive count (the presets whose programs run many times slower lower it).
inline int RepeatCount(const char* name, int normal) {
    const char* text = std::getenv(name);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : normal;
}

// The name of a test run under one of the device's two rules for moving a file that is
// open (the parameter: whether open files move, .emulator/files/move-open-files).
inline std::string MoveRuleName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "OpenFilesMove" : "OpenFilesStay";
}

// The move rules such a test runs under, and the choice of one for this device. Windows
// never moves a file that is open: there only that rule runs, and choosing it changes nothing.
inline auto MoveRules() {
#ifdef _WIN32
    return testing::Values(false);
#else
    return testing::Bool();
#endif
}
inline bool UseMoveRule(bool openFilesMove) {
#ifdef _WIN32
    return !openFilesMove;
#else
    return emu::SetOpenFilesMayMove(openFilesMove);
#endif
}

// The death-test style for a statement that needs a process where nothing ran before it.
// "threadsafe" re-runs this program, which a build that needs an exec wrapper cannot do
// (the kernel refuses its programs); there the test's own process, which CTest starts for
// this one test, is forked before it has done anything.
inline const char* FreshProcessDeathTestStyle() {
#ifdef _WIN32
    return "threadsafe";  // the only style there: death tests always start the program anew
#else
    return emu::ExecWrapper().empty() ? "threadsafe" : "fast";
#endif
}

// The external corpora folder (LUMENFRAME_TESTDATA, else the build's default), or an
// empty path when it does not exist.
inline std::filesystem::path TestDataDir() {
    const char* env = std::getenv("LUMENFRAME_TESTDATA");
    std::filesystem::path dir = env && *env ? env : LUMENFRAME_TESTDATA_DEFAULT;
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

// Skips the test with a message when the corpus folder `name` is absent.
#define LUMENFRAME_REQUIRE_TESTDATA(dirVar, name)                                          \
    std::filesystem::path dirVar = ::testenv::TestDataDir();                               \
    if (dirVar.empty() || !std::filesystem::is_directory(dirVar / (name)))                 \
        GTEST_SKIP() << "test data '" << (name) << "' not found (set LUMENFRAME_TESTDATA)"; \
    dirVar /= (name)

}  // namespace testenv
