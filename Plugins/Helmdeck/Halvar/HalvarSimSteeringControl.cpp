/*
 * Asks the wheel unit for its position count, turns it into a steering value and reports changes
 * through OnSteeringMove. There is no thread here: the caller runs ResetAndInit once and then
 * calls ReadSteeringPosition repeatedly. The centre, right and left counts link the parts, since
 * the conversion, the centring moves and the settings use them and Calibration replaces them.
 */
#include "HalvarSimSteeringControl.h"

#include <algorithm>
#include <cmath>

#include "HelmdeckResIDs.h"
#include "HelmdeckUtils.h"
#include "HelmdeckMessages.h"
#include "ZqPluginControls/Environment.h"

namespace {
constexpr const char* SECTION = "Helmdeck";
constexpr const char* SUBSECTION = "HalvarDS\\COM_STEER";
// Polls of "DM" before going on without the unit ready (20 s at 200 ms).
constexpr int kReadyPolls = 100;
}  // namespace

// Counts above the centre give negative values. With centre 2430, right -70 and left 4930, d is
// 5000: count 4930 gives -0.8, count -70 gives 0.8, and the ends -1 and 1 are reached 3125 counts
// from the centre.
float HalvarSteeringOfCount(int count, int centerValue, int r360Value, int l360Value) {
  int d = l360Value - r360Value;
  // Equal or swapped end counts would divide by zero or reverse the steering, so a fixed scale
  // around 2430 takes over: count 1180 gives 0.5.
  if (d <= 0) return static_cast<float>((2430.0 - count) / 2500.0);
  double value = -(2.0 / d) * (count - centerValue) * 0.8;
  return std::clamp(static_cast<float>(value), -1.0f, 1.0f);
}

void HalvarSimSteeringControlClass::AfterConstruction() {
  HalvarRS232CControlClass::AfterConstruction();
  FCH2_Value = 0;
  FSteering = 0;
  // Equal to the starting value, so a first reading exactly at the centre raises no event.
  FPreviousSteering = 0;
}

void HalvarSimSteeringControlClass::LoadDefaultMapping() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  SetPortName(store.ReadStringFrom(SECTION, SUBSECTION, "PortName", "COM6"));
  SetTrq(store.ReadIntegerFrom(SECTION, SUBSECTION, "Trq", 30));
  // Stored in percent: 100 becomes 1.0, and SaveDefaultMapping multiplies by 100 again.
  SetResponsiveness(store.ReadIntegerFrom(SECTION, SUBSECTION, "steeringResponsiveness", 100) / 100.0);
  // The default ends lie 2500 counts on either side of the default centre 2430.
  SetL360Value(store.ReadIntegerFrom(SECTION, SUBSECTION, "Position_L360", 4930));
  SetR360Value(store.ReadIntegerFrom(SECTION, SUBSECTION, "Position_R360", -70));
  SetCenterValue(store.ReadIntegerFrom(SECTION, SUBSECTION, "steeringCenter", 2430));
  SetFeedbackMagnification(store.ReadIntegerFrom(SECTION, SUBSECTION, "FeedbackMagnification", 4));
}

void HalvarSimSteeringControlClass::SaveDefaultMapping() {
  if (!globalEnvironment) return;
  GlobalEnvironmentClass& store = *globalEnvironment;
  store.WriteStringTo(SECTION, SUBSECTION, "PortName", FPortName);
  store.WriteIntegerTo(SECTION, SUBSECTION, "Trq", FTrq);
  store.WriteIntegerTo(SECTION, SUBSECTION, "steeringResponsiveness",
                       static_cast<int32_t>(std::lround(FResponsiveness * 100)));
  store.WriteIntegerTo(SECTION, SUBSECTION, "Position_L360", FL360Value);
  store.WriteIntegerTo(SECTION, SUBSECTION, "Position_R360", FR360Value);
  store.WriteIntegerTo(SECTION, SUBSECTION, "steeringCenter", FCenterValue);
  store.WriteIntegerTo(SECTION, SUBSECTION, "FeedbackMagnification", FFeedbackMagnification);
}

// Writes the fields directly instead of through the setters, so the part copied here does not call
// StateChanged. A source of another class supplies just what the base classes take.
void HalvarSimSteeringControlClass::Assign(const RS232CControlClass& control) {
  HalvarRS232CControlClass::Assign(control);
  if (auto* steering = dynamic_cast<const HalvarSimSteeringControlClass*>(&control)) {
    FResponsiveness = steering->FResponsiveness;
    FCenterValue = steering->FCenterValue;
    FR360Value = steering->FR360Value;
    FL360Value = steering->FL360Value;
    FFeedbackMagnification = steering->FFeedbackMagnification;
    FCH2_Value = steering->FCH2_Value;
    FSteering = steering->FSteering;
    FPreviousSteering = steering->FPreviousSteering;
  }
}

void HalvarSimSteeringControlClass::SetResponsiveness(double value) {
  if (value == FResponsiveness) return;
  FResponsiveness = value;
  StateChanged();
}
void HalvarSimSteeringControlClass::SetCenterValue(int value) {
  if (value == FCenterValue) return;
  FCenterValue = value;
  StateChanged();
}
void HalvarSimSteeringControlClass::SetR360Value(int value) {
  if (value == FR360Value) return;
  FR360Value = value;
  StateChanged();
}
void HalvarSimSteeringControlClass::SetL360Value(int value) {
  if (value == FL360Value) return;
  FL360Value = value;
  StateChanged();
}
void HalvarSimSteeringControlClass::SetFeedbackMagnification(int value) {
  if (value == FFeedbackMagnification) return;
  FFeedbackMagnification = value;
  StateChanged();
}

