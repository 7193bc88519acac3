// The scripted scene: a view of the open project's world that the tour and
// tests set up by name. Road 1 of the world starts at the origin heading
// along +x; a straight road runs along x, a curved one bends to the left on
// a circle of the given radius. Its cars are the world's traffic vehicles,
// named, each on a lane of road 1 at its speed; the one the user drives
// runs under the vehicle model and goes back to traffic where it is when the
// drive ends. A car that reaches its lane's end starts again at its
// beginning.
#pragma once

#include "ModuleTags.h"

#include <functional>
#include <string>
#include <vector>

#include "World.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqSimulation.h"

class TZqHostScene {
 public:
  // The world of the open project; nullptr without one.
  using TWorldSource = std::function<TZqHostWorld*()>;
  explicit TZqHostScene(TWorldSource world) : p_world(std::move(world)) {}
  virtual ~TZqHostScene() = default;

  // The host's waypoint commands and lane width.
  // `module` registered the command: PurgeModule takes out its commands.
  void RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes, TZqModuleTag module = nullptr);
  void UnregisterWaypointCommand(const std::string& name);
  std::vector<TZqWaypointCommandAttributes> GetWaypointCommands() const;
  int PurgeModule(TZqModuleTag module);
  double GetLaneWidth();

  // The world every call below acts on; raises EZqError without a project.
  TZqHostWorld& World() const;

  // curveRadius 0: a straight road. Raises EZqError for a length, lane
  // count, lane width or radius that is not positive (radius: not
  // negative), for a curve longer than its circle and for a radius not
  // above the road's width. Cars on the road move to the new one.
  void SetRoad(double length, double curveRadius, int laneCount, double laneWidth);
  // Road 1; a straight one of 1000 m with two lanes of 3.5 m until set.
  TZqHostRoad& Road() const;

  // Raises EZqError for a name in use, a lane the road does not have, a
  // place off the road or a speed that is not finite.
  TZqHostCar* AddCar(const std::string& name, double distance, double speed, int lane);
  // False when there is no car of that name.
  bool RemoveCar(const std::string& name);
  TZqHostCar* FindCar(const std::string& name) const;
  std::vector<TZqHostCar*> Cars() const;
  // Removes every car.
  void Clear();

  // The car the user drives; nullptr ends the drive.
  void SetDrivenCar(TZqHostCar* car);
  TZqHostCar* GetDrivenCar() const;
  IZqMainDriver* GetMainDriver() const;
  TZqHostCar* GetFrontVehicle() const;
  // Where a place on the road lies: distance along it, lane.
  TPoint3D PositionAt(double distance, int lane) const;

  // One line per car: "car NAME: lane L, 12.5 m along, 10 m/s at (x, y, z)",
  // the driven one marked.
  std::string Describe() const;

 private:
  TWorldSource p_world;
  struct TCommand {
    TZqWaypointCommandAttributes attributes;
    TZqModuleTag module;
  };
  std::vector<TCommand> p_waypointCommands;
};
