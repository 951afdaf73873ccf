// Writing JPEG files: sample photos of the device, and the pictures tests and benchmarks make.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Surface;

namespace emu {

struct JpegWriteOptions {
    int quality = 88;
    bool progressive = false;
    bool arithmetic = false;
    bool grey = false;
    bool cmyk = false;        // Adobe-style inverted CMYK, stored as YCCK
    bool fullChroma = false;  // 4:4:4 instead of libjpeg's 4:2:0
    bool jfif = true;         // the JFIF APP0 segment
    std::vector<uint8_t> app1;  // written as an APP1 segment when not empty (an EXIF block)
};

// Fills row y (0xAARRGGBB, alpha ignored) of the picture; called once per row, top to bottom.
using JpegRowSource = std::function<void(int y, uint32_t* pixels)>;

// Encodes a width x height picture. False (out left empty) on bad sizes or an encoder error;
// libjpeg's errors never end the process.
bool EncodeJpeg(int width, int height, const JpegRowSource& rows, const JpegWriteOptions& options,
                std::vector<uint8_t>& out);

// Encodes and writes to a host path. False when the file cannot be written in full (a
// partial file is removed).
bool WriteJpegFile(const std::string& path, int width, int height, const JpegRowSource& rows,
                   const JpegWriteOptions& options);

// The surface as a JPEG file; false when it is empty or cannot be written.
bool SaveSurfaceJpeg(const Surface& surface, const std::string& path, int quality = 88);

// "Exif\0\0" and a little-endian TIFF block: IFD0 with the orientation, then IFD1 with the
// thumbnail's offset and length and the thumbnail itself when there is one.
std::vector<uint8_t> MakeExifBlock(int orientation, const std::vector<uint8_t>& thumbnail = {});

}  // namespace emu
