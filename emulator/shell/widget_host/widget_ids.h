// The widget IDs of this host process (SW_GetFreeID, SW_ReleaseID). IDs come from the
// range kFirstWidgetId .. kFirstWidgetId + kWidgetIdCount - 1, which the toolkit and the
// host apps keep free of their own window timers, so that a widget's timer (its ID) never
// clashes with another timer of the host window.
#pragma once

#include "platform/types.h"

namespace emu {

constexpr DWORD kFirstWidgetId = 0x7A00;
constexpr DWORD kWidgetIdCount = 256;

// Test hook: limits how many IDs can be out at once (0: SW_GetFreeID always fails);
// a negative limit restores the full range. IDs already out stay out.
void SetWidgetIdLimit(int limit);
// How many IDs are out now.
int WidgetIdsInUse();

}  // namespace emu
