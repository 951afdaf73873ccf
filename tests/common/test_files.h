// Files of known content the tests and benchmarks make on the host side of a device root.
#pragma once

#include <cstdint>
#include <filesystem>

#include "emulator/gfx/png_writer.h"

namespace testfiles {

// A solid-colour 8-bit RGBA PNG (colour 0xAARRGGBB, not premultiplied); folders are made.
inline bool WriteSolidPng(const std::filesystem::path& file, int width, int height, uint32_t argb) {
    std::filesystem::create_directories(file.parent_path());
    return emu::WritePngFile(file.string(), width, height, [argb, width](int, uint32_t* row) {
        for (int x = 0; x < width; ++x) row[x] = argb;
    });
}

}  // namespace testfiles
