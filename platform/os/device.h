// The device manager: finding a device by interface class and talking to it.
#pragma once

#include "platform/types.h"

// CE's own, in both builds: the desktop SDK has no device manager search.

// The device manager's information record: 1584 bytes; the size field comes first and
// the device's bus name (by which it is opened) starts at byte 1064.
struct DEVMGR_DEVICE_INFORMATION {
    DWORD dwSize;
    DWORD hDevice;
    DWORD hParentDevice;
    WCHAR szLegacyName[6];
    WCHAR szDeviceKey[MAX_PATH];
    WCHAR szDeviceName[MAX_PATH];
    WCHAR szBusName[MAX_PATH];
};
static_assert(sizeof(DEVMGR_DEVICE_INFORMATION) == 1584);
static_assert(offsetof(DEVMGR_DEVICE_INFORMATION, szBusName) == 1064);

enum DeviceSearchType : DWORD {
    DeviceSearchByLegacyName = 0,
    DeviceSearchByDeviceName = 1,
    DeviceSearchByBusName = 2,
    DeviceSearchByGuid = 3,
    DeviceSearchByParent = 4,
};

// Finds the first device matching the search (for DeviceSearchByGuid, searchParam points
// to the interface class GUID) and fills *info (whose dwSize must be set). Returns a
// search handle to close with FindClose, or INVALID_HANDLE_VALUE when none is found.
HANDLE FindFirstDevice(DWORD searchType, const void* searchParam, DEVMGR_DEVICE_INFORMATION* info);

#ifndef _WIN32
// On Windows the SDK's FindClose and DeviceIoControl.

BOOL FindClose(HANDLE search);

// Sends an I/O control to a device opened with CreateFileW. Non-zero on success.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned, void* overlapped);

#endif  // _WIN32
