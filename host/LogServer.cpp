/*
 * Calls the registered log methods once per logged frame and tells the per-object ones which
 * objects of the world to report, and as what. Registering and starting are separate: handlers sit
 * in four lists keyed by owner, while p_started counts starts by owner and kind, and a method runs
 * only when it is found in both. LogFrame() walks the lists in a fixed order. Each walk goes over
 * a copy of the owners and looks the entry up again, because a handler may change the lists while
 * it runs.
 */
#include "LogServer.h"

#include <algorithm>
#include <sstream>

#include "World.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"

namespace {

// An owner has at most one entry per list: adding again replaces the method where it stands, so
// the owner keeps its turn in the calling order.
template <class List, class Method>
void Put(List& list, const void* owner, Method method, TZqModuleTag module) {
  for (auto& h : list)
    if (h.owner == owner) {
      h.method = std::move(method);
      h.module = module;
      return;
    }
  list.push_back({owner, std::move(method), module});
}

template <class List>
void Drop(List& list, const void* owner) {
  std::erase_if(list, [&](const auto& h) { return h.owner == owner; });
}

// The owners of a list as it is now, so handlers may change it meanwhile.
template <class List>
std::vector<const void*> Owners(const List& list) {
  std::vector<const void*> owners;
  for (const auto& h : list) owners.push_back(h.owner);
  return owners;
}

// The pointer holds only until the list next changes, so callers copy what they need before
// calling out.
template <class List>
auto* Find(List& list, const void* owner) {
  for (auto& h : list)
    if (h.owner == owner) return &h;
  return static_cast<typename List::value_type*>(nullptr);
}

}  // namespace

std::string DescribeLogKinds(TLogExportOptions kinds) {
  // Indexed by the option's ordinal, so a new kind needs its code at the same position; a gap
  // would hand a null pointer to std::string.
  static const char* const codes[LOG_EXPORT_OPTION_COUNT] = {"uv", "fv", "so", "oo", "md", "mf"};
  std::string text;
  for (int k = 0; k < LOG_EXPORT_OPTION_COUNT; ++k)
    if (kinds.Contains(static_cast<TLogExportOption>(k))) text += (text.empty() ? "" : " ") + std::string(codes[k]);
  return text.empty() ? "none" : text;
}

int32_t TZqHostLogServer::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqLogServer>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostLogServer::AddFrameStartHandler(const void* owner, TZqLogFrameMethod method) {
  // The return address has to be read in the method the plug-in calls; read inside Put(), it could
  // lead to this module instead of the caller's.
  Put(p_frameStart, owner, std::move(method), ZqModuleOfCaller(__builtin_return_address(0)));
}
void TZqHostLogServer::RemoveFrameStartHandler(const void* owner) { Drop(p_frameStart, owner); }
void TZqHostLogServer::AddFrameStartExHandler(const void* owner, TZqLogFrameExMethod method) {
  Put(p_frameStartEx, owner, std::move(method), ZqModuleOfCaller(__builtin_return_address(0)));
}
void TZqHostLogServer::RemoveFrameStartExHandler(const void* owner) { Drop(p_frameStartEx, owner); }
void TZqHostLogServer::AddFrameEndHandler(const void* owner, TZqLogFrameMethod method) {
  Put(p_frameEnd, owner, std::move(method), ZqModuleOfCaller(__builtin_return_address(0)));
}
void TZqHostLogServer::RemoveFrameEndHandler(const void* owner) { Drop(p_frameEnd, owner); }

void TZqHostLogServer::AddLogCallback(const void* owner, TZqLogObjectMethod method, TLogExportOptions kinds,
                                      double radius) {
  TZqModuleTag module = ZqModuleOfCaller(__builtin_return_address(0));
  // Adding again replaces kinds and radius along with the method. The start count is kept apart,
  // so a started callback stays started.
  if (TCallback* c = Find(p_callbacks, owner)) {
    *c = {owner, std::move(method), kinds, radius, module};
    return;
  }
  p_callbacks.push_back({owner, std::move(method), kinds, radius, module});
}

