// Records of moving host objects and of traffic signals. The pose record
// is shared by every moving kind (other moving objects, characters, cars).
//
// Pose payload, little-endian:
//   0   6 doubles  position x, y, z, yaw, roll, pitch
//   48  2 bytes    dontPitch, dontRoll         (version 10002 on)
//   50  uint32     CustomID                    (version 10004 on)
// Signal payload: uint32, twelve lamp bits, three per head.
#pragma once

#include "DRInstances.h"
#include "ZqCore/ZqTypes.h"

struct IZqModelInstance;

class DRCustomMovingObjectClass : public DRCustomModelInstanceClass {
 public:
  struct SaveDataType {
    double position_x = 0, position_y = 0, position_z = 0;
    double yawAngle = 0, rollAngle = 0, pitchAngle = 0;
    bool dontPitch = false, dontRoll = false;
    uint32_t CustomID = 0;
    friend bool operator==(const SaveDataType&, const SaveDataType&) = default;
  };
  static constexpr size_t PoseSize = 54;

  using DRCustomModelInstanceClass::DRCustomModelInstanceClass;
  bool GetInitialHandled() const override { return false; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) override;
  void GetInfoFromHostInstance() override;
  void SetInfoToHostInstance() override;
  void SetupCallbackFunctions(IZqInstance* aHostInstance) override;
  void ClearCallbackFunctions(IZqInstance* aHostInstance) override;
  void DeleteHostInstance() override;
  // The host moves the object: during a replay the record applies itself.
  virtual void MoveCallBack(double aStep, IZqModelInstance* aObject);

  // The recorded position and yaw at the reader, which stays where it was.
  static void PreLoadPosAndYaw(DRReader& aReader, TPoint3S& aPosition, float& aYaw);

  const SaveDataType& Pose() const { return p_Pose; }
  SaveDataType& Pose() { return p_Pose; }

 protected:
  void DoSaveToStream(DRWriter& aWriter) const override;
  // Applies the pose as the pose record does.
  void ApplyPose();
  // Moves the pose towards the next frame's for time t.
  void InterpolatePose(const SaveDataType& aNext, double t0, double t1, double t);

 private:
  SaveDataType p_Pose;
};

class DROtherMovingObjectClass : public DRCustomMovingObjectClass {
 public:
  using DRCustomMovingObjectClass::DRCustomMovingObjectClass;
  ModelType GetTypeOfModel() const override { return ModelType::_mtOtherMoving; }
};

class DRCharacterClass : public DRCustomMovingObjectClass {
 public:
  using DRCustomMovingObjectClass::DRCustomMovingObjectClass;
  ModelType GetTypeOfModel() const override { return ModelType::_mtCharacter; }
  // A visible character the host walks by itself stops doing so.
  void MoveCallBack(double aStep, IZqModelInstance* aObject) override;
};

class DRSignalClass : public DRCustomModelInstanceClass {
 public:
  using DRCustomModelInstanceClass::DRCustomModelInstanceClass;
  ModelType GetTypeOfModel() const override { return ModelType::_mtSignal; }
  bool GetInitialHandled() const override { return true; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) override;
  void GetInfoFromHostInstance() override;
  // Bits in order 0 to 11, each set bit adding or setting its lamp on its
  // head; a placeholder only moves its "?" to the signal.
  void SetInfoToHostInstance() override;

  uint32_t SignalState() const { return p_SignalState; }
  void SetSignalState(uint32_t aState) { p_SignalState = aState; }

 protected:
  void DoSaveToStream(DRWriter& aWriter) const override;

 private:
  uint32_t p_SignalState = 0;
};

// The pose payload at the reader in the file's layout, and written whole.
DRCustomMovingObjectClass::SaveDataType DRReadPose(DRReader& aReader, int32_t aVersion,
                                                   const DRCustomMovingObjectClass::SaveDataType& aBefore);
void DRWritePose(DRWriter& aWriter, const DRCustomMovingObjectClass::SaveDataType& aPose);
