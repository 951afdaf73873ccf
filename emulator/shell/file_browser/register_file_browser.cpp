// lf-register-file-browser [--remove] [library]: registers the file browser component in
// the device root named by LUMENFRAME_DEVICE_ROOT (the built library by default).
#include <cstdio>
#include <cstring>
#include <string>

#include "emulator/shell/file_browser/file_browser_registration.h"

int main(int argc, char** argv) {
    bool remove = false;
    std::string library = LUMENFRAME_FILE_BROWSER_LIBRARY;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--remove") == 0)
            remove = true;
        else
            library = argv[i];
    }
    const bool ok = remove ? emu::UnregisterFileBrowser() : emu::RegisterFileBrowser(library);
    if (!ok) std::fprintf(stderr, "lf-register-file-browser: failed (is LUMENFRAME_DEVICE_ROOT set?)\n");
    return ok ? 0 : 1;
}
