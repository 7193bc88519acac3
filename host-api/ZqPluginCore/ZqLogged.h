// What the log server's objects answer: every logged vehicle, moving
// object and character its pose; cars their vehicle values; characters
// their animation; model instances their state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqObject.h"

struct IZqRoad;

struct ZQ_API IZqLoggedVehicle : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{E215E1EA-1752-4707-A2B2-440174B53634}");
  virtual int GetID() = 0;
  // nullptr for characters.
  virtual IZqModelResource* GetModel() = 0;
  virtual TPoint3D GetPosition() = 0;
  virtual double GetYaw() = 0;
  virtual double GetPitch() = 0;
  virtual double GetRoll() = 0;
  virtual bool IsActive() = 0;
};

// A car's values for logs. Directions are unit vectors in scene axes;
// rotation vectors are (yaw, pitch, roll). Lane values describe the lane
// the car is on; off every lane the lane number is 0 and they are zero.
struct ZQ_API IZqVehicleLogs : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{BE8C74B6-2D7E-42C2-BFAA-A6C2DCBC8D7A}");
  virtual std::string GetName() = 0;
  virtual TPoint3D GetLogPosition() = 0;
  virtual TPoint3S GetDirection() = 0;
  virtual float GetBodyPitchAngle() = 0;
  virtual float GetBodyRollAngle() = 0;
  virtual double GetRPM() = 0;
  virtual bool IsAutomaticControl() = 0;
  virtual bool IsManualTransmission() = 0;
  virtual int GetShiftPosition() = 0;  // 0 P, 1 R, 2 N, 3 D, 4 "2", 5 L
  virtual int GetGearNumber() = 0;
  virtual int GetGear() = 0;
  virtual TPoint3S GetSpeedVector() = 0;
  virtual double GetSpeedInKmPerHour() = 0;
  virtual double GetSpeedInMetresPerSecond() = 0;
  double GetSpeedMPS() { return GetSpeedInMetresPerSecond(); }
  double GetSpeed() { return GetSpeedInKmPerHour(); }
  virtual TPoint3S GetLocalAcceleration() = 0;
  virtual double GetAcceleration() = 0;
  virtual TPoint3S GetBodyRotSpeed() = 0;
  virtual TPoint3S GetBodyRotAccel() = 0;
  virtual TPoint3S GetRotSpeed() = 0;
  virtual TPoint3S GetRotAccel() = 0;
  virtual double GetDistanceTravelled() = 0;
  double GetDistance() { return GetDistanceTravelled(); }
  virtual double GetSteering() = 0;
  virtual double GetAppliedSteering() = 0;
  virtual float GetSteeringVelocity() = 0;
  virtual float GetTurningCurvature() = 0;
  virtual double GetThrottle() = 0;
  virtual double GetAppliedThrottle() = 0;
  virtual double GetBrake() = 0;
  virtual double GetAppliedBrake() = 0;
  virtual double GetClutch() = 0;
  virtual double GetAppliedClutch() = 0;
  virtual uint32_t GetLightState() = 0;
  virtual bool IsAutoDriving() = 0;
  virtual double GetDragForce() = 0;
  virtual double GetMass() = 0;
  virtual double GetWheelBase() = 0;
  virtual float GetCenterOfGravityHeight() = 0;
  virtual float GetCenterOfGravityPosition() = 0;
  virtual float GetRollAxisHeight() = 0;
  // nullptr without a trailer.
  virtual IZqModelResource* GetTrailer() = 0;
  virtual double GetTrailerAngle() = 0;
  virtual double GetTrailerPitchAngle() = 0;
  virtual double GetTrailerWheelbase() = 0;
  virtual bool IsInIntersection() = 0;
  virtual bool IsDrivingForwards() = 0;
  virtual IZqRoad* GetRoad() = 0;
  virtual IZqRoad* GetLatestRoad() = 0;
  virtual double GetDistanceAlongRoad() = 0;
  virtual double GetDistanceAlongLatestRoad() = 0;
  virtual double GetDistanceToLeftBorder() = 0;
  virtual double GetDistanceToRightBorder() = 0;
  virtual double GetCarriagewayWidth() = 0;
  virtual double GetOffsetFromRoadCenter() = 0;  // right positive
  virtual double GetOffsetFromLaneCenter() = 0;  // right positive
  virtual double GetRoadLongitudinalSlope() = 0;
  virtual double GetRoadLateralSlope() = 0;
  virtual int GetLaneNumber() = 0;
  virtual double GetLaneWidth() = 0;
  virtual TPoint3S GetLaneDirection() = 0;
  virtual float GetLaneCurvature() = 0;
  virtual int GetSpeedLimit() = 0;  // km/h
  virtual IZqModelResource* GetModelResource() = 0;
  // The nearest of the models (scene objects) beside the car, within 25 m
  // ahead or behind: distances across the heading to the left and to the
  // right, and the models found there. A side with none gives 0 and
  // nullptr. Vehicles that know no border models answer that for both.
  virtual void GetBorderDistances(const std::vector<IZqObject*>& models, double& left, double& right,
                                  IZqObject*& leftModel, IZqObject*& rightModel) {
    (void)models;
    left = right = 0;
    leftModel = rightModel = nullptr;
  }
};

struct ZQ_API IZqLoggedCharacter : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{DFD04B5A-4811-4489-9134-4FF3BA19A164}");
  // The MD3 model, or the FBX scene; each nullptr for the other kind.
  virtual IZqModelResource* GetBodyModel() = 0;
  virtual IZqModelResource* GetAnimatedModel() = 0;
  // The MD3 animation numbers.
  virtual int GetLegsAnimation() = 0;
  virtual int GetTorsoAnimation() = 0;
  // The FBX animation last started: its index in the scene, -1 for none.
  virtual int GetAnimationIndex() = 0;
  virtual std::string GetAnimationName() = 0;
};

struct ZQ_API IZqLoggedModelInstance : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9C5C3E4B-4FE4-4EF7-9275-B79777E7292E}");
  virtual bool GetLoggedVisible() = 0;
  virtual uint8_t GetLoggedSignalState(int head) = 0;
  virtual int GetLoggedMovementCount() = 0;
  virtual double GetLoggedMovementValue(int index) = 0;  // from 1
};
