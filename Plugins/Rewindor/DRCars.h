// Records of cars and of the driver's inputs.
//
// Car payload (kind _mtCar), after the pose:
//   the 508-byte block, fields at these offsets:
//     0 lightState u32; 4 steering, 12 throttle, 20 brake, 28 Clutch,
//     36 appliedSteering, 44 appliedThrottle, 52 appliedBrake,
//     60 appliedClutch, 68 speed (doubles); 76 headLight, 77 dynamicsEnabled
//     (bytes); 78 bodyRollAngle, 86 bodyPitchAngle (doubles); 94
//     NumberOfMovements i16; 96 LogValues (320, the host's record); 416
//     TransmissionState, 417 WiperStatus (bytes); 418 direction (4 singles);
//     434 BodyDirection (3 singles); 446 speedInMetresPerSecond, 454
//     SpeedLimit, 462 RPM (doubles); 470 laneNumber i16; 472 laneWidth
//     double; 480 laneDirection (4 singles); 496 laneCurvature single; 500
//     VehicleModelResourceID, 504 TrailerResourceID (i32);
//   NumberOfMovements x {i16 idx, double value};
//   only when TrailerResourceID is not 0: the 34-byte trailer block (0 GUID,
//   16 TrailerAngle, 24 TrailerPitchAngle, 32 NumberOfMovements i16) and its
//   movements.
// Older car payload (kind _mtCarV130304), after the pose: u32 lightState;
// steering, throttle, brake, speed; bytes headLight, hasTrailer; with a
// trailer its angle, pitch and pivot x, y, z; from 10001 a byte
// dynamicsEnabled and, when set, body roll and pitch.
// Driver operation: a byte nowDriving, then, when driving, 74 more bytes
// (wiperStatus only from 10001).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "DRMovingObjects.h"
#include "ZqPluginCore/ZqCars.h"

struct IZqUnknown;

// The light bits a car record keeps.
namespace DRCarLight {
constexpr uint32_t LeftBlinker = 0x1000;
constexpr uint32_t RightBlinker = 0x2000;
constexpr uint32_t Brake = 0x4000;
}  // namespace DRCarLight

// The plug-in data id of the strings that tell the host a plug-in drives a
// thing ("HeadLightControlledByPlugin" ...).
constexpr int DRControlledByPluginDataID = 39;

class DRCar10004Class : public DRCustomMovingObjectClass {
 public:
  struct SaveDataType {
    uint32_t lightState = 0;
    double steering = 0, throttle = 0, brake = 0, Clutch = 0;
    double appliedSteering = 0, appliedThrottle = 0, appliedBrake = 0, appliedClutch = 0;
    double speed = 0;
    bool headLight = false, dynamicsEnabled = false;
    double bodyRollAngle = 0, bodyPitchAngle = 0;
    int16_t NumberOfMovements = 0;
    VehicleLogInputType LogValues;
    uint8_t TransmissionState = 0, WiperStatus = 0;
    GLPointType direction;
    GLPointType3 BodyDirection;
    double speedInMetresPerSecond = 0, SpeedLimit = 0, RPM = 0;
    int16_t laneNumber = 0;
    double laneWidth = 0;
    GLPointType laneDirection;
    float laneCurvature = 0;
    int32_t VehicleModelResourceID = 0, TrailerResourceID = 0;
  };
  struct TrailerSaveDataType {
    TGUID TrailerInstanceGUID;
    double TrailerAngle = 0, TrailerPitchAngle = 0;
    int16_t NumberOfMovements = 0;
  };
  static constexpr size_t BlockSize = 508;
  static constexpr size_t TrailerBlockSize = 34;
  static constexpr size_t LogValuesSize = 320;

  using DRCustomMovingObjectClass::DRCustomMovingObjectClass;
  ModelType GetTypeOfModel() const override { return ModelType::_mtCar; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) override;
  void GetInfoFromHostInstance() override;
  void SetInfoToHostInstance() override;
  void SetupCallbackFunctions(IZqInstance* aHostInstance) override;
  void ClearCallbackFunctions(IZqInstance* aHostInstance) override;
  void MoveCallBack(double aStep, IZqModelInstance* aObject) override;

  void SetVehicleModelResourceID(int32_t aID);
  void SetTrailerResourceID(int32_t aID);
  int16_t GetNumberOfMovements() const { return static_cast<int16_t>(p_Movements.size()); }
  // From 1.
  const SaveHierarchyMovementType& GetMovement(int aIndex) const { return p_Movements.at(static_cast<size_t>(aIndex - 1)); }
  // The bound car's model box: length along z, height along y; 0 without.
  double GetCarLength() const;
  double GetCarHeight() const;

  const SaveDataType& Data() const { return FSaveData; }
  SaveDataType& Data() { return FSaveData; }
  const TrailerSaveDataType& TrailerData() const { return FTrailerSaveData; }
  TrailerSaveDataType& TrailerData() { return FTrailerSaveData; }
  const DRMovementList& Movements() const { return p_Movements; }
  DRMovementList& Movements() { return p_Movements; }
  DRMovementList& TrailerMovements() { return p_TrailerMovements; }
  bool VehicleModelModified() const { return p_VehicleModelModified; }
  bool TrailerModified() const { return p_TrailerModified; }