int TZqHostLogServer::PurgeModule(TZqModuleTag module) {
  // Gathered before the purge, because afterwards the entries that link an owner to the module are
  // gone and its starts could not be found.
  std::vector<const void*> owners;
  auto note = [&](const auto& list) {
    for (const auto& h : list)
      if (module && h.module == module) owners.push_back(h.owner);
  };
  note(p_frameStart);
  note(p_frameStartEx);
  note(p_frameEnd);
  note(p_callbacks);
  int purged = ZqPurgeModule(p_frameStart, module) + ZqPurgeModule(p_frameStartEx, module) +
               ZqPurgeModule(p_frameEnd, module) + ZqPurgeModule(p_callbacks, module);
  // Its methods stay started no longer.
  std::erase_if(p_started, [&](const auto& entry) {
    return std::find(owners.begin(), owners.end(), entry.first.first) != owners.end();
  });
  return purged;
}

void TZqHostLogServer::RemoveLogCallback(const void* owner) { Drop(p_callbacks, owner); }

// Starts are counted, not switched: after two starts, one stop leaves a count of 1 and the method
// still runs. No handler needs to be registered yet.
void TZqHostLogServer::StartLogging(const TZqLogMethods& methods) {
  for (const TZqLogMethod& m : methods) ++p_started[{m.Owner, m.Kind}];
}

void TZqHostLogServer::StopLogging(const TZqLogMethods& methods) {
  for (const TZqLogMethod& m : methods) {
    auto it = p_started.find({m.Owner, m.Kind});
    // Erasing at zero keeps IsStarted() and IsLogging() right, as they look only at whether an
    // entry exists. A stop without a start is ignored.
    if (it != p_started.end() && --it->second <= 0) p_started.erase(it);
  }
}

bool TZqHostLogServer::IsStarted(const TZqLogMethod& method) const {
  return p_started.count({method.Owner, method.Kind}) != 0;
}

bool TZqHostLogServer::IsLogging() const { return !p_started.empty(); }

// The order is frame start, frame start with dt, objects, frame end. The frame counts even if no
// world is open. Each start is checked just before its call, so a handler can still stop one that
// comes later.
void TZqHostLogServer::LogFrame(double dt) {
  if (!IsLogging()) return;
  ++p_framesLogged;
  for (const void* owner : Owners(p_frameStart))
    if (auto* h = Find(p_frameStart, owner); h && IsStarted({owner, TZqLogMethodKind::FrameStart})) {
      TZqLogFrameMethod method = h->method;  // the handler may remove itself
      method();
    }
  for (const void* owner : Owners(p_frameStartEx))
    if (auto* h = Find(p_frameStartEx, owner); h && IsStarted({owner, TZqLogMethodKind::FrameStartEx})) {
      TZqLogFrameExMethod method = h->method;
      method(dt);
    }
  for (const void* owner : Owners(p_callbacks)) CallCallback(owner, dt);
  for (const void* owner : Owners(p_frameEnd))
    if (auto* h = Find(p_frameEnd, owner); h && IsStarted({owner, TZqLogMethodKind::FrameEnd})) {
      TZqLogFrameMethod method = h->method;
      method();
    }
}

