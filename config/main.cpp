// Process entry of the settings program: runs the toolkit's application (WinMain).
#include "platform/os/process.h"
#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/win_api.h"

int main() {
    return WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW);
}
