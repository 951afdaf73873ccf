// Helpers of the store's tests: files in a temporary device root, texts and lines.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/ini_file.h"
#include "tests/common/test_env.h"
#include "tests/store/reference_ini.h"

namespace storetest {

constexpr char16_t kConfigPath[] = u"\\widgets\\photo\\config.ini";
constexpr char kConfigHost[] = "widgets/photo/config.ini";
constexpr char16_t kSample[] = u"\\widgets\\photo\\sample\\photo.png";

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document's lines, for comparisons.
inline std::vector<std::u16string> Lines(const CIniFile& ini) {
    return std::vector<std::u16string>(ini.lines.begin(), ini.lines.end());
}

// Fills a document from text (the mark is added) the way a load splits it.
inline void ParseInto(CIniFile& ini, const std::u16string& text) {
    std::u16string buffer = u"\uFEFF" + text;
    ini.ParseText(buffer.data(), static_cast<int>(buffer.size()));
}

// Lines joined by CR LF, as the writer joins them.
inline std::u16string Joined(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? u"\r\n" : u"") + lines[i];
    return text;
}

// Readable form of a UTF-16 text in failure messages.
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[12];
            snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace storetest
