#include "emulator/toolkit/screen_link.h"

#include "emulator/toolkit/in_process_screen.h"

namespace emu {

namespace {
// Never destroyed: an application's global window objects still talk to the screen
// when they are destroyed after main.
std::unique_ptr<ScreenLink>& Link() {
    static auto* link = new std::unique_ptr<ScreenLink>;
    return *link;
}
}  // namespace

ScreenLink& CurrentScreenLink() {
    std::unique_ptr<ScreenLink>& link = Link();
    if (!link) link = ConnectScreenServer();
    if (!link) link = std::make_unique<InProcessScreen>();
    return *link;
}

void SetScreenLink(std::unique_ptr<ScreenLink> link) { Link() = std::move(link); }

}  // namespace emu
