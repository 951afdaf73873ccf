// The widget library's one settings object, shared by every widget it makes. Constructed
// when the library is loaded (reading \widgets\photo\config.ini), destroyed at unload.
#pragma once

#include "store/widget_config.h"

extern CWidgetConfig g_widgetConfig;
