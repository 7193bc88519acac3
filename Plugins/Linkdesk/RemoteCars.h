// The other stations' cars: their latest reported state, dead reckoning
// from it, and the per-frame step that places them in the local scene
// through a small scene interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

inline constexpr double REMOTE_CAR_MAX_SPEED_MPS = 83.33333333333333;  // 300 km/h
inline constexpr double REMOTE_CAR_MIN_SPEED_MPS = 0;
// A state older than this is advanced no further (seconds).
inline constexpr double REMOTE_CAR_FRESHNESS_LIMIT = 1.728;
// One player label per placed car.
inline constexpr int REMOTE_CAR_PLACES = 8;

struct TDriverInfRec {
  bool isUpdated = false;
  std::string PlayerGUID;
  std::string PlayerName;
  int32_t ModelID = 0;
  int32_t ModelIndex = -1;  // 1-based project instance; -1: none
  std::string ModelName;
  GLPointType position;
  double yawAngle = 0, pitchAngle = 0, rollAngle = 0;
  GLPointType direction;
  double speedInKmPerHour = 0, speedInMetresPerSecond = 0;
  double receiveTime = 0;  // days since 1899-12-30, the sender's clock
  double updateTime = 0;   // days since 1899-12-30, this station's clock
  IZqUnknown* DrivingModel = nullptr;  // the moving object that shows it
};

// A fresh entry for a member: not updated, no model.
TDriverInfRec NewDriverInf(const std::string& name);

// The position reached from aOldPos along aDir at aSpeed (clamped to
// minSpeed..maxSpeed) over the state's real age, aNow - aOldTime (both days
// since 1899-12-30), kept between 0 and the freshness limit.
GLPointType NowPositionCalc(double aOldTime, double aSpeed, const GLPointType& aOldPos, const GLPointType& aDir,
                            double aNow, double maxSpeed = REMOTE_CAR_MAX_SPEED_MPS,
                            double minSpeed = REMOTE_CAR_MIN_SPEED_MPS);

// What the per-frame step asks of the scene.
class IRemoteCarScene {
 public:
  virtual ~IRemoteCarScene() = default;
  // Moves the project's instance at that 1-based index (the vehicle the
  // sender drives) to the place with the yaw, and hides it.
  virtual void PlaceProjectInstance(int modelIndex, const GLPointType& place, double yaw) = 0;
  // A new moving object of the model resource of that name; nullptr when
  // the project has none.
  virtual IZqUnknown* CreateModel(const std::string& modelName) = 0;
  // Shows the moving object at the pose; on the frame it was created it
  // also switches its body motion and then its moving state on.
  virtual void ShowModel(IZqUnknown* model, const GLPointType& place, double yaw, double pitch, double roll,
                         bool created) = 0;
};

struct TRemoteCarFrame {
  bool CarReceiving = false;
  bool Interpolating = false;
  std::string MyName;
  double Now = 0;  // days since 1899-12-30
  std::function<bool(int index)> LabelEnabled;
};

// Places the first REMOTE_CAR_PLACES entries whose label is enabled while
// car receiving is on; the own entry and entries without a project
// instance move nothing. Answers how many cars were placed.
int PlaceRemoteCars(std::vector<TDriverInfRec>& cars, const TRemoteCarFrame& frame, IRemoteCarScene& scene);
