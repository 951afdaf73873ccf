#include "emulator/phone/device_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "emulator/phone/asset_painter.h"
#include "emulator/phone/jpeg_file.h"
#include "emulator/phone/setup_file.h"
#include "emulator/toolkit/imaging/png_writer.h"
#include "platform/os/file_browser.h"
#include "platform/os/registry.h"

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

std::string Utf8(std::u16string_view text) { return ToUtf8(text).value_or("?"); }

bool SavePng(const Surface& s, const std::string& path) { return SaveSurfacePng(s, path); }

bool SaveJpeg(const Surface& s, const std::string& path) { return JpegFile::Save(s, path); }

std::string Why(int err) { return err ? std::string(": ") + std::strerror(err) : std::string(); }

// The registration is written only when it differs, so that a start writes nothing.
bool EnsureRegistered(const std::u16string& library) {
    std::u16string keyName = u"CLSID\\" + GuidToString(CLSID_FileBrowser) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char16_t value[1024] = {};
        DWORD type = 0, size = sizeof value - sizeof(char16_t);
        LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS && type == REG_SZ && library == value) return true;
    }
    return RegisterInprocServer(CLSID_FileBrowser, library);
}

void PutUtf16(std::string& out, std::u16string_view text) {
    for (char16_t u : text) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
}

}  // namespace

bool DeviceSetup::Install(SetupRecord& record, const std::string& from,
                          const std::u16string& devicePath, bool executable, std::string* error) {
    std::optional<std::string> to = Host(devicePath);
    if (!to) {
        *error = "bad device path";
        return false;
    }
    SetupFile::RemoveLeftover(*to);
    std::optional<FileStamp> source = SetupFile::StampOf(from);
    if (!source) {
        *error = "cannot read " + from;
        return false;
    }
    const std::string key = "install " + Utf8(devicePath);
    const std::string want = source->ToString() + " " + from;
    std::optional<FileStamp> now = SetupFile::StampOf(*to);
    if (now && record.Get(key) == now->ToString() + " " + want) return true;

    auto copy = [&](const std::string& temp) {
        std::error_code ec;
        fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        return chmod(temp.c_str(), executable ? 0755 : 0644) == 0;
    };
    record.Erase(key);
    if (!SetupFile::WriteBeside(*to, copy, error)) return false;
    if ((now = SetupFile::StampOf(*to))) record.Set(key, now->ToString() + " " + want);
    return true;
}

bool DeviceSetup::WriteAssets(SetupRecord& record, std::string* error) {
    using L = AssetPainter::Look;
    struct Asset {
        const char16_t* path;
        const char* what;  // with the painter's version, what the file was painted from
        Surface (*paint)();
    };
    // The background covers the largest picture area (4 x 4 cells: 444 x 532).
    const Asset assets[] = {
        {u"\\widgets\\photo\\bg.png", "background 464x552",
         [] { return AssetPainter::Background(464, 552); }},
        {u"\\widgets\\photo\\frame.png", "frame 400x480", [] { return AssetPainter::Frame(400, 480); }},
        {u"\\widgets\\photo\\sample\\photo.png", "lake 640x480 seed 1",
         [] { return AssetPainter::Landscape(640, 480, L::Lake, 1); }},
    };
    for (const Asset& a : assets) {
        std::optional<std::string> host = Host(a.path);
        if (!host) {
            *error = "bad device path " + Utf8(a.path);
            return false;
        }
        SetupFile::RemoveLeftover(*host);
        const std::string key = "paint " + Utf8(a.path);
        const std::string want = "painter " + std::to_string(AssetPainter::kVersion) + " " + a.what;
        std::optional<FileStamp> now = SetupFile::StampOf(*host);
        if (now && record.Get(key) == now->ToString() + " " + want) continue;

        record.Erase(key);
        Surface picture = a.paint();
        if (!SetupFile::WriteBeside(*host, [&](const std::string& t) { return SavePng(picture, t); },
                                    error))
            return false;
        if ((now = SetupFile::StampOf(*host))) record.Set(key, now->ToString() + " " + want);
    }
    return true;
}

