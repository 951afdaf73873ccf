// The library's only export.
#include <new>

#include "widget/picture_widget.h"

// Takes no arguments (one a caller passes is ignored). Null when memory runs out; the
// caller owns the widget and deletes it through its virtual destructor.
extern "C" __attribute__((visibility("default"))) UiWidget* CreateWidgetInstance() {
    return new (std::nothrow) CPictureWidget();
}
