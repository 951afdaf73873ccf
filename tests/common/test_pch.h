// The test programs' precompiled header (tests/CMakeLists.txt). Marked a system header as
// its contents are: precompiled, GCC would otherwise warn in libstdc++ code inlined into
// the tests as it never does when the same headers are included normally.
#pragma GCC system_header
#include <gmock/gmock.h>
#include <gtest/gtest.h>
