// The pictures this process could not load: device paths whose latest ImagingHelper load
// failed (missing, refused, or not a picture the decoders take). A program whose load
// fails keeps no helper, so this is how a list row that names such a path, and has no
// thumbnail, shows a picture that cannot be shown rather than one still to come. Paths
// compare as the device's do (ASCII letter case, '/' or '\'). Bounded: the oldest go
// first. Thread-safe.
#pragma once

#include <string_view>

namespace emu {

// Notes the outcome of a load of the picture at devicePath.
void NotePictureLoad(std::u16string_view devicePath, bool loaded);

// True when the latest load of that path in this process failed.
bool PictureFailedToLoad(std::u16string_view devicePath);

}  // namespace emu
