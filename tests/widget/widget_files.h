// Files the widget reads, made by the tests and benchmarks: the settings file and images
// of known content (PNG and JPEG) on the host side of a device root.
#pragma once

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/gfx/jpeg_writer.h"
#include "emulator/gfx/png_writer.h"
#include "tests/common/test_files.h"

namespace widgettest {

struct Settings {
    int xGrid = 2;
    int yGrid = 2;
    int inflate = 0;
    int period = 0;
    // The options, written only when not 0 (a file without them is the usual one).
    int fill = 0;
    int fade = 0;
    int shuffle = 0;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> phones;  // may be shorter than paths: the rest left out
    bool writeTotal = true;
};

// The settings file as the settings program writes it: UTF-16LE with its mark, CRLF lines.
inline std::u16string SettingsText(const Settings& s) {
    auto num = [](long long v) {
        std::string a = std::to_string(v);
        return std::u16string(a.begin(), a.end());
    };
    std::u16string t = u"[setting]\r\n";
    t += u"xGrid=" + num(s.xGrid) + u"\r\n";
    t += u"yGrid=" + num(s.yGrid) + u"\r\n";
    t += u"inflate=" + num(s.inflate) + u"\r\n";
    t += u"period=" + num(s.period) + u"\r\n";
    if (s.fill) t += u"fill=" + num(s.fill) + u"\r\n";
    if (s.fade) t += u"fade=" + num(s.fade) + u"\r\n";
    if (s.shuffle) t += u"shuffle=" + num(s.shuffle) + u"\r\n";
    t += u"[photo]\r\n";
    if (s.writeTotal) t += u"total=" + num(static_cast<long long>(s.paths.size())) + u"\r\n";
    for (size_t i = 0; i < s.paths.size(); ++i) {
        t += u"path" + num(static_cast<long long>(i)) + u"=" + s.paths[i] + u"\r\n";
        if (i < s.phones.size())
            t += u"phone" + num(static_cast<long long>(i)) + u"=" + s.phones[i] + u"\r\n";
    }
    return t;
}

inline bool WriteUtf16File(const std::filesystem::path& file, const std::u16string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(0xFF));
    out.put(static_cast<char>(0xFE));
    for (char16_t u : text) {
        out.put(static_cast<char>(u & 0xFF));
        out.put(static_cast<char>(u >> 8));
    }
    return static_cast<bool>(out);
}

// <root>/widgets/photo/config.ini
inline bool WriteSettings(const std::filesystem::path& root, const Settings& s) {
    return WriteUtf16File(root / "widgets/photo/config.ini", SettingsText(s));
}

// An 8-bit RGBA PNG; pixel(x, y) gives 0xAARRGGBB.
template <class PixelFn>
bool WritePng(const std::filesystem::path& file, int width, int height, PixelFn pixel) {
    std::filesystem::create_directories(file.parent_path());
    return emu::WritePngFile(file.string(), width, height, [&pixel, width](int y, uint32_t* row) {
        for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
    });
}

using testfiles::WriteSolidPng;

// A baseline JPEG of the given quality; pixel(x, y) gives 0xRRGGBB. An orientation of 1 to
// 8 is written as the EXIF orientation tag in an APP1 segment (0: none).
template <class PixelFn>
bool WriteJpeg(const std::filesystem::path& file, int width, int height, int quality,
               PixelFn pixel, int orientation = 0) {
    std::filesystem::create_directories(file.parent_path());
    emu::JpegWriteOptions o;
    o.quality = quality;
    if (orientation > 0) o.app1 = emu::MakeExifBlock(orientation);
    return emu::WriteJpegFile(file.string(), width, height, [&pixel, width](int y, uint32_t* row) {
        for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
    }, o);
}

}  // namespace widgettest
