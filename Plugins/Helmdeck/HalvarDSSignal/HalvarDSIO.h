// The Halvar cockpit's two CONTEC boards as the rig controller sees them:
// the analog board (pedal volts in, speedometer and tachometer volts out,
// ignition and seat-belt solenoid bits), the digital board (buttons and
// belt switch in, lamps and meter power out), and the manager that holds
// one of each. Pins come from the signal maps, calibrations and device
// names from section "Helmdeck", subsections "HalvarDS\Analog" and
// "HalvarDS\Digital".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ContecAnalog.h"
#include "ContecDigital.h"
#include "HalvarDSSignal.h"
#include "ZqCore/ZqFilters.h"

// The driver's "data is being converted" answer: the volts read are good.
inline constexpr int32_t CONTEC_AIO_DATA_CONVERTING = 21861;
// The output channels the volts array holds.
inline constexpr int HALVAR_AO_CHANNELS = 257;

// The values double as bit numbers in HalvarDSButtonTypeSet, so their order fixes every stored or
// compared mask. The set has eight bits and these five use 0 to 4.
enum HalvarDSButtonType : uint8_t {
  _halvarDS_SetButton,
  _halvarDS_CancelButton,
  _halvarDS_LeftButton,
  _halvarDS_RightButton,
  _halvarDS_StopButton
};
// Bit n = button n.
using HalvarDSButtonTypeSet = uint8_t;
// Shifts 1 by the button's value: _halvarDS_SetButton gives 1 and _halvarDS_StopButton gives 1 <<
// 4 = 16. Combine several with |. A button with value 8 or more would be cut to 0 by the cast.
inline constexpr HalvarDSButtonTypeSet HalvarButtonBit(HalvarDSButtonType b) {
  return static_cast<HalvarDSButtonTypeSet>(1u << b);
}

// The host folder's pin-map file.
std::string HalvarDSSignalFileName();

// Owns its pin map and its board object through unique pointers, in contrast to the digital class,
// which is itself a board by inheritance. The last meter values, pin flags and channel volts are
// kept here as plain members.
class THalvarDSAnalogIOClass {
 public:
  explicit THalvarDSAnalogIOClass(const std::string& ASignalIniFileName);
  ~THalvarDSAnalogIOClass();
  // Two objects must not own the same board, so copying is deleted and Assign is the way to carry
  // state over.
  THalvarDSAnalogIOClass(const THalvarDSAnalogIOClass&) = delete;
  THalvarDSAnalogIOClass& operator=(const THalvarDSAnalogIOClass&) = delete;

  void LoadDefaultMapping();
  void SaveDefaultMapping() const;
  void Assign(const THalvarDSAnalogIOClass& source);
  void Open();
  void Close();
  void Init();
  void GetValues(double& resAccTension, double& resBrakeTension, double& accValue, double& brakeValue);
  void AllMeterOff();
  void SendMeters();
  void AdjustingSpeedMeter(float value);
  void AdjustingTachoMeter(float value);
  void SetSeatBeltRollupPin(bool bAgOn);
  void SetBeltOpenPin(bool bAgOn);
  void SetSpeedMeter(int16_t s);
  void SetTachoMeter(int16_t r);
  int16_t SpeedMeter() const { return FSpeedMeter; }
  int16_t TachoMeter() const { return FTachoMeter; }
  // A missing board object counts as closed, because the null test comes before the call.
  bool opened() const { return FContec && FContec->opened(); }
  bool SeatbeltLocked() const { return FBeltLock; }
  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& name) { FDeviceName = name; }
  // Dereferences FSignal unchecked, so a map must be in place. The reference is good only as long
  // as that map object lives.
  const CustomHalvarAnalogSignalClass& Signal() const { return *FSignal; }
  // There is no range check: channel must be 0 to 256. A negative channel turns into a huge index
  // through the size_t cast.
  float Volt(int channel) const { return AoVolt[static_cast<size_t>(channel)]; }

  int32_t Ret = 0;
  int32_t Ret2 = 0;
  std::string ErrorString;
  int16_t MaxAoChannels = 0;
  int16_t MaxAiChannels = 0;
  // A public flag that the manager's AnalogInitialized() reads directly.
  bool Initialized = false;
  float AoVoltAt1Krpm = 0, AoVoltAt5Krpm = 0, AoVoltAt10km_h = 0, AoVoltAt100km_h = 0;
  double max_AccTension = 0, max_BrakeTension = 0, min_AccTension = 0, min_BrakeTension = 0;

 private:
  std::string FDeviceName;
  // Held by the abstract type, so the standard or the user map can sit here and callers need not
  // know which. Destroying it this way relies on the base's virtual destructor.
  std::unique_ptr<CustomHalvarAnalogSignalClass> FSignal;
  std::unique_ptr<ContecAnalogClass> FContec;
  Owned<TAverageFilterClass> FThrottle, FBrake;
  // The braces zero all channels, so Volt() gives 0 for a channel that was never written.
  std::array<float, HALVAR_AO_CHANNELS> AoVolt{};
  bool FIgnition = false, FBeltLock = false, FPilotLump = false, FBeltRelease = false;
  int16_t FTachoMeter = 0, FSpeedMeter = 0;
};

