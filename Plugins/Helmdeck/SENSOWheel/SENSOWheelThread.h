// The SENSO-Wheel force-feedback wheel over CAN (PCAN-Basic, loaded at run
// time): bring-up through the control module, a setup and a torque message
// each worker cycle, position referencing.
//
// Every CAN exchange, and each sequence of them (Start, Stop, the end-stop
// check, one worker cycle), runs under one lock, so the main thread and the
// worker never interleave on the channel or the message buffers. Values
// the main thread sets are atomics that the next cycle sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "SENSOWheelControllerCommon.h"
#include "ZqPluginControls/ZqThread.h"

class TSENSOWheelThread : public TZqThread {
 public:
  static constexpr const char* DLL_NAME = "PCANBasic";
  // How long one exchange waits for the wheel's reply.
  static constexpr int REPLY_WAIT_MS = 50;
  // The wheel's angle for one encoder count.
  static constexpr double DEGREES_PER_COUNT = 0.009;

  TSENSOWheelThread(const std::string& threadName, TZqThreadStartOptions startOptions = {});
  // Loads the library (an error dialog when it is missing).
  void AfterConstruction() override;
  // Stops the worker, closes the channel and frees the library.
  void BeforeDestruction() override;

  bool Initialize();
  void Uninitialize();
  bool Start();
  void Stop();
  void Pause();
  void EndPause();
  void Calibrate();

  bool GetActiveSENSOWheel() const { return isActiveSENSOWheel; }
  bool IsLibraryLoaded() const { return DLLHandle != nullptr; }
  bool IsPositionReferencing() const { return isPositionReferencing; }
  bool IsPaused() const { return isPause; }
  bool GetEndStopsActive();
  double GetSteeringPosition() const;
  uint16_t GetStatus() const { return SENSOWheelStatus; }
  int32_t GetPosition() const { return R_position; }
  int16_t GetSteeringVelocity() const { return R_steeringVelocity; }
  int16_t GetActualTorque() const { return R_actualTorque; }
  uint16_t GetEncoderResolution() const { return R_encoderResolution; }
  uint8_t GetControlModule() const { return W_controlModule; }
  TPCANHandle GetChannel() const { return PCANHandle; }

  uint16_t GetEndStopPositions() const { return W_endStopPositions; }
  int16_t GetPositionOffset() const { return W_positionOffset; }
  uint8_t GetContinuousTorqueLimit() const { return W_continuousTorqueLimit; }
  uint8_t GetPeakTorqueLimit() const { return W_peakTorqueLimit; }
  int32_t GetSteeringTorque() const { return W_desiredTorque; }
  uint16_t GetFriction() const { return W_friction; }
  uint16_t GetDamping() const { return W_damping; }
  uint16_t GetSpringStiffness() const { return W_springStiffness; }
  float GetResponsiveness() const { return U_responsiveness; }
  float GetHysteresis() const { return U_hysteresis; }
  float GetGainTorque() const { return U_gain_torque; }
  double GetCopyPosition() const { return copy_position; }

  void SetControlModule(uint8_t value) { W_controlModule = value; }
  void SetEndStopPositions(uint16_t value);
  void SetPositionOffset(int16_t value);
  void SetContinuousTorqueLimit(uint8_t value) { W_continuousTorqueLimit = value; }
  void SetPeakTorqueLimit(uint8_t value);
  void SetDesiredTorque(int32_t value);
  void SetFriction(uint16_t value);
  void SetDamping(uint16_t value);
  void SetSpringStiffness(uint16_t value);
  void SetResponsiveness(float value);
  void SetHysteresis(float value);
  void SetGainTorque(float value);
  void SetCopyPosition(double value);

  std::atomic<bool> ConstantDamping{false};  // U_constant_damping

 protected:
  void Run() override;

 private:
  void* DLLHandle = nullptr;
  TCAN_Initialize* p_PCAN_Init = nullptr;
  TCAN_Write* p_PCAN_Write = nullptr;
  TCAN_Read* p_PCAN_Read = nullptr;
  TCAN_Uninitialize* p_PCAN_Uninit = nullptr;
  TPCANHandle PCANHandle = 0;
  uint16_t PCANBaudrate = PCAN_BAUD_1M;
  TPCANMsg readPCANMsg, writePCANMsg;
  std::atomic<bool> isActiveSENSOWheel{false};
  std::atomic<bool> isPositionReferencing{false};
  std::atomic<bool> isPause{false};
  std::atomic<int64_t> posRefStartTime{0};
  double frequencyInv;
  std::atomic<uint16_t> SENSOWheelStatus{0};
  std::atomic<bool> isEndStopsActive{false};
  std::atomic<int32_t> R_position{0};
  std::atomic<int16_t> R_steeringVelocity{0}, R_actualTorque{0};
  std::atomic<uint16_t> R_encoderResolution{40000};
  std::atomic<uint8_t> W_controlModule{SENSO_CM_IDLE};
  std::atomic<uint16_t> W_endStopPositions{1440};
  std::atomic<int16_t> W_positionOffset{0};
  std::atomic<uint8_t> W_continuousTorqueLimit{0}, W_peakTorqueLimit{0};
  std::atomic<int32_t> W_desiredTorque{0};
  std::atomic<uint16_t> W_friction{0}, W_damping{0}, W_springStiffness{0};
  std::atomic<float> U_responsiveness{1.0f};
  std::atomic<float> U_hysteresis{0}, U_gain_torque{0};
  std::atomic<double> copy_position{0};
  std::recursive_mutex p_canLock;

  bool Shows(uint16_t bits) const { return (SENSOWheelStatus & bits) == bits; }
  // The control module that steps the wheel on towards enabled.
  uint8_t EnableStep() const;
  TPCANStatus Exchange(uint32_t id);
  // The bring-up and parking sequences; the caller holds the lock.
  TPCANStatus BringUp();
  void Park();
  void ShowError(const std::string& text);
  void FreeLibrary();
};

// The plug-in's wheel, made at start when the SENSO-Wheel is enabled.
extern TSENSOWheelThread* SENSOWheelInterface;
// The wheel steers a game-controller rig.
extern bool SENSOWheel_GameController;
