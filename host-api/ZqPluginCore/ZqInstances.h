// Instances in the project's scene: placed models, moving objects and
// characters. Cars (ZqCars.h) are moving objects too.
//
// Scene axes: x east, y up, z = H - northing (H: the services'
// GetHeightReference). A heading a, in radians, faces (sin a, 0, cos a):
// 0 faces +z and a positive angle turns left. Models face +z with x across.
// Setters refuse values that are not finite (EZqError).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqModels.h"

struct IZqModelInstance;

// Light bits of a moving object, bit 0 first: a signal's lamps (main,
// straight, right and left arrows, each red, yellow, green), then the
// blinkers, the brake light, the high beam and the head light (low beam).
// Light states are not stored; code names the bits.
namespace ZqLight {
constexpr uint32_t MainRed = 1u << 0;
constexpr uint32_t MainYellow = 1u << 1;
constexpr uint32_t MainGreen = 1u << 2;
constexpr uint32_t StraightRed = 1u << 3;
constexpr uint32_t StraightYellow = 1u << 4;
constexpr uint32_t StraightGreen = 1u << 5;
constexpr uint32_t RightRed = 1u << 6;
constexpr uint32_t RightYellow = 1u << 7;
constexpr uint32_t RightGreen = 1u << 8;
constexpr uint32_t LeftRed = 1u << 9;
constexpr uint32_t LeftYellow = 1u << 10;
constexpr uint32_t LeftGreen = 1u << 11;
constexpr uint32_t LeftBlinker = 1u << 12;
constexpr uint32_t RightBlinker = 1u << 13;
constexpr uint32_t Brake = 1u << 14;
constexpr uint32_t HighBeam = 1u << 15;
constexpr uint32_t Head = 1u << 16;
}  // namespace ZqLight

// The lamps of a signal head's state byte.
namespace ZqSignalLamp {
constexpr uint8_t Green = 1;
constexpr uint8_t Yellow = 4;
constexpr uint8_t Red = 16;
}  // namespace ZqSignalLamp

// Anything with a place in the scene.
struct ZQ_API IZqPositionedObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9B30B73D-9668-4429-9E51-C82A7F776071}");
  virtual TPoint3D GetPosition() = 0;
};

struct ZQ_API IZqInstance : virtual IZqDBObject, virtual IZqPositionedObject {
  static constexpr TGUID IID = TGUID::Parse("{E4A1C7D2-5B08-4F3E-9A6C-81D0F2B5E739}");
  // Unique among the project's instances, from 1; never reused.
  virtual int GetID() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetPosition(const TPoint3D& position) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual double GetYawAngle() = 0;
  virtual void SetYawAngle(double angle) = 0;
  // The model it shows; nullptr for none.
  virtual IZqModelResource* GetResource() = 0;
};

// The animated parts of a model, counted from 1.
struct ZQ_API IZqMovements : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{3B7E0A59-D2C4-4816-A9F3-5E1B8C6D0F42}");
  virtual int GetCount() = 0;
  virtual std::string GetName(int index) = 0;  // "" out of range
  virtual double GetValue(int index) = 0;      // 0 out of range
  virtual void SetValue(int index, double value) = 0;
};

// Called each step with the step length while the instance lives.
using TZqMoveCallback = std::function<void(double dt, IZqModelInstance* instance)>;
// Called once as the instance goes.
using TZqDestroyCallback = std::function<void(IZqDBObject* object)>;

class IZqPlanCanvas;

struct ZQ_API IZqModelInstance : virtual IZqInstance, virtual IZqModelResourceInstance {
  static constexpr TGUID IID = TGUID::Parse("{8F2D4B61-A7C3-4E95-B0D8-36E9F1A2C574}");
  IZqModelResource* GetModelResource() override { return GetResource(); }
  // nullptr clears; a model of another project is refused (EZqError).
  virtual void SetModelResource(IZqModelResource* resource) = 0;
  // The host reads the model again after it changed.
  virtual void ResourceChanged() = 0;
  virtual void NotifyChanged() = 0;
  virtual IZqMovements* GetMovements() = 0;
  // Where the host holds the instance in the scene; the stand-in answers
  // its position.
  virtual TPoint3D GetLocation() = 0;

