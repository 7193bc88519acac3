#include "Scene.h"

#include <cmath>
#include <numbers>
#include <sstream>

#include "ZqCore/ZqStrings.h"

int32_t TZqSceneCar::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqObject, IZqCarInstance>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

TZqHostScene::TZqHostScene() = default;

int32_t TZqHostScene::TMainDriver::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqMainDriver>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostScene::RegisterWaypointCommand(const TZqWaypointCommandAttributes& attributes) {
  for (TZqWaypointCommandAttributes& a : p_waypointCommands)
    if (a.Name == attributes.Name) {
      a = attributes;
      return;
    }
  p_waypointCommands.push_back(attributes);
}

void TZqHostScene::UnregisterWaypointCommand(const std::string& name) {
  std::erase_if(p_waypointCommands, [&](const TZqWaypointCommandAttributes& a) { return a.Name == name; });
}

void TZqHostScene::SetRoad(double length, double curveRadius, int laneCount, double laneWidth) {
  if (!(length > 0) || !std::isfinite(length)) throw EZqError("The road's length must be positive");
  if (!(curveRadius >= 0) || !std::isfinite(curveRadius)) throw EZqError("The road's radius must not be negative");
  if (laneCount < 1) throw EZqError("The road needs at least one lane");
  if (!(laneWidth > 0) || !std::isfinite(laneWidth)) throw EZqError("The lane width must be positive");
  if (curveRadius > 0 && length > 2 * std::numbers::pi * curveRadius)
    throw EZqError("A curved road cannot be longer than its circle");
  if (curveRadius > 0 && curveRadius <= laneCount * laneWidth)
    throw EZqError("The road's radius must exceed its width");
  p_length = length;
  p_radius = curveRadius;
  p_laneCount = laneCount;
  p_laneWidth = laneWidth;
  for (auto& car : p_cars) {
    car->p_distance = std::fmod(car->p_distance, p_length);
    car->p_lane = std::min(car->p_lane, p_laneCount);
    Place(*car);
  }
}

TPoint3D TZqHostScene::PositionAt(double distance, int lane) const {
  // Heading along +x with y up, +z lies to the right. Lane 1 is at the
  // right edge; the road's centre line is the path.
  double offset = p_laneCount * p_laneWidth / 2 - (lane - 0.5) * p_laneWidth;
  if (p_radius == 0) return {distance, 0, offset};
  // A left bend: the circle's centre lies at z = -radius.
  double angle = distance / p_radius;
  double r = p_radius + offset;
  return {r * std::sin(angle), 0, -p_radius + r * std::cos(angle)};
}

void TZqHostScene::Place(TZqSceneCar& car) const { car.p_position = PositionAt(car.p_distance, car.p_lane); }

TZqSceneCar* TZqHostScene::AddCar(const std::string& name, double distance, double speed, int lane) {
  if (name.empty()) throw EZqError("A car needs a name");
  if (FindCar(name)) throw EZqError("There is a car named \"" + name + "\" already");
  if (lane < 1 || lane > p_laneCount)
    throw EZqError("The road has lanes 1 to " + std::to_string(p_laneCount) + ", not " + std::to_string(lane));
  if (!(distance >= 0 && distance < p_length))
    throw EZqError("A car must stand on the road, 0 to " + FloatToStr(p_length) + " m along it");
  if (!std::isfinite(speed)) throw EZqError("A car's speed must be a number");
  p_cars.push_back(std::make_unique<TZqSceneCar>(p_nextID++, name, distance, speed, lane));
  Place(*p_cars.back());
  return p_cars.back().get();
}

bool TZqHostScene::RemoveCar(const std::string& name) {
  TZqSceneCar* car = FindCar(name);
  if (!car) return false;
  if (p_driven == car) p_driven = nullptr;
  std::erase_if(p_cars, [&](const auto& c) { return c.get() == car; });
  return true;
}

TZqSceneCar* TZqHostScene::FindCar(const std::string& name) const {
  for (const auto& car : p_cars)
    if (car->GetName() == name) return car.get();
  return nullptr;
}

std::vector<TZqSceneCar*> TZqHostScene::Cars() const {
  std::vector<TZqSceneCar*> cars;
  for (const auto& car : p_cars) cars.push_back(car.get());
  return cars;
}

void TZqHostScene::Clear() {
  p_driven = nullptr;
  p_cars.clear();
}

TZqSceneCar* TZqHostScene::GetFrontVehicle() const {
  if (!p_driven) return nullptr;
  TZqSceneCar* best = nullptr;
  double bestGap = 0;
  for (const auto& car : p_cars) {
    if (car.get() == p_driven || car->p_lane != p_driven->p_lane) continue;
    double gap = std::fmod(car->p_distance - p_driven->p_distance + p_length, p_length);
    if (gap > 0 && (!best || gap < bestGap)) {
      best = car.get();
      bestGap = gap;
    }
  }
  return best;
}

void TZqHostScene::Step(double dt) {
  for (auto& car : p_cars) {
    double d = std::fmod(car->p_distance + car->p_speed * dt, p_length);
    if (d < 0) d += p_length;
    car->p_distance = d;
    Place(*car);
  }
}

std::string TZqHostScene::Describe() const {
  std::ostringstream out;
  auto number = [](double v) { return FormatFloat("0.##", v); };
  for (const auto& car : p_cars) {
    TPoint3D p = car->p_position;
    out << "car " << car->GetName() << (car.get() == p_driven ? " (driven)" : "") << ": lane " << car->p_lane << ", "
        << number(car->p_distance) << " m along, " << number(car->p_speed) << " m/s at (" << number(p.x) << ", "
        << number(p.y) << ", " << number(p.z) << ")\n";
  }
  return out.str();
}
