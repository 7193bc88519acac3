/*
 * Keeps the running state of an open project (models, instances, roads, pedestrian counters,
 * traffic, scenarios and contexts) and tells plug-ins of changes through raised events. Instances
 * are made first and then listed, which puts them in the general list and in one list or more by
 * kind. Removal takes them out of those lists again, marks them deleted and then tells the
 * plug-ins. Step drives a frame in a fixed order: driver input, cars, returning traffic,
 * waypoints, move callbacks, counters, then scenario events. Since handlers may change the lists
 * during a walk, loops that call out tend to walk a copy.
 */
#include "World.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HostEditorForms.h"
#include "Terrain.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqHelmdeck.h"

namespace {

// A copy to walk while handlers change the list.
template <class T>
std::vector<T> Snapshot(const std::vector<T>& list) {
  return list;
}

}  // namespace

TZqHostWorld::TZqHostWorld(IZqApplicationServices& services, const TGUID& guid, TZqHostTerrain& terrain,
                           std::ostream& report)
    : p_services(services), p_guids(guid), p_terrain(terrain), p_report(report) {
  // In the VCL a speed button stays down only with a group index other than 0, and a lone button
  // in its group can come up again only with AllowAllUp. Both are therefore set before Down. Down
  // stands for moving traffic, as in SetTrafficPaused.
  p_trafficButton = Create<TSpeedButton>(nullptr);
  p_trafficButton->SetName("ButtonTrafficMovement");
  p_trafficButton->SetAllowAllUp(true);
  p_trafficButton->SetGroupIndex(1);
  p_trafficButton->SetDown(true);
}

TZqHostWorld::~TZqHostWorld() = default;

void TZqHostWorld::Report(const std::string& text) { p_report << "world: " << text << "\n"; }

// Must be called from inside a catch block, since both the text and the kept exception come from
// the one being handled. A null tag, or no function to name modules, is reported as the host.
void TZqHostWorld::CallbackFailed(const char* kind, TZqModuleTag module) {
  p_report << kind << " callback of " << (module && ZqModuleFileName ? ZqModuleFileName(module) : std::string("the host"))
           << " failed: " << DescribeCurrentException() << std::endl;
  // The first failure is kept for RaiseCallbackError. Later ones are reported but not kept until
  // that one has been raised or cleared.
  if (!p_callbackError) p_callbackError = std::current_exception();
}

void TZqHostWorld::RaiseCallbackError() {
  // While nested work runs the error stays stored, so a later call made at depth 0 can still raise
  // it.
  if (p_workDepth > 0 || p_closing || !p_callbackError) return;
  // The exchange empties the slot before the throw, so one failure is raised once and the next one
  // can be stored.
  std::rethrow_exception(std::exchange(p_callbackError, nullptr));
}

// ------------------------------------------------------------ resources

TZqHostThreeDeeModel* TZqHostWorld::AddModel(const std::string& name, int kind) {
  auto* model = Make<TZqHostThreeDeeModel>(p_guids.Next(), kind, name);
  p_models.push_back(model);
  return model;
}

TZqHostQuakeIII* TZqHostWorld::AddQuakeIII(const std::string& name) {
  auto* model = Make<TZqHostQuakeIII>(p_guids.Next(), name);
  p_quakes.push_back(model);
  return model;
}

TZqHostFBXScene* TZqHostWorld::AddFBXScene(const std::string& name) {
  auto* scene = Make<TZqHostFBXScene>(p_guids.Next(), name);
  p_fbxScenes.push_back(scene);
  return scene;
}

// Made on first need and kept. RemoveModel clears the pointer when this model goes, so the next
// call makes a fresh one.
TZqHostThreeDeeModel* TZqHostWorld::DefaultCarModel() {
  if (!p_defaultCarModel) p_defaultCarModel = AddModel("Car", ZqModelKind::Car);
  return p_defaultCarModel;
}

// Interface pointers to one object can differ in address, so ownership is decided by comparing
// GetSelf with the address of each resource's TZqHostDBObject base. Null belongs to no project.
bool TZqHostWorld::Owns(IZqModelResource* resource) const {
  if (!resource) return false;
  const void* self = resource->GetSelf();
  auto same = [&](auto* r) { return static_cast<const void*>(static_cast<TZqHostDBObject*>(r)) == self; };
  return std::any_of(p_models.begin(), p_models.end(), same) || std::any_of(p_quakes.begin(), p_quakes.end(), same) ||
         std::any_of(p_fbxScenes.begin(), p_fbxScenes.end(), same);
}

void TZqHostWorld::MergeResources(TZqHostThreeDeeModel* replaced, TZqHostThreeDeeModel* replacing) {
  ZQ_ASSERT(replaced && replacing);
  // Raised before the swap, so handlers still find the instances showing the replaced model.
  Raise<ZqEvent::ResourcesMerged>(static_cast<IZqDBObject*>(replaced), static_cast<IZqDBObject*>(replacing));
  for (TZqHostModelInstance* instance : p_all)
    if (instance->GetResource() == static_cast<IZqModelResource*>(replaced)) {
      // A car takes its model through SetVehicleModel, other instances through SetModelResource,
      // so the car has to be tested for first.
      if (auto* car = dynamic_cast<TZqHostCar*>(instance))
        car->SetVehicleModel(replacing);
      else
        instance->SetModelResource(replacing);
    }
  std::erase(p_models, replaced);
}

// Null or a model not in the three lists does nothing. Otherwise the model leaves its list and is
// marked deleted, the instances showing it let go of it, and the event comes last, when handlers
// no longer find it on an instance. The object itself must still be alive then, because the event
// hands it over.
void TZqHostWorld::RemoveModel(IZqModelResource* model) {
  if (!model) return;
  const void* self = model->GetSelf();
  auto same = [&](auto* r) { return static_cast<const void*>(static_cast<TZqHostDBObject*>(r)) == self; };
  const size_t removed = std::erase_if(p_models, same) + std::erase_if(p_quakes, same) + std::erase_if(p_fbxScenes, same);
  if (!removed) return;
  auto* gone = TZqHostDBObject::FromSelf(self);
  gone->MarkDeleted();
  if (p_defaultCarModel && same(p_defaultCarModel)) p_defaultCarModel = nullptr;
  // Trailers and unlisted instances too: nothing keeps pointing at it.
  for (const auto& o : p_objects) {
    auto* instance = dynamic_cast<TZqHostModelInstance*>(o.get());
    IZqModelResource* shown = instance ? instance->GetResource() : nullptr;
    if (!shown || shown->GetSelf() != self) continue;
    if (auto* car = dynamic_cast<TZqHostCar*>(instance)) car->SetVehicleModel(nullptr);
    instance->ForgetModel();
  }
  Raise<ZqEvent::ObjectRemoved>(static_cast<IZqObject*>(static_cast<IZqDBObject*>(gone)));
}