  // Signal lamps: one state byte per signal head, from 0 (ZqSignalLamp).
  virtual uint8_t GetSignalState(int head) = 0;
  // The whole signal as ZqLight's signal bits: head 0 the main lamps, head
  // 2 the straight arrow, head 3 the right one, head 1 the left one.
  virtual uint32_t GetSignalLightSet() = 0;
  uint32_t GetSignalState() { return GetSignalLightSet(); }
  virtual void SetSignalLamps(int head, uint8_t lamps) = 0;
  virtual void AddSignalLamps(int head, uint8_t lamps) = 0;

  virtual bool IsActive() = 0;
  virtual void SetActive(bool active) = 0;
  // True once the instance left the project; it then stays callable and
  // changes nothing.
  virtual bool IsDeleted() = 0;
  bool IsVisible() { return GetVisible(); }
  virtual bool IsScriptable() = 0;

  void SetDirection(double yaw) { SetYawAngle(yaw); }
  // The angles that pose its model, radians.
  void SetRoll(double angle) { SetRollAngle(angle); }
  void SetPitch(double angle) { SetPitchAngle(angle); }
  virtual void SetRollAngle(double angle) = 0;
  virtual void SetPitchAngle(double angle) = 0;
  // Its model's box height; 2 m without a model.
  virtual double GetHeight() = 0;
  // Height above the ground, metres.
  virtual void SetElevation(double elevation) = 0;
  virtual double GetElevation() = 0;
  // Moving instances are redrawn and logged every frame.
  virtual void SetMoving(bool moving) = 0;
  virtual bool GetMoving() = 0;
  // A replay drives it.
  virtual void SetReplayFlag(bool replay) = 0;
  virtual bool GetReplayFlag() = 0;
  virtual void SetCenterOfGravityHeight(float height) = 0;
  virtual void SetCenterOfGravityPosition(float position) = 0;
  virtual void SetRollAxisHeight(float height) = 0;

  // An empty function clears it.
  virtual void SetMoveCallback(TZqMoveCallback callback) = 0;
  // Added again under the same owner, it replaces the earlier one.
  virtual void AddDestroyCallback(const void* owner, TZqDestroyCallback callback) = 0;
  virtual void RemoveDestroyCallback(const void* owner) = 0;
  // Takes it out of the project (event 82 and the destroy callbacks). The
  // flag is the host's: true frees it with the project.
  virtual void Delete(bool free) = 0;
  // Whether it moves by itself (moving objects, cars, characters): those
  // the camera can follow.
  virtual bool IsMovable() = 0;
  // Its outline in plan (x, plan y = H - z) from its pose and its model's
  // box, in the canvas' pen colour. Flags as the editors pass them (41).
  virtual void DrawInPlan(IZqPlanCanvas& canvas, int flags) { (void)canvas, (void)flags; }
};

// What the camera can follow; answered by movable instances.
struct ZQ_API IZqCameraTarget : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7C2E5A91-3D4B-4F86-B0E1-9A6D2C8F5B37}");
  // The picture of its model; "" when it has none.
  virtual std::string GetPicture() = 0;
};

struct ZQ_API IZqMovingObjectInstance : virtual IZqModelInstance {
  static constexpr TGUID IID = TGUID::Parse("{D6C3A0E8-4F1B-4A72-8E59-B2F7C4D1E096}");
  virtual double GetRollAngle() = 0;
  virtual double GetPitchAngle() = 0;
  double GetDirection() { return GetYawAngle(); }
  virtual int GetCustomID() = 0;
  virtual void SetCustomID(int id) = 0;

