// A kernel object that ReadFile, WriteFile, GetFileSize, FlushFileBuffers and
// DeviceIoControl reach: files, serial ports and devices. Each operation sets the last
// error itself when it fails; the defaults refuse with ERROR_INVALID_FUNCTION.
#pragma once

#include "emulator/device/handle_table.h"
#include "platform/os/error.h"
#include "platform/types.h"

namespace emu {

class IoObject : public KernelObject {
public:
    virtual bool Read(void* /*buffer*/, DWORD /*size*/, DWORD* done) { return Refuse(done); }
    virtual bool Write(const void* /*buffer*/, DWORD /*size*/, DWORD* done) { return Refuse(done); }
    // The size in bytes into *size; false with the last error set.
    virtual bool Size(uint64_t* /*size*/) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    virtual bool Flush() { return Refuse(nullptr); }
    virtual bool IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                           DWORD* returned) {
        (void)code, (void)in, (void)inSize, (void)out, (void)outSize;
        return Refuse(returned);
    }

private:
    static bool Refuse(DWORD* done) {
        if (done) *done = 0;
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
};

}  // namespace emu