// ------------------------------------------------------------ instances

void TZqHostWorld::StatusChanged(TZqHostModelInstance& instance, int kind) {
  // Instances outside the project and trailers change silently. The kinds passed in here are 0
  // when an instance is listed and 2 when it is removed.
  if (instance.List() == TZqInstanceList::None || instance.List() == TZqInstanceList::Trailer) return;
  Raise<ZqEvent::ModelStatusChange>(kind, static_cast<IZqModelResourceInstance*>(&instance),
                                    static_cast<IZqModelStatus*>(&instance));
}

// Brings an instance into the project, once: a deleted or already listed one is refused before a
// list is touched. The list value must match the real type, because the casts below are unchecked.
// Characters and cars also join p_movers, which is what the waypoints look at. The status event
// comes last, when the instance is in its lists.
void TZqHostWorld::List(TZqHostModelInstance* instance, TZqInstanceList list) {
  ZQ_ASSERT(instance != nullptr && list != TZqInstanceList::None);
  if (instance->Deleted()) throw EZqError("A deleted instance cannot join the project again");
  if (instance->List() != TZqInstanceList::None) throw EZqError("The instance is in the project already");
  instance->SetList(list);
  p_all.push_back(instance);
  switch (list) {
    case TZqInstanceList::Model: p_modelInstances.push_back(instance); break;
    case TZqInstanceList::Roadside: p_roadside.push_back(instance); break;
    case TZqInstanceList::Character:
      p_characters.push_back(static_cast<TZqHostCharacter*>(instance));
      p_movers.push_back(static_cast<TZqHostMovingObject*>(instance));
      break;
    case TZqInstanceList::Car:
      p_cars.push_back(static_cast<TZqHostCar*>(instance));
      p_movers.push_back(static_cast<TZqHostMovingObject*>(instance));
      break;
    case TZqInstanceList::Moving: p_movers.push_back(static_cast<TZqHostMovingObject*>(instance)); break;
    case TZqInstanceList::None:
    case TZqInstanceList::Trailer: break;
  }
  StatusChanged(*instance, 0);
}

TZqHostModelInstance* TZqHostWorld::AddModelInstance(IZqModelResource* model, const TPoint3D& position, bool roadside) {
  if (model && !Owns(model)) throw EZqError("The model belongs to another project");
  auto* instance = Make<TZqHostModelInstance>(*this, p_guids.Next(), p_nextID++, model);
  instance->SetPosition(position);
  List(instance, roadside ? TZqInstanceList::Roadside : TZqInstanceList::Model);
  return instance;
}

// The object is made but not listed, so no status event is raised and it is not in p_all or
// p_movers until List is called with it.
TZqHostMovingObject* TZqHostWorld::CreateMovingObject(IZqModelResource* model, bool transient) {
  if (model && !Owns(model)) throw EZqError("The model belongs to another project");
  auto* object = Make<TZqHostMovingObject>(*this, p_guids.Next(), p_nextID++, model);
  object->SetTransient(transient);
  object->SetMoving(true);
  return object;
}

TZqHostCharacter* TZqHostWorld::CreateCharacter(IZqQuakeIII* md3, IZqFBXScene* fbx, bool transient) {
  // The two negations are equal when both models are given or neither is, so exactly one of them
  // passes.
  if (!md3 == !fbx) throw EZqError("A character shows one MD3 model or one FBX scene");
  if (!Owns(md3 ? static_cast<IZqModelResource*>(md3) : fbx)) throw EZqError("The model belongs to another project");
  auto* character = Make<TZqHostCharacter>(*this, p_guids.Next(), p_nextID++, md3, fbx);
  character->SetTransient(transient);
  character->SetMoving(true);
  return character;
}

TZqHostCharacter* TZqHostWorld::CreateCharacterWithoutModel() {
  auto* character = Make<TZqHostCharacter>(*this, p_guids.Next(), p_nextID++, nullptr, nullptr);
  character->SetMoving(true);
  return character;
}

// Without a model the car gets the default one. A given model must be owned here, offer
// IZqThreeDeeStudio and be of a vehicle kind. The checks come before the car is made, so a refusal
// uses up no ID.
TZqHostCar* TZqHostWorld::CreateCar(IZqModelResource* model, const TPoint3D& position, double yaw) {
  if (model && !Owns(model)) throw EZqError("The model belongs to another project");
  auto* studio = model ? Supports<IZqThreeDeeStudio>(model) : DefaultCarModel();
  if (!studio || !IsVehicleKind(studio->GetKind())) throw EZqError("A car needs a vehicle model");
  return MakeCar(studio, position, yaw);
}

TZqHostCar* TZqHostWorld::CreateCarWithoutModel(const TPoint3D& position, double yaw) {
  return MakeCar(nullptr, position, yaw);
}

TZqHostCar* TZqHostWorld::MakeCar(IZqThreeDeeStudio* model, const TPoint3D& position, double yaw) {
  auto* car = Make<TZqHostCar>(*this, p_guids.Next(), p_nextID++, model);
  // Yaw and position are set before List, so handlers of the status event already see the car in
  // its place.
  car->SetYawAngle(yaw);
  car->SetPosition(position);
  List(car, TZqInstanceList::Car);
  return car;
}

TZqHostModelInstance* TZqHostWorld::MakeTrailer(IZqThreeDeeStudio* model) {
  auto* trailer = Make<TZqHostModelInstance>(*this, p_guids.Next(), p_nextID++, model);
  // The mark is set directly instead of through List: a trailer is in none of the instance lists
  // and raises no status event. It is removed along with its car in RemoveNow.
  trailer->SetList(TZqInstanceList::Trailer);
  return trailer;
}

