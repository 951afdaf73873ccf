// Finding the pictures under a device folder, for the file browser.
#pragma once

#include <string>
#include <vector>

namespace emu {

// True when the file name has a picture's extension (jpg, jpeg, png, gif, bmp, webp,
// heic, heif; any letter case).
bool HasPictureExtension(const std::u16string& name);

// Device paths of the pictures in `folder` (a device path) and its subfolders, sorted
// by path without regard to ASCII case. Empty when the folder does not exist.
std::vector<std::u16string> FindPictures(const std::u16string& folder);

}  // namespace emu
