// Time and the run-time library's pseudo-random generator.
#pragma once

#include "platform/types.h"

// Milliseconds since the device started.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// The run-time pseudo-random generator, with srand/rand semantics (values 0 to 32767).
void PlatformSrand(unsigned int seed);
int PlatformRand();
