// Copying pixels between surfaces.
#pragma once

#include "platform/types.h"

// Copies pixels from src into the rectangle dstRect of dst. The placement rule (where in
// src the pixels come from, given srcRect) and the meaning of the other arguments are
// documented in the implementation's header. Non-zero on success.
BOOL MzBlt(HDC dst, const RECT* dstRect, HDC src, const RECT* srcRect, int mode, int arg1,
           int arg2, int arg3, int arg4, bool flag);
