// The stand-in host's scripted scene: cars moving along one road, one of
// them optionally driven by the user. The tour and tests set it up and the
// host's clock moves it, one step per frame.
//
// The road starts at the origin heading along +x in the ground plane (y is
// up). A straight road runs along x; a curved one bends to the left on a
// circle of the given radius. Lanes are numbered from 1 at the road's right
// edge; a car's lateral place is the centre of its lane. A car that reaches
// the road's end starts again at its beginning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqObject.h"
#include "ZqPluginCore/ZqSimulation.h"

class TZqSceneCar : public IZqCarInstance {
 public:
  TZqSceneCar(int id, std::string name, double distance, double speed, int lane)
      : p_id(id), p_name(std::move(name)), p_distance(distance), p_speed(speed), p_lane(lane) {}
  virtual ~TZqSceneCar() = default;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  const void* GetSelf() override { return this; }

  int GetID() const { return p_id; }
  const std::string& GetName() const { return p_name; }
  double GetDistance() const { return p_distance; }  // metres along the road
  double GetSpeed() const { return p_speed; }        // metres per second
  int GetLane() const { return p_lane; }
  void SetSpeed(double speed) { p_speed = speed; }
  TPoint3D GetPosition() const { return p_position; }

 private:
  friend class TZqHostScene;
  int p_id;
  std::string p_name;
  double p_distance;
  double p_speed;
  int p_lane;
  TPoint3D p_position;
};

// The scene also gives the host's simulation services: its lane width, the
// waypoint commands plug-ins registered, and no cluster (one station).
class TZqHostScene {
 public:
  TZqHostScene();
  virtual ~TZqHostScene() = default;

  void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes);
  void UnregisterWaypointCommand(const std::string& name);
  std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() { return p_waypointCommands; }
  double GetLaneWidth() { return p_laneWidth; }

  // curveRadius 0: a straight road. Raises EZqError for a length, lane
  // count, lane width or radius that is not positive (radius: not
  // negative), and for a curve longer than its circle.
  void SetRoad(double length, double curveRadius, int laneCount, double laneWidth);
  double GetRoadLength() const { return p_length; }
  double GetCurveRadius() const { return p_radius; }
  int GetLaneCount() const { return p_laneCount; }
  double GetLaneWidth() const { return p_laneWidth; }

  // Raises EZqError for a name in use, a lane the road does not have, a
  // place off the road or a speed that is not finite.
  TZqSceneCar* AddCar(const std::string& name, double distance, double speed, int lane);
  // False when there is no car of that name.
  bool RemoveCar(const std::string& name);
  TZqSceneCar* FindCar(const std::string& name) const;
  std::vector<TZqSceneCar*> Cars() const;
  // Removes every car.
  void Clear();

  // The car the user drives; nullptr for none.
  void SetDrivenCar(TZqSceneCar* car) { p_driven = car; }
  TZqSceneCar* GetDrivenCar() const { return p_driven; }
  // The user at the wheel of the driven car, for the main form to give.
  IZqMainDriver* GetMainDriver() { return &p_mainDriver; }
  // The nearest car ahead of the driven car in its lane (looking round the
  // road's end); nullptr when nobody drives or nobody is ahead.
  TZqSceneCar* GetFrontVehicle() const;

  // Moves every car by its speed times dt.
  void Step(double dt);
  // Where a place on the road lies: distance along it, lane.
  TPoint3D PositionAt(double distance, int lane) const;

  // One line per car: "car NAME: lane L, 12.5 m along, 10 m/s at (x, y, z)",
  // the driven one marked.
  std::string Describe() const;

 private:
  double p_length = 1000;
  double p_radius = 0;
  int p_laneCount = 2;
  double p_laneWidth = 3.5;
  int p_nextID = 1;
  std::vector<std::unique_ptr<TZqSceneCar>> p_cars;
  TZqSceneCar* p_driven = nullptr;
  std::vector<TZqWaypointCommandAttributes> p_waypointCommands;

  class TMainDriver : public IZqMainDriver {
   public:
    explicit TMainDriver(TZqHostScene& scene) : p_scene(scene) {}
    virtual ~TMainDriver() = default;
    int32_t QueryInterface(const TGUID& iid, void** out) override;
    int32_t _AddRef() override { return 1; }
    int32_t _Release() override { return 1; }
    IZqCarInstance* GetCar() override { return p_scene.p_driven; }

   private:
    TZqHostScene& p_scene;
  } p_mainDriver{*this};

  void Place(TZqSceneCar& car) const;
};
