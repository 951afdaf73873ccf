// Photo-like test images generated for the benchmarks (smooth shading, edges and sensor
// noise, so that they compress like photos): written once into a folder and reused.
#pragma once

#include <string>

namespace benchimg {

struct PhotoFiles {
    std::string jpeg12mp;       // 4000 x 3000, quality 90, baseline
    std::string jpeg12mpThumb;  // the same with a 160 x 120 EXIF thumbnail, as cameras write
    std::string jpeg12mpProg;   // the same, progressive
    std::string jpeg1080p;      // 1920 x 1080, quality 90
    std::string png12mp;        // 4000 x 3000 RGB
    std::string png20mp;        // 5120 x 4096 RGB: the largest 8-bit picture the work bound admits
    std::string png16bit;       // 8192 x 8192 16-bit RGB of one colour, 400 KB: refused as too much work
    std::string heic12mp;       // 4032 x 3024, as a phone's camera writes (one image, no grid)
    std::string heic4500;       // 4500 x 4500 of two flat halves: small file, large image
};

// Makes the files in dir when missing (a few seconds the first time).
PhotoFiles MakePhotoFiles(const std::string& dir);

}  // namespace benchimg
