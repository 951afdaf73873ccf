// Writing a surface to a PNG file (screenshots, test output).
#pragma once

#include <string>

class Surface;

namespace emu {

// Writes the surface as 8-bit RGBA PNG (alpha un-premultiplied) to a host path. False when
// the surface is empty or the file cannot be written; a partial file is removed.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

}  // namespace emu
