// A library that loads but lacks the widget export, standing in for a broken widget.
extern "C" int LumenframeTestNotAWidget() {
    return 42;
}