  // True: the host leaves its pitch (roll) as set and never tilts it to the
  // ground under it. Kept with the object.
  virtual bool GetDontPitch() = 0;
  virtual void SetDontPitch(bool dontPitch) = 0;
  virtual bool GetDontRoll() = 0;
  virtual void SetDontRoll(bool dontRoll) = 0;

  // Body motion: the body's roll and pitch over the chassis.
  virtual bool HasBodyDynamics() = 0;
  virtual void SetBodyDynamics(bool on) = 0;
  void SetBodyMotion(bool on) { SetBodyDynamics(on); }
  virtual float GetBodyRollAngle() = 0;
  virtual float GetBodyPitchAngle() = 0;
  virtual void SetBodyRollAngle(float angle) = 0;
  virtual void SetBodyPitchAngle(float angle) = 0;

  // ZqLight bits.
  virtual uint32_t GetLightState() = 0;
  virtual void SetLeftBlinker(bool on) = 0;
  virtual void SetRightBlinker(bool on) = 0;
  virtual void SetHazardLights(bool on) = 0;
  virtual void SetBrakeLight(bool on) = 0;

  // Stationary objects stay where they are whatever moves them.
  virtual void SetStationary(bool stationary) = 0;
  virtual bool IsStationary() = 0;
  // A plug-in moves it; the host's own motion leaves it.
  virtual void SetPluginDriven(bool driven) = 0;
  virtual bool IsPluginDriven() = 0;
};

// A character's animations are numbers: MD3 0 to 5 move both halves, 6 to
// 12 the torso, 13 to 24 the legs; -1 is none.
constexpr int ZQ_NO_ANIMATION = -1;

struct ZQ_API IZqCharacterInstance : virtual IZqMovingObjectInstance {
  static constexpr TGUID IID = TGUID::Parse("{41F8B2C6-9E0D-4735-A4B1-C6D2E8F03A59}");
  // Exactly one of the two is set.
  virtual IZqQuakeIII* GetQuakeIII() = 0;
  IZqQuakeIII* GetQuakeIIIModel() { return GetQuakeIII(); }
  virtual IZqFBXScene* GetFBXScene() = 0;
  virtual double GetSpeed() = 0;  // km/h
  virtual void SetSpeed(double kmh) = 0;
  virtual int GetLegAnimation() = 0;
  virtual int GetTorsoAnimation() = 0;
  // Numbers from -1 to 24; others raise.
  virtual void SetAnimations(int leg, int torso) = 0;
  virtual std::string GetSkin() = 0;
  virtual void SetSkin(const std::string& skin) = 0;
  virtual double GetScale() = 0;
  virtual void SetScale(double scale) = 0;
  virtual double GetWidth() = 0;
  virtual void SetWidth(double width) = 0;
  virtual int GetCurrentTake() = 0;
  virtual void SetCurrentTake(int take) = 0;
  // FBX: true, and the animation starts, when the scene has one of the name.
  virtual bool PlayNamedAnimation(const std::string& name) = 0;
  virtual void SetFBXAnimationType(int type) = 0;
  virtual void StartFBXAnimation() = 0;
  virtual bool GetAutonomous() = 0;
  virtual void SetAutonomous(bool autonomous) = 0;
};

// A model placed beside a road.
struct ZQ_API IZqRoadModelInstance : virtual IZqModelInstance {
  static constexpr TGUID IID = TGUID::Parse("{6E0B3D94-C1A7-4F25-8B6E-D9A4F2C1057B}");
};

// What a scene object shows of itself to the log.
struct ZQ_API IZqSceneObject : virtual IZqPositionedObject {
  static constexpr TGUID IID = TGUID::Parse("{0C5F7E1A-B3D9-4268-9A4E-F17B2C8D6E30}");
  virtual int GetID() = 0;
  virtual int GetCustomID() = 0;
  virtual double GetYaw() = 0;
  virtual double GetPitch() = 0;
  virtual double GetRoll() = 0;
  virtual std::string GetDescription() = 0;
  virtual IZqModelResource* GetModelResource() = 0;
};
