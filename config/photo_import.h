// Picture import: lets the user choose pictures in the platform's file browser (starting
// in "\Disk\photo") and appends one row per chosen file to a picture list, with its
// thumbnail when the file decodes, while a progress pop-up names each file.
#pragma once

#include "platform/toolkit/controls.h"
#include "platform/types.h"

// Rows go to the end of `list`; the caller owns their thumbnails from then on. Returns
// the number of rows added: 0 when the browser is absent, lacks its dialog interface or
// was left without confirming.
int ImportPictures(HWND owner, UiListEx& list);

// A new row for the picture at `path` with the phone number `phone`; its image is a
// loaded thumbnail, or null when the file does not load.
ListItemEx* MakePictureRow(LPCWSTR path, LPCWSTR phone);