 protected:
  void DoSaveToStream(DRWriter& aWriter) const override;

 private:
  void ApplyCarValues(IZqCarInstance& aCar);
  void ApplyModels(IZqCarInstance& aCar);
  SaveDataType FSaveData;
  DRMovementList p_Movements;
  TrailerSaveDataType FTrailerSaveData;
  DRMovementList p_TrailerMovements;
  bool p_VehicleModelModified = false;
  bool p_TrailerModified = false;
};

// The block and the trailer block, field by field at their offsets.
void DREncodeCarBlock(const DRCar10004Class::SaveDataType& aData, uint8_t* aBlock);
DRCar10004Class::SaveDataType DRDecodeCarBlock(const uint8_t* aBlock);
void DREncodeTrailerBlock(const DRCar10004Class::TrailerSaveDataType& aData, uint8_t* aBlock);
DRCar10004Class::TrailerSaveDataType DRDecodeTrailerBlock(const uint8_t* aBlock);
// The host's 320-byte record, field by field; reserved bytes as they are.
void DREncodeLogValues(const VehicleLogInputType& aValues, uint8_t* aBytes);
VehicleLogInputType DRDecodeLogValues(const uint8_t* aBytes);

class DRCar10003Class : public DRCustomMovingObjectClass {
 public:
  struct SaveDataType {
    uint32_t lightState = 0;
    double steering = 0, throttle = 0, brake = 0, speed = 0;
    bool headLight = false, hasTrailer = false;
    double trailerAngle = 0, trailerPitchAngle = 0;
    double pivotPosition_x = 0, pivotPosition_y = 0, pivotPosition_z = 0;
    bool dynamicsEnabled = false;
    double bodyRollAngle = 0, bodyPitchAngle = 0;
  };

  using DRCustomMovingObjectClass::DRCustomMovingObjectClass;
  void BeforeDestruction() override;
  ModelType GetTypeOfModel() const override { return ModelType::_mtCarV130304; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) override;
  // The pose, then the lights and body motion; no pedals.
  void SetInfoToHostInstance() override;
  // The trailer the controller made with the car; it follows the record.
  void SetTrailerInstance(IZqMovingObjectInstance* aTrailer);
  IZqMovingObjectInstance* TrailerInstance() const { return p_TrailerInstance; }
  double GetCarLength() const;

  const SaveDataType& Data() const { return FSaveData; }
  SaveDataType& Data() { return FSaveData; }
  int32_t Version() const { return p_Version; }

 protected:
  // Only for tests and tools: the newest older layout.
  void DoSaveToStream(DRWriter& aWriter) const override;

 private:
  void MoveCallBackTrailer(double aStep, IZqModelInstance* aObject);
  SaveDataType FSaveData;
  int32_t p_Version = 10008;
  IZqMovingObjectInstance* p_TrailerInstance = nullptr;
};

class DRDriverOperationClass {
 public:
  struct SaveDataType {
    bool nowDriving = false;
    int32_t carInstanceID = 0;
    double steering = 0, throttle = 0, brake = 0;
    uint32_t lightState = 0;
    int32_t gear = 0;
    uint8_t simAutoGear = 0;
    GLPointType acceleration;
    double speed = 0, distance = 0;
    bool seatBelt = false;
    uint8_t lightStatus = 0;
    bool handBrake = false;
    uint8_t keyStatus = 0, wiperStatus = 0;
  };
  static constexpr size_t DrivingSize = 75;

  void Clear() { FSaveData = {}; }
  // The driven car's inputs from the logged object, and the rig's where
  // theHelmdeck drives a simulator.
  void GetInfoFromVehicleLogs(IZqUnknown* aLogged, int32_t aCarInstanceID);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t);

  const SaveDataType& Data() const { return FSaveData; }
  SaveDataType& Data() { return FSaveData; }

 private:
  static SaveDataType Read(DRReader& aReader, int32_t aVersion);
  SaveDataType FSaveData;
};

// One light switch a replay gives a car.
struct DRLightCall {
  enum class Switch : uint8_t { LeftBlinker, RightBlinker, HazardLights, BrakeLight } which;
  bool on;
  friend bool operator==(const DRLightCall&, const DRLightCall&) = default;
};
// At most four calls, in the order they are made.
struct DRLightCalls {
  std::array<DRLightCall, 4> calls{};
  size_t count = 0;
  void Add(DRLightCall::Switch aWhich, bool aOn) { calls[count++] = {aWhich, aOn}; }
  std::vector<DRLightCall> List() const { return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(count)}; }
};
// The switches that bring a car showing aShown to the recorded lights: a
// blinker that shows already is not switched again.
DRLightCalls DRCarLightCalls(uint32_t aShown, uint32_t aRecorded);
// The car's lights as a record keeps them, against what the car shows.
void DRApplyCarLights(IZqMovingObjectInstance& aCar, uint32_t aLightState);
// The host's head light follows the record through the car's plug-in data.
void DRApplyHeadLight(IZqMovingObjectInstance& aCar, bool aOn);
