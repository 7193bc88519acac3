// The CONTEC stand-ins ("caio", "CDIO", "ApiDIO") as the Halvar cockpit
// tests steer and read them: each reset at the start, their calls as lines.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"

// Drives three simulated I/O libraries through functions looked up by name, so a test can set
// inputs, script results and read back what the code under test wrote. Each call spells out the
// signature it expects, which has to match the function behind that name. Constructing the object
// resets the three libraries, so nothing set through an earlier object carries over. The call logs
// arrive as one block of text that a private helper splits into lines.
class TContecStandIns {
 public:
  TContecStandIns() {
    caio.Get<void()>("CaioSimReset")();
    cdio.Get<void()>("CdioSimReset")();
    apiDio.Get<void()>("ApiDioSimReset")();
  }

  // ---- the analog board
  void SetVolts(int channel, float volts, const char* unit = "AIO000") const {
    caio.Get<int(const char*, int, float)>("CaioSimSetVoltage")(unit, channel, volts);
  }
  float OutputVolts(int channel) const {
    return caio.Get<float(const char*, int)>("CaioSimOutputVoltage")("AIO000", channel);
  }
  int OutputBit(int bit) const { return caio.Get<int(const char*, int)>("CaioSimOutputBit")("AIO000", bit); }
  void FailAnalog(const char* function, int32_t code) const {
    caio.Get<void(const char*, int32_t)>("CaioSimFailCall")(function, code);
  }
  void AnswerAnalog(const char* function, int32_t code) const {
    caio.Get<void(const char*, int32_t)>("CaioSimAnswerCall")(function, code);
  }
  // Just the answer 1 counts as open; another value reads as closed.
  bool AnalogOpen() const { return caio.Get<int(const char*)>("CaioSimIsOpen")("AIO000") == 1; }
  void AddAnalogUnit(const char* name, int inputs, int outputs, int bits) const {
    caio.Get<void(const char*, const char*, int, int, int)>("CaioSimAddOutputUnit")(name, "SIM", inputs, outputs, bits);
  }
  void ReportOutputChannels(int count) const {
    caio.Get<int(const char*, int)>("CaioSimReportOutputChannels")("AIO000", count);
  }
  std::vector<std::string> AnalogCalls() const { return Lines(caio, "CaioSimCallLog"); }
  void ClearAnalogCalls() const { caio.Get<void()>("CaioSimClearCallLog")(); }

  // ---- the digital board
  void SetInput(int port, int bit, bool on) const { cdio.Get<void(int, int, int)>("CdioSimSetInputBit")(port, bit, on); }
  int OutputByte(int port) const { return cdio.Get<int(int)>("CdioSimOutputByte")(port); }
  bool DigitalOpen() const { return cdio.Get<int()>("CdioSimIsOpen")() == 1; }
  std::vector<std::string> DigitalCalls() const { return Lines(cdio, "CdioSimCallLog"); }
  void ClearDigitalCalls() const { cdio.Get<void()>("CdioSimClearCallLog")(); }
  std::vector<std::string> ApiCalls() const { return Lines(apiDio, "ApiDioSimCallLog"); }

  // Calls whose line starts with the text.
  static std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    // A search backwards from position 0 can match only at the start of a line, so this is a
    // prefix test.
    for (const std::string& line : lines)
      if (line.rfind(text, 0) == 0) found.push_back(line);
    return found;
  }

  TStandIn caio{"caio"};
  TStandIn cdio{"CDIO"};
  TStandIn apiDio{"ApiDIO"};

 private:
  static std::vector<std::string> Lines(const TStandIn& standIn, const char* function) {
    auto log = standIn.Get<int(char*, int)>(function);
    // The first call passes no buffer and serves to learn the size needed; the second fills a
    // buffer of that size.
    std::string text(static_cast<size_t>(log(nullptr, 0)), '\0');
    log(text.data(), static_cast<int>(text.size()));
    // Cuts the text at its terminating zero, so the reported size has to leave room for one.
    text.resize(text.find('\0'));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};