TZqHostCar* TZqHostWorld::AddTrafficVehicle(IZqModelResource* model, TZqHostLane& lane, double t, double speed) {
  TZqHostCar::CheckSpeed(speed);
  // Written as a negated range test so that a NaN is refused too. Both ends of the lane are
  // allowed.
  if (!(t >= 0 && t <= lane.GetLength()))
    throw EZqError("A traffic vehicle must stand on its lane, 0 to " + std::to_string(lane.GetLength()) + " m along");
  TZqHostCar* car = CreateCar(model, {}, 0);
  car->SetTraffic(&lane, t, speed);
  car->SetTrafficFlag(true);
  return car;
}

TZqHostCar* TZqHostWorld::AddHostTraffic(const std::string& name, IZqModelResource* model, TZqHostLane& lane,
                                          double t, double speed) {
  TZqHostCar* car = AddTrafficVehicle(model, lane, t, speed);
  car->SetName(name);
  // The road is remembered by GUID and the lane by index, not by pointer, so the entry still finds
  // its lane after ReplaceRoad, which keeps the GUID.
  p_hostTraffic.push_back({name, model, lane.Road().GetGUID(), lane.GetIndex(), t, speed, car});
  return car;
}

// Looks among the listed instances first, then through p_objects, which also reaches instances
// that are in no list, such as trailers. Answers nullptr for null, for something that is no
// IZqDBObject and for an object that is no model instance.
TZqHostModelInstance* TZqHostWorld::Find(IZqUnknown* object) const {
  auto* db = Supports<IZqDBObject>(object);
  if (!db) return nullptr;
  const void* self = db->GetSelf();
  for (TZqHostModelInstance* instance : p_all)
    if (static_cast<const void*>(static_cast<TZqHostDBObject*>(instance)) == self) return instance;
  for (const auto& o : p_objects)
    if (static_cast<const void*>(o.get()) == self) return dynamic_cast<TZqHostModelInstance*>(o.get());
  return nullptr;
}

// Drops the references to the instance from the lists, the waypoints' inside sets, the followed
// object and the scenarios' cars. The instance's own List mark stays as it was, which RemoveNow
// needs: StatusChanged would stay silent for an instance marked None.
void TZqHostWorld::Unlist(TZqHostModelInstance* instance) {
  std::erase(p_all, instance);
  std::erase(p_modelInstances, instance);
  std::erase(p_roadside, instance);
  std::erase_if(p_characters, [&](TZqHostCharacter* c) { return c == instance; });
  std::erase_if(p_cars, [&](TZqHostCar* c) { return c == instance; });
  std::erase_if(p_movers, [&](TZqHostMovingObject* m) { return m == instance; });
  for (TZqHostWaypoint* w : p_waypoints) std::erase(w->inside, instance->GetSelf());
  if (p_followed && p_followed->GetSelf() == instance->GetSelf()) p_followed = nullptr;
  for (const auto& s : p_scenarios)
    if (s->Car() == instance) s->SetCar(nullptr);
}

void TZqHostWorld::Remove(TZqHostModelInstance* instance) {
  Working([&] { RemoveNow(instance); });
}

// Does nothing for null, for an instance already deleted or for one that is not among p_objects.
// It calls itself for a trailer. Counters, traffic entries and lists forget the instance before it
// is marked deleted, and the events come after that, so handlers see a project without it and a
// repeated removal from a handler returns at once.
void TZqHostWorld::RemoveNow(TZqHostModelInstance* instance) {
  if (!instance || instance->Deleted()) return;
  const bool known = std::any_of(p_objects.begin(), p_objects.end(),
                                 [&](const auto& o) { return o.get() == static_cast<TZqHostDBObject*>(instance); });
  if (!known) return;
  // A car's trailer goes first.
  if (auto* car = dynamic_cast<TZqHostCar*>(instance); car && car->Trailer()) RemoveNow(car->Trailer());
  // When the instance is itself a trailer, the car pulling it lets go of it here. The car is still
  // in p_cars at this point, even when its own removal caused this one.
  for (TZqHostCar* car : p_cars)
    if (car->Trailer() == instance) car->DropTrailer();
  const bool listed = instance->List() != TZqInstanceList::None;
  if (auto* character = dynamic_cast<TZqHostCharacter*>(instance))
    for (TZqHostFluxLine* line : p_lines) line->Forget(character);
  if (auto* car = dynamic_cast<TZqHostCar*>(instance)) p_cluster.Forget(car);
  // Removing a host traffic car for good also drops its definition, so it does not come back.
  // ClearTraffic avoids this by setting the definition's car to null beforehand.
  std::erase_if(p_hostTraffic, [&](const TTrafficDefinition& d) { return d.car == instance; });
  Unlist(instance);
  instance->MarkDeleted();
  // The car is already marked deleted when the StopDriving handlers run.
  if (p_driven && static_cast<TZqHostModelInstance*>(p_driven) == instance) EndDrive(true);
  if (listed) {
    Raise<ZqEvent::ObjectRemoved>(static_cast<IZqObject*>(static_cast<IZqModelInstance*>(instance)));
    StatusChanged(*instance, 2);
  }
  instance->Announce();
  // Last, so that the instance's callbacks are still in place while the removal events and
  // Announce run.
  instance->DropCallbacks();
}

// ------------------------------------------------------------ pedestrian counters

TZqHostDensityArea* TZqHostWorld::AddArea(const std::string& name, double x0, double z0, double x1, double z1) {
  // Checked before a GUID or an ID is used up.
  TZqHostDensityArea probe(TGUID{}, 0, name, x0, z0, x1, z1);
  auto* area = Make<TZqHostDensityArea>(p_guids.Next(), p_nextID++, name, x0, z0, x1, z1);
  p_areas.push_back(area);
  // Counted at once, so the area shows the right number before the next simulation step.
  int count = 0;
  for (TZqHostCharacter* c : p_characters)
    if (!c->Deleted() && area->Contains(c->GetPosition())) ++count;
  area->SetCount(count);
  return area;
}

TZqHostFluxLine* TZqHostWorld::AddLine(const std::string& name, double x0, double z0, double x1, double z1) {
  TZqHostFluxLine probe(TGUID{}, 0, name, x0, z0, x1, z1);
  auto* line = Make<TZqHostFluxLine>(p_guids.Next(), p_nextID++, name, x0, z0, x1, z1);
  p_lines.push_back(line);
  // Gives the line a position for each living character now instead of at the next
  // CountPedestrians.
  for (TZqHostCharacter* c : p_characters)
    if (!c->Deleted()) line->Track(c, c->GetPosition());
  return line;
}

