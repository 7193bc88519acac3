/*
 * Builds the CSV headers, lines and file names of the three logs and passes finished lines to the
 * log process, which adds them to the caller's list. The line builders are free functions that
 * take the time as a parameter; the manager's Do methods supply the current time. A header and its
 * line builder must list the same columns in the same order, as nothing compares them at run time.
 */
#include "keltdsLogManager.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "ZqCore/ZqStrings.h"

namespace {

// Callers pass a time already cut to the whole second, so any rounding in to_time_t cannot shift
// the result.
std::tm LocalTime(TkeltdsLogClock::time_point aTime) {
  const std::time_t seconds = TkeltdsLogClock::to_time_t(aTime);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// to_time_t may round; the milliseconds are those past the whole second.
int Milliseconds(TkeltdsLogClock::time_point aTime) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(aTime.time_since_epoch());
  // Flooring keeps the result between 0 and 999 for times before the epoch too: -1 ms floors to -1
  // s and leaves 999.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  return static_cast<int>((sinceEpoch - seconds).count());
}

// Used with Milliseconds so that both parts of a time agree: 12.999 s must print as 12 and 999,
// not as a rounded 13 with 999.
TkeltdsLogClock::time_point WholeSecond(TkeltdsLogClock::time_point aTime) {
  return std::chrono::floor<std::chrono::seconds>(aTime);
}

void AddInteger(std::string& aLine, int64_t aValue) {
  aLine += IntToStr(aValue);
  aLine += ',';
}

void AddFloat(std::string& aLine, double aValue) {
  aLine += FormatFixed(aValue, 3);
  aLine += ',';
}

// The comma after the last name matches the one after the last value of a line, and lets headers
// be joined by plain appending.
std::string QuotedNames(std::initializer_list<const char*> aNames) {
  std::string header;
  for (const char* name : aNames) {
    header += '"';
    header += name;
    header += "\",";
  }
  return header;
}

// The line's start: its time and a comma.
std::string LineStart(TkeltdsLogClock::time_point aTime) { return keltdsLogTime(aTime) + ","; }

// The time and the header fields both datagrams share.
template <class Datagram>
std::string DatagramLineStart(const Datagram& aData, TkeltdsLogClock::time_point aTime) {
  std::string line = LineStart(aTime);
  AddInteger(line, aData.msgID);
  AddInteger(line, aData.appID);
  // The cast makes large counts negative in the log: 4294967295 is written as -1.
  AddInteger(line, static_cast<int32_t>(aData.sendCount));
  AddInteger(line, static_cast<int32_t>(aData.dataLen));
  return line;
}

}  // namespace

std::string keltdsLogHeader(TkeltdsLogKind aKind) {
  switch (aKind) {
    case TkeltdsLogKind::UdpSend:
      return QuotedNames({"Time", "msgID", "appID", "sendCount", "dataLen", "velx", "engRPM"});
    case TkeltdsLogKind::UdpRecv: {
      std::string header = QuotedNames({"Time", "msgID", "appID", "sendCount", "dataLen"});
      // The same field table drives keltdsUDPGetLogLine, so a field added to it gets its name and
      // its value in the same column.
      for (const TUDPGetFloatField& f : UDP_GET_FLOAT_FIELDS) header += QuotedNames({f.name});
      return header + QuotedNames({"ShiftPos"});
    }
    case TkeltdsLogKind::GasRead:
      return QuotedNames({"Time", "VoltInput", "AverageVoltInput"});
  }
  // Reached only by a value outside the enumerators; the header is then empty, and the export
  // leaves the header line out.
  return {};
}

std::string keltdsLogTime(TkeltdsLogClock::time_point aTime) {
  const std::tm t = LocalTime(WholeSecond(aTime));
  // The usual text, such as "2024/01/02 03:04:05.678", takes 23 characters and the terminating
  // null.
  char text[40];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, Milliseconds(aTime));
  return text;
}

std::string keltdsLogStamp(TkeltdsLogClock::time_point aTime) {
  const std::tm t = LocalTime(WholeSecond(aTime));
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// The stamp is exact only to the second, so two logs of one kind started within the same second
// get the same name here; the numbering in the log process then keeps them apart.
std::string keltdsLogFileName(const std::string& aDataRootFolder, TkeltdsLogKind aKind,
                              TkeltdsLogClock::time_point aStart) {
  const char* suffix = aKind == TkeltdsLogKind::UdpSend   ? "_UdpSend.csv"
                       : aKind == TkeltdsLogKind::UdpRecv ? "_UdpRecv.csv"
                                                          : "_GasRead.csv";
  const std::filesystem::path folder = std::filesystem::path(aDataRootFolder) / "Log" / "Brakerig";
  return (folder / (keltdsLogStamp(aStart) + suffix)).string();
}

std::string keltdsUDPSendLogLine(const TUDPSendDataType& aData, TkeltdsLogClock::time_point aTime) {
  std::string line = DatagramLineStart(aData, aTime);
  AddFloat(line, aData.velx);
  AddFloat(line, aData.engRPM);
  return line;
}

std::string keltdsUDPGetLogLine(const TUDPGetDataType& aData, TkeltdsLogClock::time_point aTime) {
  std::string line = DatagramLineStart(aData, aTime);
  for (const TUDPGetFloatField& f : UDP_GET_FLOAT_FIELDS) AddFloat(line, aData.*f.field);
  // ShiftPos is an integer outside the float table, so it is added by hand, last, as in the
  // header.
  AddInteger(line, aData.ShiftPos);
  return line;
}

std::string keltdsAnalogUnitLogLine(double aVoltInput, double aAverageVoltInput,
                                    TkeltdsLogClock::time_point aTime) {
  std::string line = LineStart(aTime);
  AddFloat(line, aVoltInput);
  AddFloat(line, aAverageVoltInput);
  return line;
}

keltdsLogManagerClass::keltdsLogManagerClass() : p_LogProcess(Create<keltdsLogProcessClass>()) {}

keltdsLogManagerClass::~keltdsLogManagerClass() = default;

void keltdsLogManagerClass::DoUDPSendLog(const TUDPSendDataType& aData, TStrings& aLog) {
  // The header argument is empty because PushLog ignores it; the header is given once, to StopLog.
  p_LogProcess->PushLog(keltdsUDPSendLogLine(aData, TkeltdsLogClock::now()), aLog, {});
}

void keltdsLogManagerClass::DoUDPGetLog(const TUDPGetDataType& aData, TStrings& aLog) {
  p_LogProcess->PushLog(keltdsUDPGetLogLine(aData, TkeltdsLogClock::now()), aLog, {});
}

void keltdsLogManagerClass::DoAnalogUnitLog(double aVoltInput, double aAverageVoltInput, TStrings& aLog) {
  p_LogProcess->PushLog(keltdsAnalogUnitLogLine(aVoltInput, aAverageVoltInput, TkeltdsLogClock::now()), aLog,
                        {});
}

std::string keltdsLogManagerClass::StopLog(const std::string& aFileName, const std::string& aHeader,
                                           TStrings& aLog) {
  return p_LogProcess->StopLog(aFileName, aHeader, aLog);
}
