// Helpers of the soak tests: the process's resident set and a stopwatch.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace soak {

// Resident set size in KiB, from /proc/self/statm; -1 when it cannot be read.
inline long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (got != 2) return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// How much the resident set may grow between the end of the warm-up and the end.
constexpr long kAllowedGrowthKb = 4 * 1024;

class Stopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace soak
