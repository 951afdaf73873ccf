// Preparing a device root for the phone: the deliverables, the assets of the widget
// folder, sample photos and a starting settings file.
//
// Refreshed at every preparation: \widgets\photo\Lumenframe.dll and config.exe (copied from
// the build or the installation), bg.png, frame.png and sample\photo.png (painted here),
// and the file browser's COM registration. Made only when missing, since they are the
// user's: \widgets\photo\config.ini (UTF-16 LE with mark, CR LF, listing the sample
// photos) and everything under \Disk\ (the sample photos go into a new \Disk\photo).
#pragma once

#include <string>
#include <vector>

namespace emu {

struct Deliverables {
    std::string widgetLibrary;   // host path of the built Lumenframe.dll; empty when not built
    std::string settingsProgram; // host path of the built config.exe; empty when not built
    std::string fileBrowser;     // host path of the file browser's COM library; may be empty
};

class DeviceSetup {
public:
    // The device root must be set for this process (SetDeviceRoot) before Prepare.
    // Problems that leave the phone usable (a deliverable not built yet) go to *warnings;
    // false when the root cannot be prepared at all.
    static bool Prepare(const Deliverables& files, std::vector<std::string>* warnings,
                        std::string* error);

    // The settings file's bytes for the given device paths of pictures.
    static std::string StartingConfig(const std::vector<std::u16string>& pictures,
                                      const std::vector<std::u16string>& phones);

private:
    static bool Install(const std::string& from, const std::u16string& devicePath, bool executable,
                        std::string* error);
    static bool WriteAssets(std::string* error);
    static bool WriteSamplePhotos(std::vector<std::u16string>* paths, std::string* error);
};

}  // namespace emu
