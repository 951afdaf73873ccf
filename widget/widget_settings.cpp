#include "widget/widget_settings.h"

CWidgetConfig g_widgetConfig;