// Being a board itself, it takes opened() from its base, which is what the manager's Opened()
// asks. The output flags and the byte vectors are separate state.
class THalvarDSDigitalIOClass : public TContecDigitalClass {
 public:
  explicit THalvarDSDigitalIOClass(const std::string& ASignalIniFileName);
  // Switches every output off when the device is open.
  ~THalvarDSDigitalIOClass() override;

  // The parameter has the base type because this overrides the base's Assign, so a caller may pass
  // a board that is not of this class.
  void Assign(const TContecDigitalClass& source) override;
  void Open() override;
  void LoadDefaultMapping();
  void SaveDefaultMapping() const;
  void Initialize();
  void AllSwitchOff();
  void DigitalIOInpByteAll();
  void DigitalIOOutByteAll();
  HalvarDSButtonTypeSet GetInterfaceButtonStatus() const;
  bool GetInterfaceWearSeatbelt() const;
  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& name) { FDeviceName = name; }
  const CustomHalvarDigitalSignalClass& Signal() const { return *FSignal; }
  const std::vector<uint8_t>& DigitalInputs() const { return FDigitalInputs; }
  const std::vector<uint8_t>& DigitalOutputs() const { return FDigitalOutputs; }

  // These are plain flags: setting one changes memory and does not by itself reach the board.
  bool FOut_PanelACCPower = false;
  bool Out_SeatBeltLamp = false, Out_SetLamp = false, Out_CancelLamp = false, Out_LeftLamp = false,
       Out_RightLamp = false;

 private:
  std::string FDeviceName;
  std::unique_ptr<CustomHalvarDigitalSignalClass> FSignal;
  // Both start empty, so check the size before indexing what DigitalInputs() or DigitalOutputs()
  // returns.
  std::vector<uint8_t> FDigitalInputs, FDigitalOutputs;

  using TPinAccessor = bool (CustomHalvarDigitalSignalClass::*)(int8_t&, int8_t&) const;
  // The pin when it is wired and within the ports.
  bool WiredPin(TPinAccessor accessor, int8_t& port, int8_t& bit) const;
  // The accessor points to a virtual member of the abstract map, so one helper serves every input
  // signal and the call lands in the standard or the user map, whichever object it is made on.
  bool InputSet(TPinAccessor accessor) const;
};

// Owns both boards and mostly forwards to them. The inline methods dereference the two pointers
// without a test, so both objects must exist for the manager's whole life.
class HalvarDS_IOManagerClass {
 public:
  HalvarDS_IOManagerClass();
  ~HalvarDS_IOManagerClass();
  HalvarDS_IOManagerClass(const HalvarDS_IOManagerClass&) = delete;
  HalvarDS_IOManagerClass& operator=(const HalvarDS_IOManagerClass&) = delete;

