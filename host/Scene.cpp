/*
 * Sets up and queries a traffic scene on the first road of the world that p_world hands out,
 * asking for it afresh on each call instead of keeping a pointer that a change of project would
 * outdate. World raises when there is none, and Road builds a default road on first use. Cars are
 * found by name, placed by road distance and lane, and moved between traffic and the user's drive.
 * Waypoint commands live in this object and need no project.
 */
#include "Scene.h"

#include <cmath>
#include <numbers>
#include <sstream>

#include "ZqCore/ZqStrings.h"

namespace {

constexpr double kDefaultLength = 1000;
constexpr int kDefaultLanes = 2;
constexpr double kDefaultLaneWidth = 3.5;
// Road 1 heads along +x: +z lies to its right.
constexpr double kHeading = std::numbers::pi / 2;

// A piece takes curvature, not radius: 200 m gives 0.005. Radius 0 stands for straight and must
// not reach the division.
std::vector<TZqHostRoad::TPiece> Pieces(double length, double radius) {
  return {{length, radius > 0 ? 1 / radius : 0}};
}

}  // namespace

void TZqHostScene::RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes, TZqModuleTag module) {
  for (TCommand& c : p_waypointCommands)
    if (c.attributes.Name == attributes.Name) {
      // A known name is replaced in place and passes to the new module, so purging the earlier
      // module no longer takes it out.
      c = {attributes, module};
      return;
    }
  p_waypointCommands.push_back({attributes, module});
}

void TZqHostScene::UnregisterWaypointCommand(const std::string& name) {
  std::erase_if(p_waypointCommands, [&](const TCommand& c) { return c.attributes.Name == name; });
}

std::vector<TZqWaypointCommandAttributes> TZqHostScene::GetWaypointCommands() const {
  std::vector<TZqWaypointCommandAttributes> commands;
  for (const TCommand& c : p_waypointCommands) commands.push_back(c.attributes);
  return commands;
}

int TZqHostScene::PurgeModule(TZqModuleTag module) { return ZqPurgeModule(p_waypointCommands, module); }

double TZqHostScene::GetLaneWidth() {
  // Asks the source directly, because World would raise without a project and Road would add a
  // road just for a query.
  TZqHostWorld* world = p_world();
  return world && !world->Roads().empty() ? world->Roads().front()->GetLaneWidth() : kDefaultLaneWidth;
}

TZqHostWorld& TZqHostScene::World() const {
  TZqHostWorld* world = p_world();
  if (!world) throw EZqError("no project is open");
  return *world;
}

// Const for the scene only: the first call on an empty world adds the default road to it.
TZqHostRoad& TZqHostScene::Road() const {
  TZqHostWorld& world = World();
  if (world.Roads().empty())
    return *world.AddRoad("Road 1", {}, kHeading, Pieces(kDefaultLength, 0), kDefaultLanes, kDefaultLaneWidth);
  return *world.Roads().front();
}

void TZqHostScene::SetRoad(double length, double curveRadius, int laneCount, double laneWidth) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
  if (!(curveRadius >= 0) || !std::isfinite(curveRadius)) throw EZqError("The road's radius must not be negative");
  if (!(laneWidth > 0) || !std::isfinite(laneWidth)) throw EZqError("The lane width must be positive");
  // Two lanes of 3.5 m need a radius above 7; 7 itself is refused. A straight road's 0 is exempt.
  if (curveRadius > 0 && curveRadius <= laneCount * laneWidth) throw EZqError("The road's radius must exceed its width");
  // Fetched after the checks above, so a refused argument leaves the world untouched.
  TZqHostWorld& world = World();
  if (world.Roads().empty())
    world.AddRoad("Road 1", {}, kHeading, Pieces(length, curveRadius), laneCount, laneWidth);
  else
    world.ReplaceRoad(1, {}, kHeading, Pieces(length, curveRadius), laneCount, laneWidth);
}

