/*
 * Keeps a scenario's events, each with named blocks of procedure bytes and groups of moving object
 * instances, and checks waypoints and weather settings. Bad values raise EZqError as they come in,
 * while lookups that miss return false, 0 or nullptr. Procedures are indexed from 0, but events,
 * moving objects and their instances count from 1.
 */
#include "Scenarios.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Cars.h"

TZqHostEvent::TZqHostEvent(const TGUID& guid, TZqHostScenario& owner, std::string name, double start, double end)
    : TZqHostDBObject(guid), p_owner(owner), p_name(std::move(name)), p_start(start), p_end(end) {
  // Written as !(start >= 0) so that NaN fails too; infinity passes that comparison and needs the
  // second test.
  if (!(start >= 0) || !std::isfinite(start)) throw EZqError("An event's start must be a time not below 0");
  // A negative end is accepted whatever the start, as only an end from 0 up is compared with it.
  // With start 5, an end of -1 or 5 passes and 4 throws.
  if (!std::isfinite(end) || (end >= 0 && end < start)) throw EZqError("An event cannot end before it starts");
}

bool TZqHostEvent::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqEvent>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

// The cast settles which interface the IZqUnknown pointer is taken from.
IZqUnknown* TZqHostEvent::GetOwner() { return static_cast<IZqScenarioClass*>(&p_owner); }

// On a bad index the caller's procedure is left untouched.
bool TZqHostEvent::GetProcedure(int index, TZqEventProcedure& procedure) {
  if (index < 0 || index >= static_cast<int>(p_procedures.size())) return false;
  procedure = p_procedures[static_cast<size_t>(index)];
  return true;
}

int TZqHostEvent::GetProcedureCountByName(const std::string& name) {
  return static_cast<int>(std::count_if(p_procedures.begin(), p_procedures.end(),
                                        [&](const TZqEventProcedure& p) { return p.Name == name; }));
}

bool TZqHostEvent::GetProcedureByName(const std::string& name, TZqEventProcedure& procedure) {
  for (const TZqEventProcedure& p : p_procedures)
    if (p.Name == name) {
      // Names may repeat, since AddProcedure doesn't check for duplicates; the earliest one added
      // wins here.
      procedure = p;
      return true;
    }
  return false;
}

void TZqHostEvent::AddProcedure(const std::string& name, const void* data, int size) {
  if (size < 0) throw EZqError("A procedure's size cannot be negative");
  // Null data is fine for size 0, which stores a procedure with no bytes. Otherwise the bytes are
  // copied, so the caller may free its buffer afterwards.
  if (size > 0 && !data) throw EZqError("A procedure of " + std::to_string(size) + " bytes needs its data");
  TZqEventProcedure p;
  p.Name = name;
  p.Data.resize(static_cast<size_t>(size));
  if (size > 0) std::memcpy(p.Data.data(), data, static_cast<size_t>(size));
  p_procedures.push_back(std::move(p));
}

bool TZqHostEvent::DeleteProcedure(const std::string& name) {
  // Removes every procedure of that name, so the indexes of later ones move down.
  return std::erase_if(p_procedures, [&](const TZqEventProcedure& p) { return p.Name == name; }) > 0;
}

void TZqHostEvent::AddMovingObject(std::vector<IZqMovingObjectInstance*> instances) {
  // Refusing empty lists and null entries means a nullptr from GetMovingObjectInstance can only
  // mean a number out of range.
  if (instances.empty() || std::find(instances.begin(), instances.end(), nullptr) != instances.end())
    throw EZqError("A moving object of an event needs its instances");
  p_objects.push_back(std::move(instances));
}

int TZqHostEvent::GetMovingObjectInstanceCount(int object) {
  if (object < 1 || object > static_cast<int>(p_objects.size())) return 0;
  return static_cast<int>(p_objects[static_cast<size_t>(object - 1)].size());
}

IZqMovingObjectInstance* TZqHostEvent::GetMovingObjectInstance(int object, int instance) {
  // The count is 0 for an object out of range, so this one test also guards the outer index below.
  if (instance < 1 || instance > GetMovingObjectInstanceCount(object)) return nullptr;
  return p_objects[static_cast<size_t>(object - 1)][static_cast<size_t>(instance - 1)];
}

bool TZqHostScenario::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqScenarioClass>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

IZqEvent* TZqHostScenario::GetEvent(int index) {
  if (index < 1 || index > static_cast<int>(p_events.size())) return nullptr;
  return p_events[static_cast<size_t>(index - 1)].get();
}

IZqCarInstance* TZqHostScenario::GetCar() { return p_car; }

TZqHostEvent* TZqHostScenario::AddEvent(const TGUID& guid, const std::string& name, double start, double end) {
  // The event is built before the list grows, so a refused start or end adds nothing. It keeps a
  // reference to this scenario.
  p_events.push_back(std::make_unique<TZqHostEvent>(guid, *this, name, start, end));
  return p_events.back().get();
}

bool TZqHostContext::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqContext>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
}

TZqHostWaypoint::TZqHostWaypoint(const TGUID& guid, const TPoint3D& position, double radius,
                                 std::vector<std::string> commands)
    : TZqHostDBObject(guid), p_position(position), p_radius(radius), p_commands(std::move(commands)) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    throw EZqError("A waypoint's position must be finite");
  // Zero, negative and NaN all fail the first test.
  if (!(radius > 0) || !std::isfinite(radius)) throw EZqError("A waypoint's radius must be positive");
}

int32_t TZqHostWeather::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqWeather>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// Hands the value back so that a setter can check and assign in one expression; a throw leaves the
// old setting in place.
double TZqHostWeather::Finite(double v) {
  if (!std::isfinite(v)) throw EZqError("A weather setting must be a finite number");
  return v;
}

float TZqHostWeather::Finite(float v) {
  if (!std::isfinite(v)) throw EZqError("A weather setting must be a finite number");
  return v;
}

float TZqHostWeather::GetWiperOrigin(int axis) {
  if (axis == 1) return p_originX;
  if (axis == 2) return p_originY;
  throw EZqError("The wiper origin has axes 1 and 2, not " + std::to_string(axis));
}

void TZqHostWeather::SetWiperOrigin(int axis, float value) {
  // Checked first because the choice below would take any axis other than 1 as Y: axis 3 would
  // overwrite p_originY.
  if (axis != 1 && axis != 2) throw EZqError("The wiper origin has axes 1 and 2, not " + std::to_string(axis));
  (axis == 1 ? p_originX : p_originY) = Finite(value);
}
