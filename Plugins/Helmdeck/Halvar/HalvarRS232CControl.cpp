/*
 * Adds the Halvar platform's commands and reply parsing to the serial control. Commands go out as
 * text ending in CR, and GetCommand gathers incoming bytes across calls until a CR completes a
 * line. The free functions then read comma-separated fields from such a line.
 */
#include "HalvarRS232CControl.h"

#include <cstdio>

#include "HelmdeckUtils.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqStrings.h"

namespace {
// The device's send buffer; a longer command is refused rather than cut.
constexpr size_t kSendBufferSize = 1025;
}  // namespace

std::vector<std::string> HalvarReplyFields(const std::string& reply) { return ZqSplitCommaText(reply); }

bool HalvarPositionOfReply(const std::string& reply, int& count) {
  std::vector<std::string> fields = HalvarReplyFields(reply);
  int32_t value = 0;
  // On failure count keeps its old value. A reply "A,120" gives 120.
  if (fields.size() < 2 || !TryStrToInt(fields[1], value)) return false;
  count = value;
  return true;
}

bool HalvarAllAxesReady(const std::string& reply) {
  std::vector<std::string> fields = HalvarReplyFields(reply);
  // The first field is skipped, so six axes need seven fields; "A,3,3,3,2,3,3" is not ready.
  if (fields.size() < 7) return false;
  for (size_t i = 1; i <= 6; ++i)
    if (fields[i] != "3") return false;
  return true;
}

void HalvarRS232CControlClass::AfterConstruction() {
  RS232CControlClass::AfterConstruction();
  FMode = dsOff;
}

void HalvarRS232CControlClass::Assign(const RS232CControlClass& control) {
  RS232CControlClass::Assign(control);
  // A control of another type supplies only the base settings.
  if (auto* halvar = dynamic_cast<const HalvarRS232CControlClass*>(&control)) {
    FTrq = halvar->FTrq;
    FMode = halvar->FMode;
  }
}

void HalvarRS232CControlClass::SetTrq(int value) {
  if (value == FTrq) return;
  // Only stored here; Command_Trq sends it.
  FTrq = value;
  StateChanged();
}

void HalvarRS232CControlClass::Command_Error() {
  BufferClear();
  SendCommand("DE\r");
  SleepMs(16);
  std::string reply;
  GetCommand(reply);
  FErrorCode = std::string(Trim(reply));
  SleepMs(16);
}

void HalvarRS232CControlClass::Command_Reset() {
  SendCommand("*\r");
  SleepMs(8);
}

void HalvarRS232CControlClass::Command_Trq() { SendCommand("P8 " + std::to_string(FTrq) + "\r"); }

void HalvarRS232CControlClass::Command_Trq(int minimum) {
  // The argument acts as an upper limit: 30 with FTrq 80 sends 30, with FTrq 20 sends 20. FTrq
  // itself stays.
  SendCommand("P8 " + std::to_string(std::min(minimum, FTrq)) + "\r");
}

void HalvarRS232CControlClass::SendHalvarCommand(const std::string& command, bool logDropped) {
  std::string shown(Trim(command));
  if (!portOpened()) {
    if (logDropped) AddLogLine(errorLogs(), RS232CLogTime() + ",not opened," + shown);
    return;
  }
  std::string bytes = Utf8ToAnsi(command);
  // The limit counts converted bytes, at most 1024. A refused command and a failed write are both
  // logged as NG.
  bool sent = bytes.size() < kSendBufferSize && WriteToRS232C(bytes.data(), static_cast<int>(bytes.size()));
  AddLogLine(rs232cLogs(), RS232CLogTime() + (sent ? ",OK," : ",NG,") + shown);
}

void HalvarRS232CControlClass::GetCommand(std::string& reply) {
  reply.clear();
  while (rxdatalen_RS232C() > 0) {
    uint8_t ch = 0;
    if (!rsreadchar_RS232C(ch)) break;
    if (ch == 13) {
      // Converted only as a whole line, since a multi-byte character may arrive in pieces.
      reply = AnsiToUtf8(p_partialReply);
      p_partialReply.clear();
      BufferClear();
      return;
    }
    p_partialReply.push_back(static_cast<char>(ch));
    if (p_partialReply.size() >= kSendBufferSize) {
      // No reply is this long: the line is noise.
      AddLogLine(errorLogs(), RS232CLogTime() + ",reply without CR dropped," + std::to_string(p_partialReply.size()));
      p_partialReply.clear();
    }
  }
  // No CR yet: what came waits for the rest of its line.
}
