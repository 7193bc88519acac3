// The send, receive and pedal logs: their header lines, the line each
// datagram or reading adds, and their file names. Lines are collected in
// memory by the caller (under its own lock) and written when a log stops.
#pragma once

#include <chrono>
#include <string>

#include "Utils/keltdsUtils.h"
#include "keltdsLogProcess.h"

enum class TkeltdsLogKind { UdpSend, UdpRecv, GasRead };

using TkeltdsLogClock = std::chrono::system_clock;

// "\"Time\",\"msgID\",...," and so on: every name quoted, each followed by a comma.
std::string keltdsLogHeader(TkeltdsLogKind aKind);
// Local time as "yyyy/mm/dd hh:nn:ss.zzz", and as the file stamp "yyyymmddhhnnss".
std::string keltdsLogTime(TkeltdsLogClock::time_point aTime);
std::string keltdsLogStamp(TkeltdsLogClock::time_point aTime);
// <data root>/Log/Brakerig/<stamp of the log's start>_UdpSend.csv (_UdpRecv, _GasRead).
std::string keltdsLogFileName(const std::string& aDataRootFolder, TkeltdsLogKind aKind,
                              TkeltdsLogClock::time_point aStart);

// The lines: time, the fields, floats with three decimals and '.', counts
// as signed 32-bit numbers, a comma after every value.
std::string keltdsUDPSendLogLine(const TUDPSendDataType& aData, TkeltdsLogClock::time_point aTime);
std::string keltdsUDPGetLogLine(const TUDPGetDataType& aData, TkeltdsLogClock::time_point aTime);
std::string keltdsAnalogUnitLogLine(double aVoltInput, double aAverageVoltInput,
                                    TkeltdsLogClock::time_point aTime);

class keltdsLogManagerClass : public TObject {
 public:
  keltdsLogManagerClass();
  ~keltdsLogManagerClass() override;

  // Appends the line of the record just sent, of the datagram just
  // accepted, or of the pedal reading, stamped with the current time.
  void DoUDPSendLog(const TUDPSendDataType& aData, TStrings& aLog);
  void DoUDPGetLog(const TUDPGetDataType& aData, TStrings& aLog);
  void DoAnalogUnitLog(double aVoltInput, double aAverageVoltInput, TStrings& aLog);
  // Writes the log (keltdsLogProcessClass::StopLog); answers the file written.
  std::string StopLog(const std::string& aFileName, const std::string& aHeader, TStrings& aLog);

 private:
  Owned<keltdsLogProcessClass> p_LogProcess;
};
