#include "emulator/phone/setup/device_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "emulator/gfx/jpeg_writer.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/phone/setup/asset_painter.h"
#include "emulator/phone/setup/setup_file.h"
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

bool SaveJpeg(const Surface& s, const std::string& path) { return SaveSurfaceJpeg(s, path); }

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

// A picture to paint and write, run beside the others: painting and encoding are most of
// a first start. `done` runs afterwards on the calling thread, when `run` succeeded.
struct PaintJob {
    std::function<bool(std::string* error)> run;
    std::function<void()> done;
};

bool RunTogether(std::vector<PaintJob>& jobs, std::string* error) {
    std::vector<std::string> errors(jobs.size());
    std::vector<char> ok(jobs.size(), 0);
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back([&, i] { ok[i] = jobs[i].run(&errors[i]); });
    }
    bool all = true;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (ok[i]) {
            if (jobs[i].done) jobs[i].done();
        } else if (all) {
            all = false;
            *error = errors[i];
        }
    }
    return all;
}

// The widget folder's pictures that are missing, changed, or painted by another version.
// A picture is known by its content: the record keeps the digest of what was written, so
// a copy of the device root (new inodes and times) is left as it is. Without a record that
// matches, the picture is painted again, but written only when its bytes differ.
bool AssetJobs(SetupRecord& record, std::vector<PaintJob>* jobs, std::string* error) {
    using L = AssetPainter::Look;
    struct Asset {
        const char16_t* path;
        const char* what;  // with the painter's version, what the file was painted from
        Surface (*paint)();
    };
    // The background covers the largest picture area (4 x 4 cells: 444 x 532).
    static const Asset assets[] = {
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
        // Read only when it has the size recorded ("size:hash painter ...").
        const std::string kept = record.Get(key);
        const size_t colon = kept.find(':');
        std::optional<SetupFileDigest> now;
        if (colon != std::string::npos && colon > 0 && colon < 20 &&
            kept.find_first_not_of("0123456789") == colon)
            now = SetupFile::DigestOf(*host, std::stoull(kept.substr(0, colon)));
        if (now && kept == now->ToString() + " " + want) continue;

        auto made = std::make_shared<SetupFileDigest>();
        PaintJob job;
        job.run = [paint = a.paint, target = *host, made](std::string* why) {
            std::vector<uint8_t> bytes;
            errno = 0;
            if (!EncodeSurfacePng(paint(), &bytes)) {
                *why = "cannot paint " + target + Why(errno);
                return false;
            }
            *made = SetupFileDigest::Of(bytes.data(), bytes.size());
            // What is there already.
            if (SetupFile::DigestOf(target, bytes.size()) == *made) return true;
            return SetupFile::WriteBeside(target, [&](const std::string& t) {
                return SetupFile::WriteBytes(t, bytes.data(), bytes.size());
            }, why);
        };
        job.done = [&record, key, want, made] { record.Set(key, made->ToString() + " " + want); };
        jobs->push_back(std::move(job));
    }
    return true;
}

// The sample photos, written straight into the folder that is moved into place once whole.
void SampleJobs(const std::string& folder, std::vector<std::u16string>* paths,
                std::vector<PaintJob>* jobs) {
    using L = AssetPainter::Look;
    struct Sample {
        const char16_t* name;
        L look;
        int w, h;
        bool jpeg;
    };
    static const Sample samples[] = {
        {u"sunset.jpg", L::Sunset, 1024, 768, true},
        {u"forest.jpg", L::Forest, 768, 1024, true},
        {u"meadow.png", L::Meadow, 800, 600, false},
        {u"night.jpg", L::Night, 960, 640, true},
    };
    uint32_t seed = 11;
    for (const Sample& s : samples) {
        const std::string file = folder + "/" + Utf8(s.name);
        PaintJob job;
        job.run = [&s, file, seed](std::string* why) {
            Surface pic = AssetPainter::Landscape(s.w, s.h, s.look, seed);
            errno = 0;
            if ((s.jpeg ? SaveJpeg(pic, file) : SavePng(pic, file)) && SetupFile::Flush(file)) return true;
            *why = "cannot write the sample photo " + file + Why(errno);
            return false;
        };
        jobs->push_back(std::move(job));
        paths->push_back(u"\\Disk\\photo\\" + std::u16string(s.name));
        ++seed;
    }
}

// A picture folder that the user made a link: no device path reaches it (the phone has no
// links; the phone's start says so), but it is the user's, so no samples go there.
std::optional<std::string> LinkedPhotoFolder() {
    std::optional<std::string> disk = Host(u"\\Disk");
    if (!disk) return std::nullopt;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(*disk, ec)) {
        if (EqualsIgnoringAsciiCase(std::string_view(e.path().filename().native()), "photo") &&
            e.is_symlink(ec))
            return e.path().string();
    }
    return std::nullopt;
}