TZqHostCar* TZqHostScene::AddCar(const std::string& name, double distance, double speed, int lane) {
  if (name.empty()) throw EZqError("A car needs a name");
  if (FindCar(name)) throw EZqError("There is a car named \"" + name + "\" already");
  TZqHostRoad& road = Road();
  if (lane < 1 || lane > road.GetLaneCount())
    throw EZqError("The road has lanes 1 to " + std::to_string(road.GetLaneCount()) + ", not " + std::to_string(lane));
  // The end is excluded: on a road of 1000 m, 999.9 passes and 1000 does not. NaN fails as well.
  if (!(distance >= 0 && distance < road.GetLength()))
    throw EZqError("A car must stand on the road, 0 to " + FloatToStr(road.GetLength()) + " m along it");
  if (!std::isfinite(speed)) throw EZqError("A car's speed must be a number");
  // The lane number was checked above, so there is a lane to dereference. Traffic is placed by the
  // lane's own parameter, hence the conversion from road distance.
  TZqHostLane& onLane = *road.Lane(lane);
  return World().AddHostTraffic(name, nullptr, onLane, onLane.GetLaneParameter(distance), speed);
}

bool TZqHostScene::RemoveCar(const std::string& name) {
  TZqHostCar* car = FindCar(name);
  if (!car) return false;
  World().Remove(car);
  return true;
}

TZqHostCar* TZqHostScene::FindCar(const std::string& name) const {
  for (TZqHostCar* car : World().Cars())
    if (car->GetName() == name) return car;
  return nullptr;
}

std::vector<TZqHostCar*> TZqHostScene::Cars() const { return World().Cars(); }

void TZqHostScene::Clear() {
  // Cars returns a copy of the list, so removing cars does not disturb the loop.
  for (TZqHostCar* car : Cars()) World().Remove(car);
}

void TZqHostScene::SetDrivenCar(TZqHostCar* car) {
  TZqHostWorld& world = World();
  TZqHostCar* driven = world.DrivenCar();
  // Choosing the current car again must not stop and restart its drive.
  if (driven == car) return;
  world.StopDrive();
  // The car the user let go joins the traffic where it is.
  if (driven && !driven->Deleted()) {
    TZqLaneLocation at = world.Locate(driven->GetPosition());
    // Away from any lane there is nothing to follow, so the car is not handed to traffic.
    if (at.lane) {
      driven->SetTraffic(at.lane, at.t, driven->GetSpeedMetresPerSecond());
      driven->SetTrafficFlag(true);
    }
  }
  if (car) world.StartDrive(*car);
}

TZqHostCar* TZqHostScene::GetDrivenCar() const { return World().DrivenCar(); }

IZqMainDriver* TZqHostScene::GetMainDriver() const { return &World().Driver(); }

TZqHostCar* TZqHostScene::GetFrontVehicle() const { return World().FrontVehicle(); }

TPoint3D TZqHostScene::PositionAt(double distance, int lane) const {
  TZqHostLane* l = Road().Lane(lane);
  if (!l) throw EZqError("The road has no lane " + std::to_string(lane));
  return Road().GetPositionAtDistance(distance, l->RoadOffset());
}

std::string TZqHostScene::Describe() const {
  std::ostringstream out;
  auto number = [](double v) { return FormatFloat("0.##", v); };
  TZqHostWorld& world = World();
  for (TZqHostCar* car : world.Cars()) {
    const TPoint3D p = car->GetPosition();
    const TZqLaneLocation at = world.Locate(*car);
    // Lanes count from 1, so lane 0 at 0 m marks a car that is on no lane.
    out << "car " << car->GetName() << (car == world.DrivenCar() ? " (driven)" : "") << ": lane "
        << (at.lane ? at.lane->GetIndex() : 0) << ", " << number(at.lane ? at.lane->RoadDistance(at.t) : 0)
        << " m along, " << number(car->GetSpeedMetresPerSecond()) << " m/s at (" << number(p.x) << ", "
        << number(p.y) << ", " << number(p.z) << ")\n";
  }
  return out.str();
}
