// The local service manager over the machine's service table: enumeration
// of the installed services (name, display name, running or stopped) by
// type and state, as the platform hands it out.
//
// The table is the host's: tests and the tour fill it (ZqSetServices); the
// calls below only read it, from any thread. The manager grants connecting,
// enumerating and reading; asking for more (full access, creating or
// locking) is refused with ERROR_ACCESS_DENIED, as for a user without
// administrator rights.
//
// EnumServicesStatus packs the answer as the platform does: the records from
// the buffer's start, their texts (UTF-8, each ended by a zero byte) from
// its end down, each record's pointers into the same buffer. A buffer too
// small for what is left gives as many whole records as fit, FALSE with
// ERROR_MORE_DATA, the bytes the rest needs, and a resume handle to go on
// from; the last batch answers TRUE and a resume handle of 0. Services come
// in the table's order.
#pragma once

#include <string>
#include <vector>

#include "Windows/WinTypes.h"

struct TZqServiceManager;
using SC_HANDLE = TZqServiceManager*;

// Access rights of the manager.
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_LOCK = 0x0008;
inline constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
inline constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
inline constexpr DWORD STANDARD_RIGHTS_READ = 0x00020000;
inline constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003F;

// Service types; a filter is any union of them.
inline constexpr DWORD SERVICE_KERNEL_DRIVER = 0x0001;
inline constexpr DWORD SERVICE_FILE_SYSTEM_DRIVER = 0x0002;
inline constexpr DWORD SERVICE_ADAPTER = 0x0004;
inline constexpr DWORD SERVICE_RECOGNIZER_DRIVER = 0x0008;
inline constexpr DWORD SERVICE_DRIVER = 0x000B;
inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x0010;
inline constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x0020;
inline constexpr DWORD SERVICE_WIN32 = 0x0030;
inline constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x0100;
inline constexpr DWORD SERVICE_TYPE_ALL = 0x013F;

// State filters.
inline constexpr DWORD SERVICE_ACTIVE = 1;
inline constexpr DWORD SERVICE_INACTIVE = 2;
inline constexpr DWORD SERVICE_STATE_ALL = 3;

// Current states.
inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_RUNNING = 4;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

struct ENUM_SERVICE_STATUS {
  char* lpServiceName;
  char* lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};

// machine: nullptr or "" (this machine; others are unreachable,
// RPC_S_SERVER_UNAVAILABLE); database: nullptr or "ServicesActive" (others
// ERROR_DATABASE_DOES_NOT_EXIST). nullptr on refusal, GetLastError tells why.
ZQ_API SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD desiredAccess);

// The services of the types and state asked for; see the top of this unit.
// bytesNeeded and servicesReturned must be given (ERROR_INVALID_PARAMETER
// otherwise, as for a state or type filter that selects nothing); a handle
// opened without SC_MANAGER_ENUMERATE_SERVICE is refused ERROR_ACCESS_DENIED.
ZQ_API BOOL EnumServicesStatus(SC_HANDLE manager, DWORD serviceType, DWORD serviceState, ENUM_SERVICE_STATUS* services,
                               DWORD bufferSize, DWORD* bytesNeeded, DWORD* servicesReturned, DWORD* resumeHandle);

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
ZQ_API BOOL CloseServiceHandle(SC_HANDLE handle);

// ------------------------------------------------------------ the host's side

struct ZQ_API TZqServiceEntry {
  std::string name;
  bool running = false;
  std::string displayName;  // empty: the name
  DWORD type = SERVICE_KERNEL_DRIVER;
};

// Replaces the machine's service table (empty at start).
ZQ_API void ZqSetServices(std::vector<TZqServiceEntry> services);
// Adds a service, or changes the one of that name.
ZQ_API void ZqSetService(const TZqServiceEntry& service);
ZQ_API std::vector<TZqServiceEntry> ZqGetServices();
// Handles opened and not closed yet.
ZQ_API int ZqOpenServiceHandles();
