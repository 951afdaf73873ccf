// Sample pictures for the demonstration: small landscapes drawn in code, written as PNG.
#pragma once

#include <string>

namespace demo {

// Writes picture number `index` (0..3, each in its own colours) as a PNG of w x h.
bool WriteSamplePhoto(const std::string& hostPath, int index, int w, int h);

}  // namespace demo