// Commands dropped on a closed port are logged here, unlike those of the motion platform.
void HalvarSimSteeringControlClass::SendCommand(const std::string& command) { SendHalvarCommand(command, true); }

// Blocks for the whole start: up to about 21 s of polling, then 2.5 s for the move to the centre.
// Returns false, still in standby, when the first error query gets no answer.
bool HalvarSimSteeringControlClass::ResetAndInit() {
  SetMode(dsStandby);
  Command_Error();
  AddLogLine(errorLogs(), RS232CLogTime() + " " + MyRole() + " リセット前:" + FErrorCode);
  if (FErrorCode.empty()) return false;
  Command_Reset();
  SendCommand("M 0 1\r");
  SleepMs(8);
  for (int poll = 0; poll < kReadyPolls; ++poll) {
    BufferClear();
    SendCommand("DM\r");
    SleepMs(8);
    std::string reply;
    GetCommand(reply);
    std::vector<std::string> fields = HalvarReplyFields(reply);
    // A "DM" reply has room for six axes, so one with fewer than seven fields is incomplete and
    // does not count. Just field 1 is tested, as this unit was addressed as axis 0 alone.
    if (fields.size() >= 7 && fields[1] == "3") break;
    SleepMs(200);
  }
  SleepMs(8);
  SendCommand("G " + std::to_string(FCenterValue) + "\r");
  SleepMs(8);
  // The centring move runs for 2.5 s with a fixed torque of 60; Command_Trq then puts the
  // configured torque in force.
  SendCommand("P8 60\r");
  SleepMs(2500);
  Command_Trq();
  SleepMs(8);
  Command_Error();
  AddLogLine(errorLogs(), RS232CLogTime() + " " + MyRole() + " リセット後:" + FErrorCode);
  SetMode(dsDriving);
  return true;
}

// Reads right after asking, and GetCommand does not wait, so the reply may answer an earlier "DG"
// and the position can lag by a call. That keeps the call short enough for repeated polling.
void HalvarSimSteeringControlClass::ReadSteeringPosition() {
  if (!portOpened()) return;
  SendCommand("DG\r");
  std::string reply;
  GetCommand(reply);
  // Nothing has arrived yet, which is normal here and therefore not logged, unlike the garbled
  // count below.
  if (HalvarReplyFields(reply).size() < 2) return;
  int count = 0;
  if (!HalvarPositionOfReply(reply, count)) {
    // A garbled count is no reading: the wheel stays where it was.
    AddLogLine(errorLogs(), RS232CLogTime() + ",bad DG reply," + reply);
    return;
  }
  FCH2_Value = count;
  FSteering = HalvarSteeringOfCount(FCH2_Value, FCenterValue, FR360Value, FL360Value);
  // The comparison is on the clamped value, so turning further beyond an end raises no more
  // events.
  if (FSteering != FPreviousSteering) {
    FPreviousSteering = FSteering;
    DoSteeringMove();
  }
}

void HalvarSimSteeringControlClass::Command_Centering() {
  SendCommand("G " + std::to_string(FCenterValue) + "\r");
  Command_Trq();
}

void HalvarSimSteeringControlClass::DoSteeringMove() {
  if (OnSteeringMove) OnSteeringMove(FSteering);
}

// Unlike ReadSteeringPosition this waits 50 ms for the answer, because a calibration needs the
// wheel's present position. False covers both no reply and a garbled one; just the latter is
// logged.
bool HalvarSimSteeringControlClass::CalibrationRead(int& count) {
  SendCommand("DG\r");
  SleepMs(50);
  std::string reply;
  GetCommand(reply);
  SleepMs(50);
  if (HalvarPositionOfReply(reply, count)) return true;
  if (HalvarReplyFields(reply).size() >= 2) AddLogLine(errorLogs(), RS232CLogTime() + ",bad DG reply," + reply);
  return false;
}

// Centres the wheel, sets the torque to 10 and asks the user for three positions in turn. Blocks
// while each message is open.
void HalvarSimSteeringControlClass::Calibration() {
  if (!portOpened()) return;
  Command_Centering();
  SendCommand("P2 30\r");
  SleepMs(10);
  SendCommand("P8 10\r");
  SleepMs(10);
  // Both arrays share one order: centre, right, left. The last text asks for two turns left
  // because the wheel then stands one turn right, so it ends one turn left of the centre.
  int counts[3] = {FCenterValue, FR360Value, FL360Value};
  const int texts[3] = {TEXT_HALVAR_TURN_TO_CENTRE, TEXT_HALVAR_TURN_ONE_RIGHT, TEXT_HALVAR_TURN_TWO_LEFT};
  bool applied = false;
  bool going = true;
  for (int step = 0; step < 3 && going; ++step) {
    going = HelmdeckMessage(THelmdeckMessage::OkCancel, HelmdeckText(texts[step]));
    if (!going) break;
    CalibrationRead(counts[step]);
    // The second reading replaces the first, so an answer left over from before the wheel was
    // turned does not decide the result.
    CalibrationRead(counts[step]);
  }
  // The counts stay local until all three steps are done and the user agrees, so cancelling at any
  // point leaves the old calibration whole.
  if (going && HelmdeckMessage(THelmdeckMessage::YesNo, HelmdeckText(TEXT_HALVAR_APPLY_SETTINGS))) {
    SetCenterValue(counts[0]);
    SetR360Value(counts[1]);
    SetL360Value(counts[2]);
    applied = true;
  }
  HelmdeckMessage(THelmdeckMessage::Information,
                  HelmdeckText(applied ? TEXT_HALVAR_SETTINGS_APPLIED : TEXT_HALVAR_SETTINGS_CANCELLED));
  SleepMs(10);
}
