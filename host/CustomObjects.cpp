/*
 * Stores a project's custom objects and passes the host's actions on to the callbacks a plug-in
 * has set on them. The list owns the objects; pointers from Create, Get and Find are borrowed and
 * end when Delete frees the object. For an object kept with the project, new numbers are checked
 * before they are stored, so a refused value leaves the stored one as it was. Callbacks may call
 * back into the object or the list, which is why handlers and objects are copied before they are
 * walked through.
 */
#include "CustomObjects.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// A kept object is written with the project, which holds only numbers.
void CheckKept(bool kept, std::initializer_list<double> values, const char* what) {
  // An object that is not kept may hold NaN or infinity.
  if (!kept) return;
  for (double v : values)
    if (!std::isfinite(v)) throw EZqError(std::string("A kept custom object's ") + what + " must be a finite number");
}

}  // namespace

// The angles come packed in a point as x yaw, y roll, z pitch, so {90, 5, 10} means yaw 90, roll 5
// and pitch 10.
TZqHostCustomObjectInstance::TZqHostCustomObjectInstance(std::string aClassName,
                                                         const TPoint3S& aPosition,
                                                         const TPoint3S& aAngles, bool aKeepWithProject)
    : TZqHostDBObject(TGUID{}),
      p_className(std::move(aClassName)),
      p_keepWithProject(aKeepWithProject),
      p_position(aPosition),
      p_yaw(aAngles.x),
      p_roll(aAngles.y),
      p_pitch(aAngles.z) {
  CheckKept(aKeepWithProject, {aPosition.x, aPosition.y, aPosition.z}, "position");
  CheckKept(aKeepWithProject, {aAngles.x, aAngles.y, aAngles.z}, "angles");
}

int32_t TZqHostCustomObjectInstance::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqCustomObjectInstance, IZqModelResourceInstance>(this, iid, out) || Answer(iid, out))
    return S_OK;
  // This interface is answered by a member object, because its GetPosition returns another type
  // than the one of IZqCustomObjectInstance and one class cannot override both.
  if (iid == IZqPositionedObject::IID) {
    *out = static_cast<IZqPositionedObject*>(&p_positioned);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostCustomObjectInstance::SetPosition(const TPoint3S& aPosition) {
  CheckKept(p_keepWithProject, {aPosition.x, aPosition.y, aPosition.z}, "position");
  // Counted after the check, so refused writes do not show in PlacementWrites. Radius and scale
  // are not placement and leave the count alone.
  ++p_placementWrites;
  p_position = aPosition;
}

void TZqHostCustomObjectInstance::SetDY(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "height");
  ++p_placementWrites;
  p_dY = aValue;
}

void TZqHostCustomObjectInstance::SetYawAngle(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "heading");
  ++p_placementWrites;
  p_yaw = aValue;
}

void TZqHostCustomObjectInstance::SetRadius(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "radius");
  p_radius = aValue;
}

void TZqHostCustomObjectInstance::SetRollAngle(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "roll");
  ++p_placementWrites;
  p_roll = aValue;
}

void TZqHostCustomObjectInstance::SetPitchAngle(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "pitch");
  ++p_placementWrites;
  p_pitch = aValue;
}

void TZqHostCustomObjectInstance::SetScale(double aValue) {
  CheckKept(p_keepWithProject, {aValue}, "scale");
  p_scale = aValue;
}

void TZqHostCustomObjectInstance::UpdateInstance() {
  if (!p_onResize) return;
  // The callback adds the handle's offset to the centre it is given.
  double radius = p_radius;
  GLPointType centre{p_position.x, p_position.y, p_position.z, 1};
  // The callback works on copies, so a failed check keeps the old radius and offset. The centre
  // starts at the position each time, so offsets do not add up over calls.
  p_onResize(this, radius, centre);
  CheckKept(p_keepWithProject, {radius, centre.x, centre.y, centre.z}, "handle");
  p_radius = radius;
  // With the position's x at 10 and the centre moved to 12, the offset is 2. GetMarkerPosition
  // adds it to the current position, so the handle follows later moves.
  p_handleOffset = {centre.x - p_position.x, centre.y - p_position.y, centre.z - p_position.z};
}

void TZqHostCustomObjectInstance::AddDestroyHandler(const void* aOwner, TZqCustomObjectDestroyEvent aEvent) {
  // One handler per owner: a second one replaces the first and keeps its place in the order.
  for (auto& h : p_onDestroy)
    if (h.first == aOwner) {
      h.second = std::move(aEvent);
      return;
    }
  p_onDestroy.emplace_back(aOwner, std::move(aEvent));
}

