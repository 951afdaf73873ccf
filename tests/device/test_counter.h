// The interface of the COM tests' server. Declared at namespace scope in a header both
// sides include: an interface in an anonymous namespace of the caller would let the
// compiler assume nothing implements it, and devirtualise its calls into pure ones.
#pragma once

#include "platform/os/com.h"

constexpr CLSID kTestCounterClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0, 0, 0, 0, 0, 1}};
constexpr IID kTestCounterInterface = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0, 0, 0, 0, 0, 2}};

struct ITestCounter : IUnknown {
    virtual int Next() = 0;

protected:
    ~ITestCounter() = default;
};