void TZqHostWorld::Remove(TZqHostPedestrianCounter* counter) {
  if (!counter || counter->Deleted()) return;
  // The counter's kind is not known here, so both lists are searched. The addition makes sure both
  // erases run, and a counter in neither list is left alone.
  const bool known = std::erase(p_areas, counter) + std::erase(p_lines, counter) > 0;
  if (!known) return;
  counter->MarkDeleted();
  Raise<ZqEvent::ObjectRemoved>(static_cast<IZqObject*>(static_cast<IZqDBObject*>(counter)));
}

// Areas are counted afresh from the current positions, while lines are handed each position and
// keep their own record per character, which RemoveNow clears with Forget.
void TZqHostWorld::CountPedestrians() {
  for (TZqHostDensityArea* area : p_areas) {
    int count = 0;
    for (TZqHostCharacter* c : p_characters)
      if (!c->Deleted() && area->Contains(c->GetPosition())) ++count;
    area->SetCount(count);
  }
  for (TZqHostFluxLine* line : p_lines)
    for (TZqHostCharacter* c : p_characters)
      if (!c->Deleted()) line->Track(c, c->GetPosition());
}

// ------------------------------------------------------------ roads and ground

TZqHostRoad* TZqHostWorld::AddRoad(const std::string& name, const TPoint3D& start, double heading,
                                   std::vector<TZqHostRoad::TPiece> pieces, int laneCount, double laneWidth,
                                   int directionCount) {
  // Replaced and deleted roads count as well, so an ID is not given out twice. With 3 roads
  // present and 1 old one the next ID is 5, though the new road's index is 4.
  const int id = static_cast<int>(p_roads.size() + p_oldRoads.size()) + 1;
  p_roads.push_back(std::make_unique<TZqHostRoad>(p_guids.Next(), id, name, start, heading, std::move(pieces),
                                                  laneCount, laneWidth, directionCount));
  p_roads.back()->SetHome(&p_guids, p_planToScene);
  p_roads.back()->SetGround(&p_terrain);
  return p_roads.back().get();
}

TZqHostRoad* TZqHostWorld::AddNewRoad() {
  // The same sum as in AddRoad, so the number in the name equals the ID the road gets.
  const int id = static_cast<int>(p_roads.size() + p_oldRoads.size()) + 1;
  return AddRoad("Road " + std::to_string(id), {0, 0, 0}, 0, {{1, 0}}, 2, 3.5, 2);
}

void TZqHostWorld::SetPlanToScene(std::function<void(double& x, double& z)> planToScene) {
  p_planToScene = std::move(planToScene);
  for (const auto& road : p_roads) road->SetHome(&p_guids, p_planToScene);
}

// Indexes start at 1. The road object moves to p_oldRoads instead of being freed, so pointers to
// it or its lanes stay valid. The event carries the index the road had; roads behind it have moved
// down by one.
void TZqHostWorld::DeleteRoad(int index) {
  if (index < 1 || index > static_cast<int>(p_roads.size())) throw EZqError("No road " + std::to_string(index));
  auto at = p_roads.begin() + (index - 1);
  TZqHostRoad* road = at->get();
  road->MarkDeleted();
  p_oldRoads.push_back(std::move(*at));
  p_roads.erase(at);
  Raise<ZqEvent::ProjectRoadNotify>(ZqRoadNotify::Deleted, static_cast<IZqRoad*>(road), static_cast<IZqRoad*>(nullptr),
                                    index);
}

void TZqHostWorld::MergeRoads(int into, int other) {
  const int count = static_cast<int>(p_roads.size());
  if (into < 1 || into > count || other < 1 || other > count || into == other)
    throw EZqError("Cannot merge road " + std::to_string(other) + " into road " + std::to_string(into));
  // Taken as a pointer before the erase, since the index may shift: merging road 1 into road 3
  // leaves the kept road at index 2. The event still carries the old index of the road that went.
  TZqHostRoad* kept = p_roads[static_cast<size_t>(into - 1)].get();
  auto at = p_roads.begin() + (other - 1);
  TZqHostRoad* gone = at->get();
  gone->MarkDeleted();
  p_oldRoads.push_back(std::move(*at));
  p_roads.erase(at);
  Raise<ZqEvent::ProjectRoadNotify>(ZqRoadNotify::Merged, static_cast<IZqRoad*>(kept), static_cast<IZqRoad*>(gone),
                                    other);
}

TZqHostSection* TZqHostWorld::AddSection(const std::string& name) {
  // Counts the sections ever made, not those present, so a default name is not repeated. After
  // making three and deleting one, the next is called Section 4 although its index is 3.
  ++p_sectionsMade;
  TZqHostSection* section =
      Make<TZqHostSection>(p_guids.Next(), p_sectionsMade, name.empty() ? "Section " + std::to_string(p_sectionsMade) : name);
  p_sections.push_back(section);
  return section;
}

// Indexes start at 1, and one out of range gives nullptr. DeleteSection then does nothing, while
// ExchangeSection throws.
TZqHostSection* TZqHostWorld::Section(int index) const {
  if (index < 1 || index > static_cast<int>(p_sections.size())) return nullptr;
  return p_sections[static_cast<size_t>(index - 1)];
}

void TZqHostWorld::DeleteSection(int index) {
  TZqHostSection* section = Section(index);
  if (!section) return;
  section->MarkDeleted();
  p_sections.erase(p_sections.begin() + (index - 1));
}

// A new index of 0 means that the old section is replaced by none. Both sections are looked up
// before anything changes, because deleting the old one shifts the indexes behind it. The roads
// switch over before the old section goes, and the event still passes it, so the object has to
// outlive its place in the list.
void TZqHostWorld::ExchangeSection(int oldIndex, int newIndex) {
  TZqHostSection* oldSection = Section(oldIndex);
  TZqHostSection* newSection = newIndex == 0 ? nullptr : Section(newIndex);
  if (!oldSection || (newIndex != 0 && !newSection) || oldSection == newSection)
    throw EZqError("Cannot exchange section " + std::to_string(oldIndex) + " for section " + std::to_string(newIndex));
  for (const auto& road : p_roads) road->ExchangeSection(oldSection, newSection);
  DeleteSection(oldIndex);
  Raise<ZqEvent::ProjectSectionExchange>(static_cast<IZqSection*>(oldSection), static_cast<IZqSection*>(newSection));
}

