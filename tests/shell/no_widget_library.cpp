// A library without the widget export, for the host's error path.
extern "C" __attribute__((visibility("default"))) int NotAWidget() { return 1; }
