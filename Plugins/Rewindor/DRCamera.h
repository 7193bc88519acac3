// The camera record the plug-in object keeps for other plug-ins: the main
// form's camera distance, and a yaw and pitch that are only kept.
#pragma once

struct IZqMainForm;

class DRCameraClass {
 public:
  explicit DRCameraClass(IZqMainForm* aMainForm) : p_MainForm(aMainForm) {}
  // 0 without a main form.
  double GetSpinDistance() const;
  void SetSpinDistance(double aDistance);
  double Yaw() const { return p_Yaw; }
  void SetYaw(double aYaw) { p_Yaw = aYaw; }
  double Pitch() const { return p_Pitch; }
  void SetPitch(double aPitch) { p_Pitch = aPitch; }

 private:
  IZqMainForm* p_MainForm;
  double p_Yaw = 0;
  double p_Pitch = 0;
};