// Builds a new road under the old GUID, ID and name, so whoever looks the road up by GUID finds
// the new one at the same index. The old road is kept in p_oldRoads, where pointers to it stay
// valid.
TZqHostRoad* TZqHostWorld::ReplaceRoad(int index, const TPoint3D& start, double heading,
                                       std::vector<TZqHostRoad::TPiece> pieces, int laneCount, double laneWidth,
                                       int directionCount) {
  if (index < 1 || index > static_cast<int>(p_roads.size())) throw EZqError("No road " + std::to_string(index));
  auto& slot = p_roads[static_cast<size_t>(index - 1)];
  auto road = std::make_unique<TZqHostRoad>(slot->GetGUID(), slot->GetID(), slot->GetName(), start, heading,
                                            std::move(pieces), laneCount, laneWidth, directionCount);
  road->SetGround(&p_terrain);
  // The cars move over while the slot still holds the old road, as that is what they are matched
  // against.
  for (TZqHostCar* car : p_cars) {
    TZqHostLane* lane = car->TrafficLane();
    if (!lane || &lane->Road() != slot.get()) continue;
    // A car on lane 4 goes to lane 2 if the new road has only two. Its distance wraps round the
    // new length: 250 m along on a lane now 200 m long becomes 50 m.
    TZqHostLane* now = road->Lane(std::min(lane->GetIndex(), laneCount));
    car->SetTraffic(now, std::fmod(car->TrafficT(), now->GetLength()), car->GetSpeedMetresPerSecond());
  }
  p_oldRoads.push_back(std::move(slot));
  slot = std::move(road);
  return slot.get();
}

TZqHostIntersection* TZqHostWorld::AddIntersection(const std::string& name, const TPoint3D& centre, double radius) {
  p_intersections.push_back(std::make_unique<TZqHostIntersection>(
      p_guids.Next(), static_cast<int>(p_intersections.size()) + 1, name, centre, radius));
  p_intersections.back()->SetGround(&p_terrain);
  return p_intersections.back().get();
}

HeightResultArrayType TZqHostWorld::Heights(double x, double z, int kinds) {
  HeightResultArrayType all;
  // The mask has one bit per ground kind, at the position given by the kind's number.
  auto wanted = [&](int kind) { return (kinds >> kind) & 1; };
  if (wanted(ZqGround::Terrain)) {
    double h = 0;
    if (p_terrain.HeightAt(x, z, h)) all.push_back({h, ZqGround::Terrain, nullptr, 0, nullptr});
  }
  if (wanted(ZqGround::Road))
    for (const auto& road : p_roads) {
      // The point is projected with height 0. A road counts when the point lies between its ends
      // and within half its width of the axis, so up to 3.5 m to either side for a width of 7 m.
      TZqHostRoad::TProjection p = road->Project({x, 0, z}, 0);
      if (!p.Beyond && std::abs(p.Offset) <= road->Width() / 2)
        all.push_back({road->HeightAt(p.Distance, x, z), ZqGround::Road, road.get(), p.Distance, nullptr});
    }
  // An intersection's centre height is an offset above the ground at the point: ground at 12 m and
  // a centre height of 0.1 give 12.1 m.
  if (wanted(ZqGround::Intersection))
    for (const auto& i : p_intersections)
      if (i->Covers(x, z))
        all.push_back({p_terrain.GroundAt(x, z) + i->Centre().y, ZqGround::Intersection, nullptr, 0, i.get()});
  // At equal heights an intersection lies on its road, a road on the terrain.
  std::stable_sort(all.begin(), all.end(), [](const HeightResultType& a, const HeightResultType& b) {
    return a.Height != b.Height ? a.Height > b.Height : a.Kind > b.Kind;
  });
  return all;
}

// Answers the highest surface at the point, so below a bridge it gives the bridge. GroundHeights
// is the one that can take the previous height into account. Where nothing lies, the answer is 0.
double TZqHostWorld::GroundHeight(double x, double z) {
  if (p_roads.empty() && p_intersections.empty()) {
    int32_t nx = 0, nz = 0;
    p_terrain.GetGridSize(nx, nz);
    if (nx < 2 || nz < 2) return 0;  // nothing to stand on but the ground plane
  }
  HeightResultArrayType all = Heights(x, z, ZqGround::AllKinds);
  return all.empty() ? 0 : all.front().Height;
}

// Heights come sorted from the top, so the first one that passes is the highest within reach. With
// surfaces at 6 and 0, a previous height of 0.2 and a step of 0.5, the limit is 0.7 and 0 is
// chosen, which keeps an object under a bridge. On false, best is left untouched, but the full
// list is filled either way.
bool TZqHostWorld::GroundHeights(HeightResultType& best, HeightResultArrayType& all, const TPoint3D& point,
                                 double previousY, bool usePrevious, double step, int kinds) {
  all = Heights(point.x, point.z, kinds);
  for (const HeightResultType& h : all)
    if (!usePrevious || h.Height <= previousY + step) {
      best = h;
      return true;
    }
  return false;
}

// Finds the lane with the smallest sideways offset over all roads. There is no limit on that
// offset, so a car far off the road still gets a lane, and callers must look at the offset if it
// matters. A NaN means the point has no place along that lane. At equal offsets the first lane
// found stays.
TZqLaneLocation TZqHostWorld::Locate(const TPoint3D& position, double hint) const {
  TZqLaneLocation best;
  double bestOffset = std::numeric_limits<double>::infinity();
  for (const auto& road : p_roads)
    for (int i = 1; i <= road->GetLaneCount(); ++i) {
      TZqHostLane* lane = road->Lane(i);
      double offset = 0;
      const double t = lane->ProjectPoint(position, hint, offset);
      if (std::isnan(t) || std::abs(offset) >= bestOffset) continue;
      best = {lane, t, offset};
      bestOffset = std::abs(offset);
    }
  return best;
}

