#include "emulator/phone/device_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "emulator/phone/asset_painter.h"
#include "emulator/phone/jpeg_file.h"
#include "emulator/toolkit/imaging/png_writer.h"
#include "platform/os/file_browser.h"

namespace emu {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> Host(const std::u16string& devicePath) { return HostPathOf(devicePath); }

bool MakeFolder(const std::u16string& devicePath, std::string* error) {
    // One component at a time, so that an existing folder of another letter case is used.
    std::u16string sofar;
    size_t pos = 1;
    while (pos <= devicePath.size()) {
        size_t next = devicePath.find(u'\\', pos);
        if (next == std::u16string::npos) next = devicePath.size();
        sofar = devicePath.substr(0, next);
        std::optional<std::string> host = Host(sofar);
        std::error_code ec;
        if (!host || (!fs::is_directory(*host) && !fs::create_directory(*host, ec))) {
            *error = "cannot make the device folder " + ToUtf8(sofar).value_or("?");
            return false;
        }
        pos = next + 1;
    }
    return true;
}

// Writes next to the target and renames, so a reader sees the old file or the new one.
bool ReplaceFile(const std::string& target, const std::string& bytes) {
    std::string tmp = target + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), target.c_str()) == 0;
}

bool SavePng(const Surface& s, const std::string& target) {
    std::string tmp = target + ".new";
    return SaveSurfacePng(s, tmp) && std::rename(tmp.c_str(), target.c_str()) == 0;
}

bool SaveJpeg(const Surface& s, const std::string& target) {
    std::string tmp = target + ".new";
    return JpegFile::Save(s, tmp) && std::rename(tmp.c_str(), target.c_str()) == 0;
}

void PutUtf16(std::string& out, std::u16string_view text) {
    for (char16_t u : text) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
}

}  // namespace

bool DeviceSetup::Install(const std::string& from, const std::u16string& devicePath,
                          bool executable, std::string* error) {
    std::optional<std::string> to = Host(devicePath);
    if (!to) {
        *error = "bad device path";
        return false;
    }
    std::string tmp = *to + ".new";
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = "cannot copy " + from + ": " + ec.message();
        return false;
    }
    chmod(tmp.c_str(), executable ? 0755 : 0644);
    // A rename leaves a running copy of the old file intact.
    if (std::rename(tmp.c_str(), to->c_str()) != 0) {
        *error = "cannot install " + *to;
        return false;
    }
    return true;
}

bool DeviceSetup::WriteAssets(std::string* error) {
    std::optional<std::string> bg = Host(u"\\widgets\\photo\\bg.png");
    std::optional<std::string> frame = Host(u"\\widgets\\photo\\frame.png");
    std::optional<std::string> sample = Host(u"\\widgets\\photo\\sample\\photo.png");
    // The background covers the largest picture area (4 x 4 cells: 444 x 532).
    if (!bg || !SavePng(AssetPainter::Background(464, 552), *bg) || !frame ||
        !SavePng(AssetPainter::Frame(400, 480), *frame) || !sample ||
        !SavePng(AssetPainter::Landscape(640, 480, AssetPainter::Look::Lake, 1), *sample)) {
        *error = "cannot write the widget's pictures";
        return false;
    }
    return true;
}

bool DeviceSetup::WriteSamplePhotos(std::vector<std::u16string>* paths, std::string* error) {
    using L = AssetPainter::Look;
    struct Sample {
        const char16_t* path;
        L look;
        int w, h;
        bool jpeg;
    };
    const Sample samples[] = {
        {u"\\Disk\\photo\\sunset.jpg", L::Sunset, 1024, 768, true},
        {u"\\Disk\\photo\\forest.jpg", L::Forest, 768, 1024, true},
        {u"\\Disk\\photo\\meadow.png", L::Meadow, 800, 600, false},
        {u"\\Disk\\photo\\night.jpg", L::Night, 960, 640, true},
    };
    uint32_t seed = 11;
    for (const Sample& s : samples) {
        std::optional<std::string> host = Host(s.path);
        Surface pic = AssetPainter::Landscape(s.w, s.h, s.look, seed++);
        if (!host || !(s.jpeg ? SaveJpeg(pic, *host) : SavePng(pic, *host))) {
            *error = "cannot write the sample photos";
            return false;
        }
        paths->push_back(s.path);
    }
    return true;
}

std::string DeviceSetup::StartingConfig(const std::vector<std::u16string>& pictures,
                                        const std::vector<std::u16string>& phones) {
    // The order the settings program itself writes: newest keys at the top of a section.
    std::vector<std::u16string> lines = {u"[setting]", u"period=8", u"inflate=8", u"yGrid=3",
                                         u"xGrid=3", u"[photo]"};
    for (size_t i = pictures.size(); i-- > 0;) {
        std::u16string n = ToUtf16(std::to_string(i));
        lines.push_back(u"phone" + n + u"=" + (i < phones.size() ? phones[i] : u""));
        lines.push_back(u"path" + n + u"=" + pictures[i]);
    }
    lines.push_back(u"total=" + ToUtf16(std::to_string(pictures.size())));
    std::string bytes = "\xFF\xFE";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) PutUtf16(bytes, u"\r\n");
        PutUtf16(bytes, lines[i]);
    }
    return bytes;
}

bool DeviceSetup::Prepare(const Deliverables& files, std::vector<std::string>* warnings,
                          std::string* error) {
    std::optional<std::string> state = EmulatorStateDir();
    if (!state) {
        *error = "no device root";
        return false;
    }
    chmod(state->c_str(), 0700);
    if (!MakeFolder(u"\\widgets\\photo\\sample", error) || !MakeFolder(u"\\Disk", error))
        return false;

    std::string why;
    if (files.widgetLibrary.empty() ||
        !Install(files.widgetLibrary, u"\\widgets\\photo\\Lumenframe.dll", false, &why))
        warnings->push_back("the widget library is not installed" + (why.empty() ? " (not built)" : ": " + why));
    why.clear();
    if (files.settingsProgram.empty() ||
        !Install(files.settingsProgram, u"\\widgets\\photo\\config.exe", true, &why))
        warnings->push_back("the settings program is not installed" + (why.empty() ? " (not built)" : ": " + why));
    if (!files.fileBrowser.empty()) {
        if (!RegisterInprocServer(CLSID_FileBrowser, ToUtf16(files.fileBrowser)))
            warnings->push_back("the file browser could not be registered");
    } else {
        warnings->push_back("the file browser is not built; adding pictures will not work");
    }
    if (!WriteAssets(error)) return false;

    std::optional<std::string> photos = Host(u"\\Disk\\photo");
    std::vector<std::u16string> samples;
    if (photos && !fs::exists(*photos)) {
        if (!MakeFolder(u"\\Disk\\photo", error) || !WriteSamplePhotos(&samples, error)) return false;
    }
    std::optional<std::string> ini = Host(u"\\widgets\\photo\\config.ini");
    if (ini && !fs::exists(*ini)) {
        if (samples.empty()) samples.push_back(u"\\widgets\\photo\\sample\\photo.png");
        std::vector<std::u16string> phones = {u"10086", u"", u"13800138000", u""};
        if (!ReplaceFile(*ini, StartingConfig(samples, phones))) {
            *error = "cannot write " + *ini;
            return false;
        }
    }
    return true;
}

}  // namespace emu
