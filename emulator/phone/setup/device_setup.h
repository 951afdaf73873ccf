// Preparing a device root for the phone: the deliverables, the assets of the widget
// folder, sample photos and a starting settings file.
//
// Refreshed at every preparation: \widgets\photo\Lumenframe.dll and config.exe (copied from
// the build or the installation), bg.png, frame.png and sample\photo.png (painted here),
// and the file browser's COM registration. A file that already holds what the preparation
// would write is left as it is, known by its content, never by its inode or times: an
// installed file is compared with its source, a painted one with the digest of what was
// painted (kept in .emulator/setup.stamp with the painter's version). So a start that has
// nothing to make writes nothing, on a full disk too, and a copy of the root (cp -a, a
// restore from a backup) is taken as it is.
//
// Made once, at the first preparation, since they are the user's afterwards:
// \widgets\photo\config.ini (UTF-16 LE with mark, CR LF, listing the sample photos) and the
// sample photos in a new \Disk\photo. The samples are made in \Disk\photo.new and moved in
// whole, and the first preparation counts as done only once both are in place, so a killed
// first start is completed by the next one. Neither is touched again, even when missing.
//
// Device files are written the way the phone allows (see setup_file.h): nothing is ever
// half-written under its real name, and a failed write leaves no temporary behind.
#pragma once

#include <string>
#include <vector>

#include "emulator/phone/setup/setup_record.h"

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
    static bool Install(SetupRecord& record, const std::string& from,
                        const std::u16string& devicePath, bool executable, std::string* error);

};

}  // namespace emu
