/*
 * Keeps a table of services and answers the service manager calls from it. OpenSCManager hands out
 * a handle that carries the granted rights, EnumServicesStatus checks that handle and packs the
 * selected services into the caller's buffer, and CloseServiceHandle ends it. The table and the
 * set of open handles share one mutex, which each call takes before touching either. Refusals set
 * the thread's last error and return null or 0.
 */
#include "WinSvc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>

struct TZqServiceManager {
  DWORD access;
};

namespace {

// What a user without administrator rights is granted; GENERIC_READ stands
// for enumerating, reading the lock status and the standard read right.
constexpr DWORD kGrantable =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | STANDARD_RIGHTS_READ | GENERIC_READ;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x0001;

struct TServiceTable {
  std::mutex lock;
  std::vector<TZqServiceEntry> services;
  // A handle is valid while its pointer is in this set; it is looked up here before it is
  // dereferenced.
  std::set<TZqServiceManager*> handles;
};

TServiceTable& Table() {
  static TServiceTable table;
  return table;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// One shared type bit is enough: a service of type 0x0110 passes the filter
// SERVICE_WIN32_OWN_PROCESS (0x0010).
bool Selected(const TZqServiceEntry& s, DWORD type, DWORD state) {
  if ((s.type & type) == 0) return false;
  return s.running ? (state & SERVICE_ACTIVE) != 0 : (state & SERVICE_INACTIVE) != 0;
}

SC_HANDLE Refuse(DWORD code) {
  SetLastError(code);
  return nullptr;
}

const std::string& DisplayName(const TZqServiceEntry& s) { return s.displayName.empty() ? s.name : s.displayName; }

// Bytes one service takes in the buffer: the fixed record and both texts with their zero bytes.
// With 8-byte pointers the record is 48 bytes, so "Beep" without a display name takes 48 + 5 + 5 =
// 58.
size_t PackedSize(const TZqServiceEntry& s) {
  return sizeof(ENUM_SERVICE_STATUS) + s.name.size() + 1 + DisplayName(s).size() + 1;
}

// Sizes beyond the DWORD range are capped at its maximum rather than wrapped to a small number.
DWORD AsDword(size_t n) { return static_cast<DWORD>(std::min<size_t>(n, std::numeric_limits<DWORD>::max())); }

}  // namespace

SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD desiredAccess) {
  if (machine && *machine) return Refuse(RPC_S_SERVER_UNAVAILABLE);
  if (database && std::string_view(database) != "ServicesActive") return Refuse(ERROR_DATABASE_DOES_NOT_EXIST);
  // One bit outside the grantable set refuses the whole request, so SC_MANAGER_ALL_ACCESS fails
  // here.
  if (desiredAccess & ~kGrantable) return Refuse(ERROR_ACCESS_DENIED);
  // Connecting is granted even when desiredAccess is 0; such a handle can be closed but not used
  // to enumerate.
  DWORD granted = desiredAccess | SC_MANAGER_CONNECT;
  if (desiredAccess & GENERIC_READ) granted |= SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  auto* handle = new TZqServiceManager{granted};
  table.handles.insert(handle);
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL EnumServicesStatus(SC_HANDLE manager, DWORD serviceType, DWORD serviceState, ENUM_SERVICE_STATUS* services,
                        DWORD bufferSize, DWORD* bytesNeeded, DWORD* servicesReturned, DWORD* resumeHandle) {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  if (!table.handles.contains(manager)) return Fail(ERROR_INVALID_HANDLE);
  if (!(manager->access & SC_MANAGER_ENUMERATE_SERVICE)) return Fail(ERROR_ACCESS_DENIED);
  // A null buffer is accepted with size 0, which lets a caller ask for the bytes needed first.
  // SERVICE_ADAPTER alone is refused, since the type filter must hold a driver or Win32 bit.
  if (!bytesNeeded || !servicesReturned || (!services && bufferSize) || serviceState < SERVICE_ACTIVE ||
      serviceState > SERVICE_STATE_ALL || (serviceType & ~SERVICE_TYPE_ALL) ||
      !(serviceType & (SERVICE_DRIVER | SERVICE_WIN32)))
    return Fail(ERROR_INVALID_PARAMETER);

  auto* bytes = reinterpret_cast<uint8_t*>(services);
  // Records grow up from front and texts grow down from back; the free space is what lies between
  // them, and front never passes back.
  size_t front = 0, back = bufferSize, needed = 0;
  DWORD count = 0;
  size_t next = table.services.size();  // where a later call goes on
  for (size_t at = resumeHandle ? *resumeHandle : 0; at < table.services.size(); ++at) {
    const TZqServiceEntry& s = table.services[at];
    if (!Selected(s, serviceType, serviceState)) continue;
    const size_t size = PackedSize(s);
    // Once one service did not fit, later ones are only counted, even if smaller, so that a
    // resumed call skips none. With two 58-byte services and 100 bytes, the first leaves front 48
    // and back 90; the second would need 106, so next becomes 1 and needed 58.
    if (next < table.services.size() || front + size > back) {
      // Full: only whole records go out; the rest is counted.
      next = std::min(next, at);
      needed += size;
      continue;
    }
    auto text = [&](const std::string& t) {
      back -= t.size() + 1;
      std::memcpy(bytes + back, t.c_str(), t.size() + 1);
      return reinterpret_cast<char*>(bytes + back);
    };
    char* display = text(DisplayName(s));
    char* name = text(s.name);
    const ENUM_SERVICE_STATUS record{name, display,
                                     {s.type, s.running ? SERVICE_RUNNING : SERVICE_STOPPED,
                                      s.running ? SERVICE_ACCEPT_STOP : 0, 0, 0, 0, 0}};
    std::memcpy(bytes + front, &record, sizeof record);
    front += sizeof record;
    ++count;
  }
  *servicesReturned = count;
  *bytesNeeded = AsDword(needed);
  // next still equals the table size unless a selected service was left out.
  if (next < table.services.size()) {
    if (resumeHandle) *resumeHandle = AsDword(next);
    return Fail(ERROR_MORE_DATA);
  }
  if (resumeHandle) *resumeHandle = 0;
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  // Erasing comes first, so delete is reached only for a pointer the set still held.
  if (!table.handles.erase(handle)) return Fail(ERROR_INVALID_HANDLE);
  delete handle;
  SetLastError(ERROR_SUCCESS);
  return 1;
}

void ZqSetServices(std::vector<TZqServiceEntry> services) {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  table.services = std::move(services);
}

void ZqSetService(const TZqServiceEntry& service) {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  auto it = std::find_if(table.services.begin(), table.services.end(),
                         [&](const TZqServiceEntry& s) { return s.name == service.name; });
  // A changed service keeps its place in the enumeration order; a new one goes last.
  if (it == table.services.end())
    table.services.push_back(service);
  else
    *it = service;
}

std::vector<TZqServiceEntry> ZqGetServices() {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  return table.services;
}

int ZqOpenServiceHandles() {
  TServiceTable& table = Table();
  std::lock_guard guard(table.lock);
  return static_cast<int>(table.handles.size());
}
