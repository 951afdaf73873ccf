// Serial port time-outs, as the port driver keeps them for an open port ("COM9:").
//
// Reads (all times in milliseconds, counted from the call):
// - ReadIntervalTimeout: the longest wait allowed for the next byte, counted from the
//   start of the read until the first byte comes and from each byte after (CE starts it
//   at once; desktop Windows only at the first byte); 0 leaves it unused.
// - ReadTotalTimeoutMultiplier x bytes asked + ReadTotalTimeoutConstant: the bound of the
//   whole read; both 0 leave it unused.
// - Nothing used (all three 0): the read waits until the count asked has arrived.
// - Interval MAXDWORD, multiplier and constant 0: the read returns at once with what has
//   arrived, possibly nothing.
// - Interval and multiplier MAXDWORD, 0 < constant < MAXDWORD: bytes already there are
//   returned at once; otherwise the read waits for the first byte up to the constant and
//   returns as soon as one arrives.
// A read that runs into a time-out succeeds with the bytes that came (possibly none).
//
// Writes: WriteTotalTimeoutMultiplier x bytes + WriteTotalTimeoutConstant bounds the
// write; both 0 leave it unbounded. A write that runs into its bound succeeds with the
// count of bytes sent so far.
//
// The time-outs stay with the open port until it is closed; a new open starts from the
// driver's defaults.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's COMMTIMEOUTS, MAXDWORD, SetCommTimeouts and GetCommTimeouts.
#else

constexpr DWORD MAXDWORD = 0xFFFFFFFF;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

// Sets the time-outs of an open serial port. Non-zero on success; 0 with the last error
// ERROR_INVALID_HANDLE for a handle that is not a serial port, ERROR_INVALID_PARAMETER for
// a null pointer or the combination all three read fields MAXDWORD.
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
// The time-outs in force on an open serial port into *timeouts. Non-zero on success.
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);

#endif  // _WIN32
