// Writing a surface as a baseline JPEG (sample photos of the device).
#pragma once

#include <string>

class Surface;

namespace emu {

class JpegFile {
public:
    // False when the surface is empty or the file cannot be written.
    static bool Save(const Surface& surface, const std::string& path, int quality = 88);
};

}  // namespace emu