TZqLaneLocation TZqHostWorld::Locate(TZqHostCar& car) const {
  // A traffic car already knows its lane and distance, so nothing needs to be searched and its
  // offset counts as 0.
  if (TZqHostLane* lane = car.TrafficLane()) return {lane, car.TrafficT(), 0};
  return Locate(car.GetPosition());
}

bool TZqHostWorld::InIntersection(const TPoint3D& position) const {
  return std::any_of(p_intersections.begin(), p_intersections.end(),
                     [&](const auto& i) { return i->Covers(position.x, position.z); });
}

// ------------------------------------------------------------ driving

void TZqHostWorld::StartDrive(TZqHostCar& car) {
  if (car.Deleted()) throw EZqError("A deleted car cannot be driven");
  if (p_driven == &car) return;
  EndDrive(true);
  car.SetTraffic(nullptr, 0, 0);
  car.SetTrafficFlag(false);
  p_driven = &car;
  car.SetDriven(true);
  p_driver.TakeCar(car);
  Raise<ZqEvent::StartDriving>(static_cast<IZqCarInstance*>(&car));
}

void TZqHostWorld::EndDrive(bool flag) {
  TZqHostCar* car = p_driven;
  if (!car) return;
  // Cleared before the event and the helmdeck call, so a handler that ends the drive again finds
  // nothing to do.
  p_driven = nullptr;
  car->SetDriven(false);
  Raise<ZqEvent::StopDriving>(static_cast<IZqCarInstance*>(car));
  if (theHelmdeck) theHelmdeck->StopDriving(flag);
}

// The flag is true only while no scenario is running.
void TZqHostWorld::StopDrive() { EndDrive(p_scenario == nullptr); }

TZqHostCar* TZqHostWorld::FrontVehicle() const {
  if (!p_driven) return nullptr;
  TZqLaneLocation me = Locate(*p_driven);
  if (!me.lane) return nullptr;
  const double length = me.lane->GetLength();
  TZqHostCar* best = nullptr;
  double bestGap = 0;
  for (TZqHostCar* car : p_cars) {
    if (car == p_driven) continue;
    TZqLaneLocation at = Locate(*car);
    if (at.lane != me.lane) continue;
    // The lane is treated as a loop. On a lane of 500 m with the driven car at 480 and another at
    // 20, the gap is 40 m. A car at exactly the same distance gives 0 and is passed over.
    const double gap = std::fmod(at.t - me.t + length, length);
    if (gap > 0 && (!best || gap < bestGap)) {
      best = car;
      bestGap = gap;
    }
  }
  return best;
}

void TZqHostWorld::SetViewMode(const DriverDataType& request, int mode) {
  if (mode == ZQ_VIEW_MODE_DRIVE) {
    TZqHostRoad* road = nullptr;
    for (const auto& r : p_roads)
      if (r->GetSelf() == request.Road) road = r.get();
    if (!road) throw EZqError("The drive's road is not in the project");
    // Backwards: on a road of two directions the lane of the other half
    // that mirrors the one asked for, which runs from the road's end; on a
    // one-way road the lane asked for, from its end and facing back.
    const bool forwards = request.DriveForwards != 0;
    const bool otherHalf = !forwards && road->GetDirectionCount() >= 2;
    // On a road with 4 lanes, lane 1 driven backwards becomes lane 4, and lane 2 becomes lane 3.
    const int number = otherHalf ? road->GetLaneCount() + 1 - request.Lane : request.Lane;
    TZqHostLane* lane = road->Lane(number);
    if (!lane) throw EZqError("The drive's road has no lane " + std::to_string(request.Lane));
    const double along = std::clamp(request.Distance, 0.0, lane->GetLength());
    const bool fromEnd = !forwards && !otherHalf;
    TZqLaneFrame frame;
    if (!lane->GetFrame(fromEnd ? lane->GetLength() - along : along, ZQ_FRAME_POSITION | ZQ_FRAME_DIRECTION, frame))
      throw EZqError("The drive starts off its lane");
    const TPoint3D facing = fromEnd ? -frame.Direction : frame.Direction;
    // Raised only once the road, the lane and the start point were found, so a request refused for
    // one of those reaches no handler.
    Raise<ZqEvent::SetDriverData>(request);
    // The yaw is measured from the z axis towards x, in radians: facing along +z gives 0, along +x
    // a quarter turn.
    TZqHostCar* car = CreateCar(request.CarModel, frame.Position, std::atan2(facing.x, facing.z));
    // Set before StartDrive, so its handlers already find the new mode.
    p_viewMode = mode;
    StartDrive(*car);
    return;
  }
  p_viewMode = mode;
}

// ------------------------------------------------------------ traffic

void TZqHostWorld::StartTraffic() {
  if (p_trafficRunning) return;
  p_trafficRunning = true;
  Raise<ZqEvent::TrafficStarted>();
}

void TZqHostWorld::StopTraffic() {
  if (!p_trafficRunning) return;
  p_trafficRunning = false;
  Raise<ZqEvent::TrafficStopped>();
}

// Pausing is separate from running: traffic moves only while it has been started and is not
// paused. An unchanged value raises nothing.
void TZqHostWorld::SetTrafficPaused(bool paused) {
  if (paused == p_trafficPaused) return;
  p_trafficPaused = paused;
  p_trafficButton->SetDown(!paused);
  Raise<ZqEvent::TrafficMovementButton>(p_trafficButton.get());
}

void TZqHostWorld::ClearTraffic() {
  // Collected first, because RemoveNow takes cars out of p_cars.
  std::vector<TZqHostCar*> traffic;
  for (TZqHostCar* car : p_cars)
    if (car->TrafficLane()) traffic.push_back(car);
  // The host's own traffic is kept where it went.
  for (TTrafficDefinition& d : p_hostTraffic)
    if (d.car && d.car->TrafficLane()) {
      TZqHostLane* lane = d.car->TrafficLane();
      d.road = lane->Road().GetGUID();
      d.lane = lane->GetIndex();
      d.t = d.car->TrafficT();
      d.speed = d.car->GetSpeedMetresPerSecond();
      // Cutting the link keeps the definition alive when the car is removed below, and marks it as
      // waiting for ReturnTraffic.
      d.car = nullptr;
    }
  Working([&] {
    for (TZqHostCar* car : traffic) RemoveNow(car);
  });
}

