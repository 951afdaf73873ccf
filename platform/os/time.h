// Time. The run-time library's pseudo-random generator is the C library's std::srand and
// std::rand (<cstdlib>): on the phone they give values 0 to 32767 from a linear
// congruential generator, and the device's run-time library keeps that form.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's GetTickCount and Sleep.
#else

// Milliseconds since the device started.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

#endif  // _WIN32
