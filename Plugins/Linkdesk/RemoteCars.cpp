/*
 * Keeps the other stations' cars moving between their reports. On each frame PlaceRemoteCars takes
 * an entry's reported position, or lets NowPositionCalc carry it forward, and hands the pose to
 * the scene. The entries carry state from frame to frame, above all DrivingModel, which is created
 * when first needed and then reused.
 */
#include "RemoteCars.h"

#include <algorithm>
#include <cmath>

TDriverInfRec NewDriverInf(const std::string& name) {
  TDriverInfRec rec;
  rec.PlayerName = name;
  return rec;
}

GLPointType NowPositionCalc(double aOldTime, double aSpeed, const GLPointType& aOldPos, const GLPointType& aDir,
                            double aNow, double maxSpeed, double minSpeed) {
  double speed = aSpeed > maxSpeed ? maxSpeed : (aSpeed < minSpeed ? minSpeed : aSpeed);
  // A stamp from a clock ahead of ours advances nothing; an old one no
  // further than the freshness limit.
  double elapsed = std::clamp((aNow - aOldTime) * 86400.0, 0.0, REMOTE_CAR_FRESHNESS_LIMIT);
  // A NaN passes through clamp, and such an age counts as 0.
  if (!std::isfinite(elapsed)) elapsed = 0;
  double d = speed * elapsed;
  // aDir need not have unit length: 20 m/s over 0.5 s gives d = 10, and along (3, 0, 4), of length
  // 5, x grows by 6 and z by 8.
  double length = std::sqrt(double(aDir.x) * aDir.x + double(aDir.y) * aDir.y + double(aDir.z) * aDir.z);
  GLPointType place = aOldPos;
  if (length <= 0 || !std::isfinite(length) || d == 0) return place;
  place.x = static_cast<float>(aOldPos.x + d * aDir.x / length);
  place.y = static_cast<float>(aOldPos.y + d * aDir.y / length);
  place.z = static_cast<float>(aOldPos.z + d * aDir.z / length);
  return place;
}

int PlaceRemoteCars(std::vector<TDriverInfRec>& cars, const TRemoteCarFrame& frame, IRemoteCarScene& scene) {
  int placed = 0;
  const int count = std::min(static_cast<int>(cars.size()), REMOTE_CAR_PLACES);
  for (int i = 0; i < count; ++i) {
    if (!frame.CarReceiving || !frame.LabelEnabled || !frame.LabelEnabled(i)) continue;
    TDriverInfRec& car = cars[static_cast<size_t>(i)];
    car.isUpdated = false;
    GLPointType place = frame.Interpolating ? NowPositionCalc(car.receiveTime, car.speedInMetresPerSecond,
                                                              car.position, car.direction, frame.Now)
                                            : car.position;
    if (car.PlayerName == frame.MyName || car.ModelIndex == -1) continue;
    scene.PlaceProjectInstance(car.ModelIndex, place, car.yawAngle);
    bool created = false;
    if (!car.DrivingModel) {
      car.DrivingModel = scene.CreateModel(car.ModelName);
      created = car.DrivingModel != nullptr;
      // The project instance has been placed by now, but the car is not counted, and the next
      // frame tries to create the model again.
      if (!created) continue;
    }
    scene.ShowModel(car.DrivingModel, place, car.yawAngle, car.pitchAngle, car.rollAngle, created);
    ++placed;
  }
  return placed;
}
