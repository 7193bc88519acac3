// The project's model resources: 3D models (vehicles, signals, scenery),
// MD3 characters and FBX scenes, as plug-ins see them.
#pragma once

#include <cstdint>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqTexture.h"

// Plug-in data id under which the host keeps a vehicle model's parameters
// ("wheelBase", "Track", in metres, as numbers with '.').
constexpr int ZQ_VEHICLE_DATA_ID = 8;

namespace ZqModelKind {
constexpr int Scenery = 0;
constexpr int Car = 2;
constexpr int Truck = 4;
constexpr int Signal = 6;
constexpr int Character = 8;
constexpr int Scene = 10;
}  // namespace ZqModelKind

constexpr bool IsVehicleKind(int kind) { return kind == ZqModelKind::Car || kind == ZqModelKind::Truck; }

// The group a model belongs to (ModelGroupType, one byte): its number is
// its place in the list of names.
inline constexpr const char* kZqModelGroupNames[] = {
    "Unknown",   "General",    "Vehicle",   "Railroad",  "Cab",        "Trailer",   "TrafficLight", "Building",
    "Aircraft",  "Boat",       "Structure", "Plant",     "Animal",     "RoadStr",   "VehicleInt",   "Character",
    "Tree",      "Flag",       "Particles", "TerrainTex", "Text3D",    "Videowall", "ReplaceModel"};
inline constexpr int ZQ_MODEL_GROUP_COUNT = 23;
namespace ZqModelGroup {
constexpr uint8_t Unknown = 0;
constexpr uint8_t Vehicle = 2;
constexpr uint8_t Structure = 10;
}  // namespace ZqModelGroup

// Physics options of a model.
namespace ZqPhysicsOption {
constexpr uint32_t BodyDynamics = 1;  // its body rolls and pitches over the chassis
}  // namespace ZqPhysicsOption

struct ZQ_API IZqModelResource : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{5E2B9C47-1A3D-4F68-B0E5-7C9D2A4F1E83}");
  // ZqModelKind: 2 and 4 are vehicles, 6 signals.
  virtual int GetKind() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  // The model's box in its own axes: x across, y up, z forward, origin at
  // the front axle for vehicles.
  virtual TPoint3D GetBoundsMin() = 0;
  virtual TPoint3D GetBoundsMax() = 0;
  // The file of the model's thumbnail; "" when it has none.
  virtual std::string GetPicture() = 0;
  // Vehicles are in group Vehicle, others Unknown, until set.
  virtual uint8_t GetModelGroup() = 0;
  // ZqPhysicsOption bits; vehicles carry body dynamics.
  virtual uint32_t GetPhysicsOptions() = 0;
  // The model's textures, numbered from 1; nullptr outside 1 to the count.
  virtual int GetTextureCount() = 0;
  virtual IZqTexture* GetTexture(int number) = 0;
};

struct ZQ_API TZqVehicleParameters {
  double WheelBase = 2.7;  // metres
  double Track = 1.6;      // metres
  uint32_t Colour = 0;     // body colour, 0x00BBGGRR
};

// A 3D model (the host imports them from 3DS files).
struct ZQ_API IZqThreeDeeStudio : virtual IZqModelResource {
  static constexpr TGUID IID = TGUID::Parse("{C83E1F05-6B2A-4D97-9E4C-03A5D8B7F612}");
  int GetModelType() { return GetKind(); }
  // The vehicle data of the model (plug-in data id 8); defaults for keys
  // that are absent or not numbers.
  virtual TZqVehicleParameters GetVehicleParameters() = 0;
};

// An MD3 character model.
struct ZQ_API IZqQuakeIII : virtual IZqModelResource {
  static constexpr TGUID IID = TGUID::Parse("{AB4E0B26-65F8-4731-9389-4459C0912469}");
  std::string GetModelName() { return GetName(); }
  virtual double GetSpeed() = 0;  // walking speed, m/s
  virtual void SetSpeed(double speed) = 0;
  // Below 0 unless the leg animation moves the legs (or both halves) and
  // the torso one the torso (or both): MD3 0 to 5 both, 6 to 12 torso, 13 to
  // 24 legs.
  virtual int CheckAnimations(int leg, int torso) = 0;
  virtual int GetDefaultLegAnimation() = 0;    // 22, standing
  virtual int GetDefaultTorsoAnimation() = 0;  // 11, standing
  // The animation last set on one of its characters; -1 before.
  virtual int GetCurrentAnimation() = 0;
  // Frames per second of an animation (0 to 24).
  virtual double GetAnimationSpeed(int animation) = 0;
  virtual void SetAnimationSpeed(int animation, double framesPerSecond) = 0;
};

// An FBX character scene.
struct ZQ_API IZqFBXScene : virtual IZqModelResource {
  static constexpr TGUID IID = TGUID::Parse("{2F9A6D13-8C4B-4E07-A1D5-6B3E9C0F7A24}");
  virtual double GetSpeed() = 0;
  virtual void SetSpeed(double speed) = 0;
};

// Marks a resource the host keeps out of recordings and exports.
struct ZQ_API IZqExcludedResource : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{59CE4917-73DC-4172-8243-195D98673EE3}");
};

// Anything placed in the scene from a resource.
struct ZQ_API IZqModelResourceInstance : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7A4D0E92-3C5F-4B18-8D6A-E1F2B0C9A357}");
  virtual IZqModelResource* GetModelResource() = 0;
};

// What event 226 tells of an instance's state.
struct ZQ_API IZqModelStatus : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{B1E6F4A8-0D27-4C93-9F5B-24C8E7D1A06F}");
  virtual bool IsActive() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsDeleted() = 0;
};