  void Assign(const HalvarDS_IOManagerClass& source);
  void LoadDefaultMapping();
  void SaveDefaultMapping() const;
  void DS_IO_Open();
  void DS_IO_Close();
  void DS_Initialize();
  void DS_Off();
  // The four belt wrappers hold no state or timer themselves; the caller decides when to pair On
  // with Off.
  void SeatbeltRollUpOn() { FHalvarAnalog->SetSeatBeltRollupPin(true); }
  void SeatbeltRollUpOff() { FHalvarAnalog->SetSeatBeltRollupPin(false); }
  void SeatbeltOpenPinOn() { FHalvarAnalog->SetBeltOpenPin(true); }
  void SeatbeltOpenPinOff() { FHalvarAnalog->SetBeltOpenPin(false); }
  void AllMeterOff() { FHalvarAnalog->AllMeterOff(); }
  void SendMeters() { FHalvarAnalog->SendMeters(); }
  bool AnalogInitialized() const { return FHalvarAnalog->Initialized; }
  void GetAnalogValues(double& resAccTension, double& resBrakeTension, double& accValue, double& brakeValue) {
    FHalvarAnalog->GetValues(resAccTension, resBrakeTension, accValue, brakeValue);
  }
  void AdjustingSpeedMeter(float value) { FHalvarAnalog->AdjustingSpeedMeter(value); }
  void AdjustingTachoMeter(float value) { FHalvarAnalog->AdjustingTachoMeter(value); }
  void DigitalIOInpByteAll() { FHalvarDigital->DigitalIOInpByteAll(); }
  void DigitalIOOutByteAll() { FHalvarDigital->DigitalIOOutByteAll(); }
  HalvarDSButtonTypeSet GetDigitalButtonStatus() const { return FHalvarDigital->GetInterfaceButtonStatus(); }
  bool GetDigitalWearSeatbelt() const { return FHalvarDigital->GetInterfaceWearSeatbelt(); }
  // True only when both boards are open. A false answer does not tell which one is closed; ask
  // Analog().opened() or Digital().opened() for that.
  bool Opened() const { return FHalvarDigital->opened() && FHalvarAnalog->opened(); }
  const std::string& AnalogDeviceName() const { return FHalvarAnalog->DeviceName(); }
  void SetAnalogDeviceName(const std::string& name) { FHalvarAnalog->SetDeviceName(name); }
  const std::string& DigitalDeviceName() const { return FHalvarDigital->DeviceName(); }
  void SetDigitalDeviceName(const std::string& name) { FHalvarDigital->SetDeviceName(name); }
  // Answers from the manager's own copy, not from the analog board's SpeedMeter(), which is a
  // separate field.
  int16_t DSP_SpeedMeter() const { return FSpeedMeter; }
  void SetDSP_SpeedMeter(int16_t value);
  int16_t DSP_TachoMeter() const { return FTachoMeter; }
  void SetDSP_TachoMeter(int16_t value);
  bool SeatBeltLocked() const { return FHalvarAnalog->SeatbeltLocked(); }

  // Gives direct access past the manager, so changes made through it bypass the manager's own
  // meter copies. The reference must not outlive the manager.
  THalvarDSAnalogIOClass& Analog() { return *FHalvarAnalog; }
  const THalvarDSAnalogIOClass& Analog() const { return *FHalvarAnalog; }
  THalvarDSDigitalIOClass& Digital() { return *FHalvarDigital; }
  const THalvarDSDigitalIOClass& Digital() const { return *FHalvarDigital; }

 private:
  std::unique_ptr<THalvarDSAnalogIOClass> FHalvarAnalog;
  std::unique_ptr<THalvarDSDigitalIOClass> FHalvarDigital;
  int16_t FSpeedMeter = 0, FTachoMeter = 0;
};
