/*
 * Serial ports are kept in one process-wide dictionary keyed by name, and a controller stores only
 * the name it is attached to, looking the port up again for each read, write or state test. Open
 * registers a port when the name has none, opens it and hands over to the derived ResetAndInit;
 * Close runs the derived hooks while the port is still registered, then removes it for every
 * sharer. FPortName is the configured name, CurrentRS232CPortName the attached one.
 * AfterConstruction creates the logs, so it has to run before anything is logged.
 */
#include "RS232CControl.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "HelmdeckMessages.h"
#include "WinMM/MMSystem.h"

namespace {

// The pump thread of a platform looks ports up while the main thread opens
// and closes others: every use of the dictionary holds its lock. Ports are
// shared, so a write in progress keeps its port alive while it is freed.
struct TPortDictionary {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<Trs232c>> ports;
};
// The function-local static is built on first use, so the dictionary exists whichever caller comes
// first.
TPortDictionary& Ports() {
  static TPortDictionary dictionary;
  return dictionary;
}

}  // namespace

std::string RS232CLogTime() {
  auto now = std::chrono::system_clock::now();
  time_t seconds = std::chrono::system_clock::to_time_t(now);
  tm local{};
  localtime_r(&seconds, &local);
  // The remainder is the fraction of the current second: a count ending in 045 prints as ".045".
  // The 12 characters and the terminator fit the buffer.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

RS232CControlClass::RS232CControlClass() = default;
RS232CControlClass::~RS232CControlClass() = default;

void RS232CControlClass::AfterConstruction() {
  TObject::AfterConstruction();
  FChanged = false;
  // Runs before the logs exist, so an override must not add log lines.
  LoadDefaultMapping();
  FRS232CLogs = std::make_unique<TStringList>();
  FErrorLogs = std::make_unique<TStringList>();
  FParamLogs = std::make_unique<TStringList>();
  std::shared_ptr<Trs232c> port;
  // Attaches at once to a port already registered under this name; otherwise the name stays empty
  // until a port is created or shared.
  CurrentRS232CPortName = GetRS232C(FPortName, port) ? FPortName : std::string();
}

void RS232CControlClass::BeforeDestruction() {
  {
    // Taking the lock lets a copy in progress finish; the line getters then find null lists and
    // return empty vectors.
    std::lock_guard lock(p_logLock);
    FRS232CLogs.reset();
    FErrorLogs.reset();
    FParamLogs.reset();
  }
  CurrentRS232CPortName.clear();
  TObject::BeforeDestruction();
}

void RS232CControlClass::Assign(const RS232CControlClass& control) {
  FPortName = control.FPortName;
  FErrorCode = control.FErrorCode;
  CurrentRS232CPortName = control.CurrentRS232CPortName;
}

void RS232CControlClass::SetPortName(const std::string& name) {
  if (name == FPortName) return;
  FPortName = name;
  // Only marks the settings as changed; a port already attached stays attached under its old name.
  StateChanged();
}

// Returns null when unattached, and also when another controller has closed the shared port
// although this one still holds its name. The returned pointer keeps the port alive for the
// caller's use.
std::shared_ptr<Trs232c> RS232CControlClass::CurrentPort() const {
  std::shared_ptr<Trs232c> port;
  if (CurrentRS232CPortName.empty() || !GetRS232C(CurrentRS232CPortName, port)) return nullptr;
  return port;
}

bool RS232CControlClass::portOpened() const {
  std::shared_ptr<Trs232c> port = CurrentPort();
  return port && port->IsOpen();
}

void RS232CControlClass::AddLogLine(TStringList& log, const std::string& line) {
  std::lock_guard lock(p_logLock);
  log.Add(line);
  while (log.GetCount() > RS232C_LOG_MAX_LINES) log.Delete(0);
}

std::vector<std::string> RS232CControlClass::GetRS232CLogLines() const {
  std::lock_guard lock(p_logLock);
  return FRS232CLogs ? FRS232CLogs->ToVector() : std::vector<std::string>{};
}

std::vector<std::string> RS232CControlClass::GetErrorLogLines() const {
  std::lock_guard lock(p_logLock);
  return FErrorLogs ? FErrorLogs->ToVector() : std::vector<std::string>{};
}

void RS232CControlClass::SaveToRegistry() {
  if (FChanged) SaveDefaultMapping();
}

void RS232CControlClass::CreateAndInitialiseRS232C() {
  std::shared_ptr<Trs232c> existing;
  if (GetRS232C(FPortName, existing)) return;
  // Ownership passes to the shared pointer, with TObjectFree as its deleter.
  std::shared_ptr<Trs232c> port(Create<Trs232c>().release(), TObjectFree{});
  port->portname = FPortName;
  port->txtimeout = 1000;
  port->rxtimeout = 1000;
  CurrentRS232CPortName = FPortName;
  AddRS232C(FPortName, port);
}

void RS232CControlClass::Open() {
  std::shared_ptr<Trs232c> port;
  if (!GetRS232C(FPortName, port))
    CreateAndInitialiseRS232C();
  else if (CurrentRS232CPortName.empty())
    CurrentRS232CPortName = FPortName;  // another controller registered it meanwhile: share it
  port = CurrentPort();
  if (!port) return;
  port->bps = 38400;
  // A port that is already open gets only the message; ResetAndInit is not run a second time.
  if (port->IsOpen()) {
    HelmdeckMessage(THelmdeckMessage::Plain, "already portOpened");
  } else if (!port->rsopen()) {
    // The port stays registered after a failed open, so a later Open finds it and tries again.
    MessageBeep(MB_ICONINFORMATION);
    HelmdeckMessage(THelmdeckMessage::Plain, "COM PortName(" + MyRole() + ") not found! ( " + FPortName + " )");
  } else if (!ResetAndInit()) {
    MessageBeep(MB_ICONINFORMATION);
    HelmdeckMessage(THelmdeckMessage::Plain, MyRole() + "not Active or Disconnect! ( " + FPortName + " )");
  }
}

void RS232CControlClass::Close() {
  std::shared_ptr<Trs232c> port = CurrentPort();
  if (!port) return;
  // The hooks and Reset must come before rsclose and the removal, while lookups by name still
  // reach the port.
  BeforeClosing();
  Reset();
  port->rsclose();
  FreeRS232C(CurrentRS232CPortName);
  CurrentRS232CPortName.clear();
  // Otherwise the remains of an old reply would be joined to the first one after reopening.
  p_partialReply.clear();
}

bool RS232CControlClass::WriteToRS232C(const void* bytes, int size) {
  std::shared_ptr<Trs232c> port = CurrentPort();
  return port && port->rswrite(bytes, size);
}

bool RS232CControlClass::rsreadchar_RS232C(uint8_t& ch) {
  std::shared_ptr<Trs232c> port = CurrentPort();
  return port && port->rsreadchar(ch);
}

int RS232CControlClass::rxdatalen_RS232C() {
  std::shared_ptr<Trs232c> port = CurrentPort();
  return port ? port->rxdatalen() : 0;
}

void RS232CControlClass::BufferClear() {
  p_partialReply.clear();
  if (std::shared_ptr<Trs232c> port = CurrentPort()) port->BufferClear();
}

void RS232CControlClass::AddRS232C(const std::string& name, std::shared_ptr<Trs232c> port) {
  std::lock_guard lock(Ports().lock);
  Ports().ports[name] = std::move(port);
}

bool RS232CControlClass::GetRS232C(const std::string& name, std::shared_ptr<Trs232c>& port) {
  std::lock_guard lock(Ports().lock);
  auto it = Ports().ports.find(name);
  if (it == Ports().ports.end()) return false;
  port = it->second;
  return true;
}

void RS232CControlClass::FreeRS232C(const std::string& name) {
  std::shared_ptr<Trs232c> port;
  {
    std::lock_guard lock(Ports().lock);
    auto it = Ports().ports.find(name);
    if (it == Ports().ports.end()) return;
    // Moving the pointer out leaves only an empty entry to erase under the lock.
    port = std::move(it->second);
    Ports().ports.erase(it);
  }
  // Freed (and closed) outside the lock, once no write holds it.
}

void RS232CControlClass::FinalizeRS232CObjectList() {
  std::map<std::string, std::shared_ptr<Trs232c>> ports;
  {
    std::lock_guard lock(Ports().lock);
    // After the swap lookups find nothing, and the ports can be closed without holding the lock.
    ports.swap(Ports().ports);
  }
  for (auto& [name, port] : ports)
    if (port->IsOpen()) port->rsclose();
}
