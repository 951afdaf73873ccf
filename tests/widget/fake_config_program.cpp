// Stands in for the settings program in the configuration cycle: installs the settings the
// test prepared (\widgets\photo\config.next) as \widgets\photo\config.ini, leaves a mark
// that it ran, and exits.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

int main() {
    const char* root = std::getenv("LUMENFRAME_DEVICE_ROOT");
    if (!root || !*root) return 2;
    const std::filesystem::path dir = std::filesystem::path(root) / "widgets" / "photo";
    std::error_code ec;
    std::filesystem::copy_file(dir / "config.next", dir / "config.ini",
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::ofstream(dir / "config.ran", std::ios::app) << "ran\n";
    return ec ? 1 : 0;
}