// Puts the traffic cars back on their lanes at their present distance, then notes whether host
// traffic is waiting. The cars themselves are made later by ReturnTraffic, which Step calls.
void TZqHostWorld::RefreshTraffic() {
  for (TZqHostCar* car : p_cars)
    if (car->TrafficLane()) car->PlaceAt(car->TrafficT());
  p_trafficToReturn = std::any_of(p_hostTraffic.begin(), p_hostTraffic.end(),
                                  [](const TTrafficDefinition& d) { return !d.car; });
}

void TZqHostWorld::ReturnTraffic() {
  if (!p_trafficToReturn || p_services.GetSimulationSwitch(1)) return;
  // Cleared before the work, so there is one attempt. A definition that finds no lane or no model
  // in it is dropped at the end, not tried again.
  p_trafficToReturn = false;
  for (TTrafficDefinition& d : p_hostTraffic) {
    if (d.car) continue;
    auto road = std::find_if(p_roads.begin(), p_roads.end(), [&](const auto& r) { return r->GetGUID() == d.road; });
    TZqHostLane* lane = road == p_roads.end() ? nullptr : (*road)->Lane(d.lane);
    if (!lane || (d.model && !Owns(d.model))) continue;  // its road or model went meanwhile
    // The road may have become shorter, so the distance is cut to the lane's length.
    // AddHostTraffic would not do here: it appends to the very list being walked.
    d.car = AddTrafficVehicle(d.model, *lane, std::min(d.t, lane->GetLength()), d.speed);
    d.car->SetName(d.name);
  }
  std::erase_if(p_hostTraffic, [](const TTrafficDefinition& d) { return !d.car; });
}

void TZqHostWorld::ResetTraffic() {
  p_resetting = true;
  for (TZqHostCar* car : p_cars)
    if (car->TrafficLane()) car->ResetTraffic();
  p_resetting = false;
  Raise<ZqEvent::ResetTraffic>();
}

TZqHostWaypoint* TZqHostWorld::AddWaypoint(const TPoint3D& position, double radius, std::vector<std::string> commands) {
  auto* waypoint = Make<TZqHostWaypoint>(p_guids.Next(), position, radius, std::move(commands));
  p_waypoints.push_back(waypoint);
  return waypoint;
}

// A waypoint gives its commands when a mover enters, not while it stays: the inside set of the
// last pass tells the two apart. Distance is measured on the ground plane, and the edge counts as
// inside. A mover entering a waypoint with 3 commands adds 3 entries, and all entries of one
// waypoint go out in a single event.
void TZqHostWorld::PassWaypoints() {
  for (TZqHostWaypoint* w : Snapshot(p_waypoints)) {
    std::vector<const void*> inside;
    std::vector<TZqWaypointCommandEntry> entries;
    for (TZqHostMovingObject* m : p_movers) {
      const TPoint3D p = m->GetPosition();
      if (std::hypot(p.x - w->Position().x, p.z - w->Position().z) > w->Radius()) continue;
      inside.push_back(m->GetSelf());
      if (std::find(w->inside.begin(), w->inside.end(), m->GetSelf()) != w->inside.end()) continue;
      for (const std::string& c : w->Commands())
        entries.push_back({c, static_cast<IZqObject*>(static_cast<IZqModelInstance*>(m))});
    }
    // Stored before the event, so handlers find the set up to date and one that removes a mover
    // also clears it from there.
    w->inside = std::move(inside);
    if (!entries.empty()) Raise<ZqEvent::WaypointCommand>(static_cast<IZqObject*>(w), entries);
  }
}

// ------------------------------------------------------------ scenarios, contexts

TZqHostScenario* TZqHostWorld::AddScenario(const std::string& name) {
  p_scenarios.push_back(std::make_unique<TZqHostScenario>(p_guids.Next(), name));
  return p_scenarios.back().get();
}

void TZqHostWorld::StartEvent(TZqHostEvent& event) {
  event.started = true;
  Raise<ZqEvent::LogStartEvent>(static_cast<IZqEvent*>(&event));
  // Walks a copy, since a handler may change the event's procedures. The data pointer handed out
  // belongs to that copy and is valid only during the call.
  for (const TZqEventProcedure& p : std::vector<TZqEventProcedure>(event.Procedures()))
    Raise<ZqEvent::EventProcedureStart>(p.Name, static_cast<const void*>(p.Data.data()), p.Size());
}

void TZqHostWorld::EndRunningEvents() {
  if (!p_scenario) return;
  // Events that never began get no stop event, and those already ended are not ended twice.
  for (const auto& e : p_scenario->Events())
    if (e->started && !e->ended) {
      e->ended = true;
      Raise<ZqEvent::LogStopEvent>(static_cast<IZqEvent*>(e.get()));
    }
}

void TZqHostWorld::RunScenarioEvents() {
  if (!p_scenario) return;
  TZqHostScenario* scenario = p_scenario;
  for (const auto& e : scenario->Events()) {
    if (p_scenario != scenario) return;  // a handler stopped it
    if (!e->started && p_scenarioTime >= e->GetStartTime()) StartEvent(*e);
    // A negative end time leaves the event open until the scenario stops. An event whose start and
    // end both fall within one step is started and ended in the same pass. If a start handler
    // stopped the scenario, the ended flag is already set and no second stop goes out.
    if (e->started && !e->ended && e->GetEndTime() >= 0 && p_scenarioTime >= e->GetEndTime()) {
      e->ended = true;
      Raise<ZqEvent::LogStopEvent>(static_cast<IZqEvent*>(e.get()));
    }
  }
}

// A scenario still running is stopped first, with 1 in its stop event where StopScenario passes 0.
// The flags of the new one's events are cleared so that it can be run again.
void TZqHostWorld::StartScenario(TZqHostScenario& scenario) {
  if (p_scenario) {
    EndRunningEvents();
    TZqHostScenario* running = p_scenario;
    EndDrive(true);
    p_scenario = nullptr;
    Raise<ZqEvent::StopScenario>(static_cast<IZqScenarioClass*>(running), int32_t{1});
  }
  for (const auto& e : scenario.Events()) e->started = e->ended = false;
  p_scenario = &scenario;
  p_scenarioTime = 0;
  Raise<ZqEvent::StartScenario>(static_cast<IZqScenarioClass*>(&scenario));
  // A handler of the start event may have stopped this scenario or begun another, in which case
  // its car is not driven.
  if (scenario.Car() && p_scenario == &scenario) StartDrive(*scenario.Car());
  // Run at once, so events with a start time of 0 begin now instead of after the first step.
  RunScenarioEvents();
}

