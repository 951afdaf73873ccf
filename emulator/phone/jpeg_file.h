// Writing a surface as a baseline JPEG (sample photos of the device).
#pragma once

#include <string>

class Surface;

namespace emu {

class JpegFile {
public:
    // False when the surface is empty or the file cannot be written (a partial file is
    // removed); a failed write never ends the process.
    static bool Save(const Surface& surface, const std::string& path, int quality = 88);
};

}  // namespace emu
