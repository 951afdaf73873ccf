// Process entry of the settings program: hands the start arguments to the toolkit.
#include "platform/os/process.h"
#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/win_api.h"

int main() {
    return WinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOW);
}