// The first start's part: the sample photos and the settings file, made once.
struct FirstStart {
    std::string photos, ini, temp;
    bool makeSamples = false;
    std::vector<std::u16string> samples;

    bool Plan(std::vector<PaintJob>* jobs, std::string* error) {
        std::optional<std::string> p = Host(u"\\Disk\\photo");
        std::optional<std::string> i = Host(u"\\widgets\\photo\\config.ini");
        if (!p) p = LinkedPhotoFolder();
        if (!p || !i) {
            *error = "bad device path";
            return false;
        }
        photos = *p;
        ini = *i;
        // A folder of samples left by a killed start is not whole: it is made again.
        temp = SetupFile::TempOf(photos);
        SetupFile::RemoveLeftover(photos);
        std::error_code ec;
        makeSamples = !fs::exists(fs::symlink_status(photos, ec));
        if (!makeSamples) return true;
        if (mkdir(temp.c_str(), 0755) != 0) {
            *error = "cannot make " + temp + Why(errno);
            return false;
        }
        SampleJobs(temp, &samples, jobs);
        return true;
    }

    // After the samples are written.
    bool Finish(std::string* error) {
        std::error_code ec;
        // The settings file goes first: once the samples are in place, it lists them.
        if (!fs::exists(fs::symlink_status(ini, ec))) {
            if (!makeSamples) samples = {u"\\widgets\\photo\\sample\\photo.png"};
            std::vector<std::u16string> phones = {u"10086", u"", u"13800138000", u""};
            const std::string bytes = DeviceSetup::StartingConfig(samples, phones);
            auto write = [&](const std::string& t) {
                return SetupFile::WriteBytes(t, bytes.data(), bytes.size());
            };
            if (!SetupFile::WriteBeside(ini, write, error, false)) return false;
        }
        if (makeSamples && !SetupFile::MoveNoReplace(temp, photos)) {
            // A folder the user made meanwhile is theirs.
            if (errno != EEXIST) {
                *error = "cannot move the sample photos into " + photos + Why(errno);
                return false;
            }
        }
        return true;
    }

    void Abandon() {
        std::error_code ec;
        if (makeSamples) fs::remove_all(temp, ec);
    }
};

}  // namespace

bool DeviceSetup::Install(SetupRecord& record, const std::string& from,
                          const std::u16string& devicePath, bool executable, std::string* error) {
    std::optional<std::string> to = Host(devicePath);
    if (!to) {
        *error = "bad device path";
        return false;
    }
    SetupFile::RemoveLeftover(*to);
    // Records of older set-ups, which knew an installed file by its inode and times.
    record.Erase("install " + Utf8(devicePath));
    const std::optional<SetupFileDigest> source = SetupFile::DigestOf(from);
    if (!source) {
        *error = "cannot read " + from;
        return false;
    }
    const mode_t mode = executable ? 0755 : 0644;
    // The same bytes: at most the mode is put right, which takes no room on the disk (on the
    // file opened, so that no link put in its place is followed).
    int fd = open(to->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool same = SetupFile::DigestOf(fd, source->size) == source && fstat(fd, &st) == 0;
        const bool moded = same && ((st.st_mode & 07777) == mode || fchmod(fd, mode) == 0);
        const int err = errno;
        close(fd);
        if (same && !moded) {
            *error = "cannot change the mode of " + *to + Why(err);
            return false;
        }
        if (same) return true;
    }
    auto copy = [&](const std::string& temp) {
        std::error_code ec;
        fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        return chmod(temp.c_str(), mode) == 0;
    };
    return SetupFile::WriteBeside(*to, copy, error);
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
        std::optional<std::string> root = DeviceRoot();
        *error = root ? "cannot make " + *root + "/.emulator" + Why(errno) : "no device root";
        return false;
    }
    // Made private (0700) by the screen socket's listen, which first checks that it is
    // this user's folder and no link; a chmod here would follow one.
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
    std::vector<PaintJob> jobs;
    if (!AssetJobs(record, &jobs, error)) return false;
    const bool first = record.Get("first start") != "done";
    FirstStart made;
    bool ok = !first || made.Plan(&jobs, error);
    ok = RunTogether(jobs, ok ? error : &why) && ok;
    if (first) {
        if (ok && made.Finish(error)) record.Set("first start", "done");
        else ok = false;
        made.Abandon();
    }
    // What was made is recorded even when a later step failed, so it is not made again.
    if (!record.Save()) warnings->push_back("cannot write " + *state + "/setup.stamp");
    return ok;
}

}  // namespace emu