void TZqHostWorld::StopScenario() {
  TZqHostScenario* running = p_scenario;
  if (!running) return;
  EndRunningEvents();
  EndDrive(true);
  p_scenario = nullptr;
  Raise<ZqEvent::StopScenario>(static_cast<IZqScenarioClass*>(running), int32_t{0});
}

TZqHostContext* TZqHostWorld::AddContext(const std::string& name) {
  p_contexts.push_back(std::make_unique<TZqHostContext>(p_guids.Next(), name));
  return p_contexts.back().get();
}

// Contexts count from 1, and 0 selects none, for which handlers receive a null context. Choosing
// the current one again raises nothing.
void TZqHostWorld::SetCurrentContext(int index) {
  if (index < 0 || index > static_cast<int>(p_contexts.size()))
    throw EZqError("No context " + std::to_string(index));
  if (index == p_context) return;
  p_context = index;
  Raise<ZqEvent::ChangeContext>(index ? static_cast<IZqContext*>(p_contexts[static_cast<size_t>(index - 1)].get())
                                      : static_cast<IZqContext*>(nullptr));
}

// With an answer given, the form is not shown and the answer becomes its result, while plug-ins
// still get the same show and close events. Plug-ins add their pages during the show event, so the
// first extension page can be chosen only after it. The result is read after the close event.
int TZqHostWorld::EditEvent(TZqHostEvent& event, std::optional<int> answer) {
  Owned<TZqHostEventEditor> form = Create<TZqHostEventEditor>(nullptr, &event);
  Raise<ZqEvent::EventEditorShow>(static_cast<IZqEvent*>(&event), form->ActionsPageControl);
  form->ShowFirstExtensionPage();
  if (answer) {
    form->SetModalResult(*answer);
  } else {
    try {
      form->ShowModal();
    } catch (...) {
      // The plug-ins' pages go with the form: they are told it closed.
      form->SetModalResult(mrCancel);
      Raise<ZqEvent::EventEditorClose>(static_cast<TCustomForm*>(form.get()));
      throw;
    }
  }
  Raise<ZqEvent::EventEditorClose>(static_cast<TCustomForm*>(form.get()));
  return form->GetModalResult();
}

// ------------------------------------------------------------ simulation

void TZqHostWorld::StartSimulation() {
  p_running = true;
  p_paused = false;
}

void TZqHostWorld::StopSimulation() {
  StopScenario();
  // Stopping a scenario also ends its drive; this call covers a drive started without a scenario.
  EndDrive(true);
  p_running = false;
  p_paused = false;
}

void TZqHostWorld::ResetSimulation() {
  StopScenario();
  EndDrive(true);
  ResetTraffic();
}

void TZqHostWorld::MoveCars(double dt) {
  for (TZqHostCar* car : Snapshot(p_cars)) {
    // The snapshot may hold cars that were removed during the walk, so each is checked again
    // before it moves.
    if (car->Deleted() || car->TrafficLane()) continue;
    // The driver's input goes in just before the physics step, so it takes effect in this same
    // frame.
    if (car == p_driven) p_driver.Apply(*car);
    car->PhysicsStep(dt);
  }
  if (p_trafficRunning && !p_trafficPaused)
    for (TZqHostCar* car : Snapshot(p_cars))
      if (!car->Deleted() && car->TrafficLane()) car->TrafficStep(dt);
}

// Answers whether the simulation moved. While stopped or paused, waiting traffic may still return
// and TimeStep is still raised, but no car moves and scenario time stands still.
bool TZqHostWorld::Step(double dt) {
  if (!p_running || p_paused) {
    ReturnTraffic();
    Raise<ZqEvent::TimeStep>(dt);
    return false;
  }
  // The host raises what a callback threw once it logged the frame.
  ++p_workDepth;
  // The destructor lowers the depth on every way out, including an exception. Otherwise the depth
  // would stay above 0 and RaiseCallbackError would hold back errors from then on.
  struct TDone {
    int& depth;
    ~TDone() { --depth; }
  } done{p_workDepth};
  // Before MoveCars, which applies p_driver to the driven car.
  if (theHelmdeck && p_driven) theHelmdeck->ManageDriver(&p_driver);
  Raise<ZqEvent::NonTransientMove>(dt);
  Raise<ZqEvent::TransientWorldBeforeMove>(dt);
  MoveCars(dt);
  ReturnTraffic();
  // Waypoints are checked after the cars moved but before TransientMove, so what plug-ins move in
  // that event is noticed at the next step.
  PassWaypoints();
  Raise<ZqEvent::TransientMove>(dt);
  for (TZqHostModelInstance* instance : Snapshot(p_all)) instance->CallMove(dt);
  Raise<ZqEvent::AfterTransientMove>(dt);
  // After all the move events and callbacks, so the counts fit the positions at the end of the
  // step.
  CountPedestrians();
  if (p_scenario) {
    p_scenarioTime += dt;
    RunScenarioEvents();
  }
  Raise<ZqEvent::TimeStep>(dt);
  return true;
}

void TZqHostWorld::Close() {
  if (p_closing) return;
  // Set first: it stops a second Close from a handler and keeps RaiseCallbackError from throwing
  // during the teardown.
  p_closing = true;
  StopScenario();
  EndDrive(true);
  // Trailers are not in p_all and go with their cars. The counters follow after the characters, so
  // the lines can still forget each character as it is removed.
  for (TZqHostModelInstance* instance : Snapshot(p_all)) RemoveNow(instance);
  for (TZqHostPedestrianCounter* counter : Snapshot(p_areas)) Remove(counter);
  for (TZqHostPedestrianCounter* counter : Snapshot(p_lines)) Remove(counter);
  p_callbackError = nullptr;  // reported; a closing project raises nothing
}

// Asks the instances in p_all and answers the sum of what they report as purged.
int TZqHostWorld::PurgeModule(TZqModuleTag module) {
  int purged = 0;
  for (TZqHostModelInstance* instance : p_all) purged += instance->PurgeModule(module);
  return purged;
}

double TZqHostWorld::PlanHeight() const { return p_terrain.NorthSouthExtent(); }
