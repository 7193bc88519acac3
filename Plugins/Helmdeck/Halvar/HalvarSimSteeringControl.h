// The Halvar rig's force-feedback steering unit: brought into operation,
// centred, given its torque, polled for its position count, which becomes a
// steering value (-1 to 1, positive to the right) reported through
// OnSteeringMove, and calibrated with the user's help.
#pragma once

#include <functional>
#include <string>

#include "HalvarRS232CControl.h"

using THalvarDSSteeringMoveEvent = std::function<void(double Angle)>;

// The steering value of a position count: with one turn either side
// calibrated (left above right) one turn is 0.8, clamped to -1 .. 1;
// without, the unit's fixed scale (2430 - count) / 2500.
float HalvarSteeringOfCount(int count, int centerValue, int r360Value, int l360Value);

class HalvarSimSteeringControlClass : public HalvarRS232CControlClass {
 public:
  std::string MyRole() const override { return "Halvar Steering"; }
  void AfterConstruction() override;
  void LoadDefaultMapping() override;
  void SaveDefaultMapping() override;
  bool ResetAndInit() override;
  void SendCommand(const std::string& command) override;
  void Assign(const RS232CControlClass& control) override;

  // One poll: "DG", then the reply that has already arrived.
  void ReadSteeringPosition();
  // "G" to the centre count, then the torque.
  void Command_Centering();
  // The guided calibration of centre and one turn either side.
  void Calibration();
  void DoSteeringMove();

  float steeringPosition() const { return FSteering; }
  int GetCH2Value() const { return FCH2_Value; }
  double GetResponsiveness() const { return FResponsiveness; }
  void SetResponsiveness(double value);
  int GetCenterValue() const { return FCenterValue; }
  void SetCenterValue(int value);
  int GetR360Value() const { return FR360Value; }
  void SetR360Value(int value);
  int GetL360Value() const { return FL360Value; }
  void SetL360Value(int value);
  int GetFeedbackMagnification() const { return FFeedbackMagnification; }
  void SetFeedbackMagnification(int value);

  THalvarDSSteeringMoveEvent OnSteeringMove;

 private:
  int FCH2_Value = 0;
  float FSteering = 0;
  float FPreviousSteering = 0;
  double FResponsiveness = 0;
  int FCenterValue = 0, FR360Value = 0, FL360Value = 0;
  int FFeedbackMagnification = 0;

  // One calibration read; false when the reply holds no count.
  bool CalibrationRead(int& count);
};