void TZqHostLogServer::CallCallback(const void* owner, double dt) {
  TCallback* c = Find(p_callbacks, owner);
  if (!c || !IsStarted({owner, TZqLogMethodKind::Object})) return;
  // Copied because the callback may remove or replace its own entry and leave c dangling.
  TZqLogObjectMethod method = c->method;
  TLogExportOptions kinds = c->kinds;
  double radius = c->radius;

  TZqHostWorld* world = p_world();
  if (!world) return;
  TZqHostMovingObject* driven = world->DrivenCar();
  TZqHostMovingObject* front = world->FrontVehicle();
  TLogInstanceIdInformation info;
  info.ClientIndex = 0;
  info.ClientName = "Master";
  info.ClientVehicle = driven ? static_cast<IZqModelInstance*>(driven) : nullptr;

  // In multi-user mode each station logs its own car as its user's vehicle.
  std::vector<std::pair<int, TZqHostCar*>> stations;
  if (world->Cluster().ModeSet() && world->Cluster().GetMode() == 2 && kinds.Contains(loUserVehicle)) {
    // The index counts all stations from 1, those without a car too: if the second of three has
    // none, the others are 1 and 3. Index 0 is the master, whose driven car is left to the main
    // loop.
    int index = 0;
    for (const TZqHostCluster::TStation& s : world->Cluster().Stations()) {
      ++index;
      if (s.car && !s.car->Deleted() && s.car != driven) stations.emplace_back(index, s.car);
    }
  }
  auto station = [&](TZqHostMovingObject* car) {
    return std::any_of(stations.begin(), stations.end(), [&](const auto& s) { return s.second == car; });
  };

  // A callback may take objects out of the world meanwhile.
  for (TZqHostMovingObject* car : std::vector<TZqHostMovingObject*>(world->Movers())) {
    if (car->Deleted() || station(car)) continue;
    TLogExportOption kind;
    // The first kind that fits and was asked for wins. With so and oo and a radius of 200, a car
    // in front at 150 m is so, since fv was not asked for, and one at 250 m is oo. The driven car
    // is uv or nothing.
    if (car == driven) {
      if (!kinds.Contains(loUserVehicle)) continue;
      kind = loUserVehicle;
    } else if (car == front && kinds.Contains(loFrontVehicle)) {
      kind = loFrontVehicle;
    } else if (driven && kinds.Contains(loSurroundingObjects) &&
               Distance(car->GetPosition(), driven->GetPosition()) <= radius) {
      kind = loSurroundingObjects;
    } else if (kinds.Contains(loOtherObjects)) {
      kind = loOtherObjects;
    } else {
      continue;
    }
    info.Kind = kind;
    // Counts reports, not distinct objects: a car sent to two callbacks adds 2.
    ++p_objectsLogged;
    method(dt, static_cast<IZqModelInstance*>(car), info);
  }
  for (const auto& [index, car] : stations) {
    if (car->Deleted()) continue;
    TLogInstanceIdInformation own;
    own.Kind = loUserVehicle;
    own.ClientIndex = index;
    own.ClientName = world->Cluster().GetStationName(index);
    own.ClientVehicle = static_cast<IZqModelInstance*>(car);
    ++p_objectsLogged;
    method(dt, static_cast<IZqModelInstance*>(car), own);
  }
  auto counters = [&](const auto& list, TLogExportOption kind) {
    if (!kinds.Contains(kind)) return;
    info.Kind = kind;
    for (auto* counter : std::vector(list)) {
      if (counter->Deleted()) continue;
      ++p_objectsLogged;
      method(dt, static_cast<IZqDBObject*>(counter), info);
    }
  };
  counters(world->Areas(), loPedestrianAreas);
  counters(world->Lines(), loFluxLines);
}

std::vector<TZqHostLogServer::TCallbackInfo> TZqHostLogServer::Callbacks() const {
  std::vector<TCallbackInfo> result;
  for (const TCallback& c : p_callbacks)
    result.push_back({c.owner, c.kinds, c.radius, IsStarted({c.owner, TZqLogMethodKind::Object})});
  return result;
}

std::string TZqHostLogServer::Describe() const {
  std::ostringstream out;
  out << "log server: " << (IsLogging() ? "logging" : "idle") << ", " << p_framesLogged << " frame(s), "
      << p_objectsLogged << " object(s) logged\n";
  for (const TCallback& c : p_callbacks)
    out << "  callback: kinds " << DescribeLogKinds(c.kinds) << ", radius " << FloatToStr(c.radius) << " m, "
        << (IsStarted({c.owner, TZqLogMethodKind::Object}) ? "started" : "not started") << "\n";
  return out.str();
}
