// The application object in force: the one global CMzApp registers itself when it is
// constructed and leaves when it is destroyed.
#pragma once

class CMzApp;

namespace emu {

CMzApp* CurrentApp();

}  // namespace emu
