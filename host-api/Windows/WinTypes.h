// The Windows base types and the calling thread's last error, as the
// service manager and the help viewer report through them.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

using BOOL = int32_t;  // 0 false, 1 true
using DWORD = uint32_t;
using UINT = uint32_t;
using DWORD_PTR = uintptr_t;
using HWND = void*;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
inline constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

// Per thread, as the platform keeps it.
ZQ_API DWORD GetLastError();
ZQ_API void SetLastError(DWORD code);