void TZqHostCustomObjectInstance::RemoveDestroyHandler(const void* aOwner) {
  std::erase_if(p_onDestroy, [&](const auto& h) { return h.first == aOwner; });
}

void TZqHostCustomObjectInstance::RunDestroyHandlers() {
  // A handler may remove itself or another.
  const auto handlers = p_onDestroy;
  // The pass runs over the copy, so a handler removed meanwhile is still called and one added
  // meanwhile is not.
  for (const auto& h : handlers)
    if (h.second) h.second(this);
}

ZqGeometricalDataExportObjectArray TZqHostCustomObjectInstance::ExportGeometricalData() {
  return p_onExport ? p_onExport(this) : ZqGeometricalDataExportObjectArray{};
}

void TZqHostCustomObjectInstance::Click() {
  if (p_onClick) p_onClick(this, 0);
}

void TZqHostCustomObjectInstance::Draw(DrawModeType aMode, TZqOpenGL* aOpenGL) {
  if (p_onDraw) p_onDraw(this, aMode, aOpenGL);
}

void TZqHostCustomObjectInstance::Resize(double& aValue, GLPointType& aCentre) {
  if (p_onResize) p_onResize(this, aValue, aCentre);
  // Only the centre is stored; the size goes back to the caller through aValue and p_radius stays
  // as it is.
  CheckKept(p_keepWithProject, {aCentre.x, aCentre.y, aCentre.z}, "position");
  p_position = {aCentre.x, aCentre.y, aCentre.z};
}

void TZqHostCustomObjectInstance::Edit() {
  if (p_onEdit) p_onEdit(this);
}

void TZqHostCustomObjectInstance::MoveByUser(const TPoint3S& aPosition, double aDY, double aYaw,
                                             double aRoll, double aPitch) {
  // One check covers the whole placement, so it changes completely or not at all. The setters are
  // bypassed to keep the user's moves out of PlacementWrites.
  CheckKept(p_keepWithProject, {aPosition.x, aPosition.y, aPosition.z, aDY, aYaw, aRoll, aPitch}, "placement");
  p_position = aPosition;
  p_dY = aDY;
  p_yaw = aYaw;
  p_roll = aRoll;
  p_pitch = aPitch;
}

IZqCustomObjectInstance* TZqHostCustomObjects::Create(const std::string& aClassName,
                                                      const TPoint3S& aPosition,
                                                      const TPoint3S& aAngles, bool aKeepWithProject) {
  // The list holds pointers, so its growth does not move the objects and earlier results of Create
  // stay valid.
  p_objects.push_back(
      std::make_unique<TZqHostCustomObjectInstance>(aClassName, aPosition, aAngles, aKeepWithProject));
  return p_objects.back().get();
}

bool TZqHostCustomObjects::Delete(const IZqCustomObjectInstance* aInstance,
                                  const std::function<void(TZqHostCustomObjectInstance&)>& aRemoved) {
  // aInstance is only compared by address, never read. The cast matters because the interface is
  // one of several bases and its address can differ from the object's.
  auto holds = [&](const auto& o) { return static_cast<const IZqCustomObjectInstance*>(o.get()) == aInstance; };
  auto at = std::find_if(p_objects.begin(), p_objects.end(), holds);
  if (at == p_objects.end()) return false;
  // Out of the list first, so the handlers see the project without it;
  // freed once they ran, also when one fails.
  std::unique_ptr<TZqHostCustomObjectInstance> gone = std::move(*at);
  // The move left an empty slot that Find or DrawAll would read through if a handler called them,
  // so it goes at once.
  p_objects.erase(at);
  // An exception from a handler skips aRemoved and reaches the caller, with the object already off
  // the list.
  gone->RunDestroyHandlers();
  if (aRemoved) aRemoved(*gone);
  return true;
}

// Names need not be unique; the earliest created match wins.
TZqHostCustomObjectInstance* TZqHostCustomObjects::Find(const std::string& aName) const {
  for (const auto& o : p_objects)
    if (o->GetName() == aName) return o.get();
  return nullptr;
}

void TZqHostCustomObjects::DrawAll(DrawModeType aMode, TZqOpenGL* aOpenGL) {
  // A callback may create or delete objects; draw those there were.
  std::vector<TZqHostCustomObjectInstance*> objects;
  for (const auto& o : p_objects) objects.push_back(o.get());
  // The search for the pointer must come before GetVisible, since an object deleted by an earlier
  // callback is already freed.
  for (TZqHostCustomObjectInstance* o : objects)
    if (std::any_of(p_objects.begin(), p_objects.end(), [&](const auto& p) { return p.get() == o; }) &&
        o->GetVisible())
      o->Draw(aMode, aOpenGL);
}
