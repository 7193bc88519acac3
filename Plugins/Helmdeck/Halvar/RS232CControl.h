// The base of a serial device controller: the port name, the command,
// error and parameter logs, the changed flag, and the class-wide
// dictionary through which controllers of the same port name share one
// open Trs232c.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Vcl/Strings.h"
#include "rs232c.h"

// The operating modes of a Halvar device.
enum TDS_Mode : uint8_t { dsOff, dsStandby, dsDriving, dsDemo, dsCloseWithoutReset };

// A log keeps its newest lines up to this many; older ones are dropped.
inline constexpr int RS232C_LOG_MAX_LINES = 5000;

// Local time as "hh:nn:ss.zzz", as log lines begin.
std::string RS232CLogTime();

class RS232CControlClass : public TObject {
 public:
  RS232CControlClass();
  ~RS232CControlClass() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual std::string MyRole() const = 0;
  // Brings the device into operation once the port opened.
  virtual bool ResetAndInit() { return false; }
  virtual void StateChanged() { FChanged = true; }
  virtual void LoadDefaultMapping() = 0;
  virtual void SaveDefaultMapping() = 0;
  // Resets the device before the port closes.
  virtual void Reset() = 0;
  // Called first by Close.
  virtual void BeforeClosing() {}
  virtual void GetCommand(std::string& reply) = 0;
  virtual void SendCommand(const std::string& command) = 0;
  virtual void Assign(const RS232CControlClass& control);

  const std::string& GetPortName() const { return FPortName; }
  void SetPortName(const std::string& name);
  const std::string& GetErrorCode() const { return FErrorCode; }
  void SetErrorCode(const std::string& code) { FErrorCode = code; }
  bool GetChanged() const { return FChanged; }
  const std::string& GetCurrentRS232CPortName() const { return CurrentRS232CPortName; }
  // A port is registered under the current name and open.
  bool portOpened() const;

  // The logs. The pump thread of a platform adds lines while it runs:
  // pause it (or stop it) before working on the lists themselves.
  TStringList& rs232cLogs() { return *FRS232CLogs; }
  TStringList& errorLogs() { return *FErrorLogs; }
  TStringList& paramLogs() { return *FParamLogs; }
  // Copies taken under the logs' lock.
  std::vector<std::string> GetRS232CLogLines() const;
  std::vector<std::string> GetErrorLogLines() const;

  void SaveToRegistry();
  // Opens the port (shared by name) and brings the device into operation;
  // what goes wrong is shown through the dialog responder.
  void Open();
  // Resets the device, closes the port and unregisters it for every
  // controller that shared it.
  void Close();
  void CreateAndInitialiseRS232C();

  bool WriteToRS232C(const void* bytes, int size);
  bool rsreadchar_RS232C(uint8_t& ch);
  int rxdatalen_RS232C();
  // Drops what waits on the port, and a reply begun but not ended.
  void BufferClear();

  // The dictionary of open ports, by name (compared exactly).
  static void AddRS232C(const std::string& name, std::shared_ptr<Trs232c> port);
  static bool GetRS232C(const std::string& name, std::shared_ptr<Trs232c>& port);
  static void FreeRS232C(const std::string& name);
  // Closes every open port and frees them all.
  static void FinalizeRS232CObjectList();

 protected:
  std::string FPortName;
  std::string FErrorCode;
  bool FChanged = false;
  std::string CurrentRS232CPortName;
  // Bytes of a reply whose CR has not come yet.
  std::string p_partialReply;

  void AddLogLine(TStringList& log, const std::string& line);

 private:
  std::unique_ptr<TStringList> FRS232CLogs, FErrorLogs, FParamLogs;
  mutable std::mutex p_logLock;

  std::shared_ptr<Trs232c> CurrentPort() const;
};
