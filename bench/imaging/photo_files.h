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
};

// Makes the files in dir when missing (a few seconds the first time).
PhotoFiles MakePhotoFiles(const std::string& dir);

}  // namespace benchimg
