// A tiny library for the loader tests: a counter that shows whether two loads share
// one module's global state.
namespace {
int g_calls = 0;
}

extern "C" __attribute__((visibility("default"))) int LfTestIncrement() { return ++g_calls; }

#include <cstdlib>

// Draws from whatever generator the process's loader bound rand to.
extern "C" __attribute__((visibility("default"))) int LfTestRand() { return std::rand(); }
