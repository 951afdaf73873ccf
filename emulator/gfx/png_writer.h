// Writing a surface to a PNG file (screenshots, test output).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Surface;

namespace emu {

// Fills row y of the picture as non-premultiplied 0xAARRGGBB; called once per row.
using PngRowSource = std::function<void(int y, uint32_t* pixels)>;

// Writes an 8-bit RGBA PNG to a host path. False when the file cannot be written (a partial
// file is removed).
bool WritePngFile(const std::string& path, int width, int height, const PngRowSource& rows);

// Writes the surface as 8-bit RGBA PNG (alpha un-premultiplied) to a host path. False when
// the surface is empty or the file cannot be written; a partial file is removed.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

// The same PNG's bytes, in memory (the same bytes as the file). False when the surface is
// empty or cannot be encoded.
bool EncodeSurfacePng(const Surface& surface, std::vector<uint8_t>* bytes);

}  // namespace emu
