// Large camera-like JPEG photos for the settings program's benchmarks.
#pragma once

#include <string>

namespace benchphotos {

// Writes a width x height baseline JPEG (quality 85) with a smooth gradient and fine
// detail, as a camera photo would have, to `path`. False on failure.
bool WriteBigJpeg(const std::string& path, int width, int height);

}  // namespace benchphotos