bool DeviceSetup::WriteSamplePhotos(const std::string& folder, std::vector<std::u16string>* paths,
                                    std::string* error) {
    using L = AssetPainter::Look;
    struct Sample {
        const char16_t* name;
        L look;
        int w, h;
        bool jpeg;
    };
    const Sample samples[] = {
        {u"sunset.jpg", L::Sunset, 1024, 768, true},
        {u"forest.jpg", L::Forest, 768, 1024, true},
        {u"meadow.png", L::Meadow, 800, 600, false},
        {u"night.jpg", L::Night, 960, 640, true},
    };
    uint32_t seed = 11;
    for (const Sample& s : samples) {
        const std::string file = folder + "/" + Utf8(s.name);
        Surface pic = AssetPainter::Landscape(s.w, s.h, s.look, seed++);
        errno = 0;
        if (!(s.jpeg ? SaveJpeg(pic, file) : SavePng(pic, file)) || !SetupFile::Flush(file)) {
            *error = "cannot write the sample photo " + file + Why(errno);
            return false;
        }
        paths->push_back(u"\\Disk\\photo\\" + std::u16string(s.name));
    }
    return true;
}

bool DeviceSetup::FirstStart(std::string* error) {
    std::optional<std::string> photos = Host(u"\\Disk\\photo");
    std::optional<std::string> ini = Host(u"\\widgets\\photo\\config.ini");
    if (!photos || !ini) {
        *error = "bad device path";
        return false;
    }
    // A folder of samples left by a killed start is not whole: it is made again.
    const std::string temp = SetupFile::TempOf(*photos);
    SetupFile::RemoveLeftover(*photos);
    std::error_code ec;
    const bool makeSamples = !fs::exists(fs::symlink_status(*photos, ec));
    std::vector<std::u16string> samples;
    if (makeSamples) {
        if (mkdir(temp.c_str(), 0755) != 0) {
            *error = "cannot make " + temp + Why(errno);
            return false;
        }
        if (!WriteSamplePhotos(temp, &samples, error)) {
            fs::remove_all(temp, ec);
            return false;
        }
    }
    // The settings file goes first: once the samples are in place, it lists them.
    if (!fs::exists(fs::symlink_status(*ini, ec))) {
        if (samples.empty()) samples.push_back(u"\\widgets\\photo\\sample\\photo.png");
        std::vector<std::u16string> phones = {u"10086", u"", u"13800138000", u""};
        const std::string bytes = StartingConfig(samples, phones);
        auto write = [&](const std::string& t) {
            std::ofstream out(t, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            out.close();
            return bool(out);
        };
        if (!SetupFile::WriteBeside(*ini, write, error, false)) {
            fs::remove_all(temp, ec);
            return false;
        }
    }
    if (makeSamples && !SetupFile::MoveNoReplace(temp, *photos)) {
        int err = errno;
        fs::remove_all(temp, ec);
        // A folder the user made meanwhile is theirs.
        if (err != EEXIST) {
            *error = "cannot move the sample photos into " + *photos + Why(err);
            return false;
        }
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
    SetupRecord record(*state + "/setup.stamp");

    std::string why;
    if (files.widgetLibrary.empty() ||
        !Install(record, files.widgetLibrary, u"\\widgets\\photo\\Lumenframe.dll", false, &why))
        warnings->push_back("the widget library is not installed" + (why.empty() ? " (not built)" : ": " + why));
    why.clear();
    if (files.settingsProgram.empty() ||
        !Install(record, files.settingsProgram, u"\\widgets\\photo\\config.exe", true, &why))
        warnings->push_back("the settings program is not installed" + (why.empty() ? " (not built)" : ": " + why));
    if (!files.fileBrowser.empty()) {
        if (!EnsureRegistered(ToUtf16(files.fileBrowser)))
            warnings->push_back("the file browser could not be registered");
    } else {
        warnings->push_back("the file browser is not built; adding pictures will not work");
    }
    bool ok = WriteAssets(record, error);
    if (ok && record.Get("first start") != "done") {
        ok = FirstStart(error);
        if (ok) record.Set("first start", "done");
    }
    // What was made is recorded even when a later step failed, so it is not made again.
    if (!record.Save()) warnings->push_back("cannot write " + *state + "/setup.stamp");
    return ok;
}

}  // namespace emu
