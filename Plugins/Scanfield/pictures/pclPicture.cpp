/*
 * Keeps the camera angles, location and tag of each picture, and loads the decoded picture behind
 * a proxy when it is first needed. Drawing and colour lookup go through GetInstance, which asks
 * the picture cache for the picture. The cache may free it later and clears the proxy's pointer
 * then, so the next use loads it again. The collection owns the proxies in list order and finds
 * them by GUID through a table that is dropped whenever the list changes. A dying proxy has to
 * leave its location and the cache first, which BeforeDestruction does.
 */
#include "pictures/pclPicture.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "core/pclAttributeText.h"
#include "model/pclInstanceNotifyManager.h"
#include "pictures/pclPictureInstanceManager.h"
#include "pictures/pclPictureModel.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "project/WriteXMLObject.h"

namespace {

// The comma expression runs RegisterClass during static initialization and then yields true, which
// merely gives the constant a value.
[[maybe_unused]] const bool registered =
    (pclDBObjectClass::RegisterClass<pclPictureProxyCollectionClass>(), true);

}  // namespace

// ---------------------------------------------------------------- proxy

void pclCustomPictureProxyClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  // Takes this proxy out of the notify manager and the old location's list, so that neither keeps
  // a pointer to a freed object.
  SetLocation(nullptr);
  // The cache reaches back through the picture to this proxy to clear p_Instance, so this has to
  // run while the proxy is still whole. FreePicture ignores a picture it does not list, hence the
  // assignment that follows.
  if (p_Instance) pclPictureInstanceManagerClass::GetSingleInstance().FreePicture(p_Instance);
  p_Instance = nullptr;
}

void pclCustomPictureProxyClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("FOV", FloatToStr(FSaveData.FOV));
  aWriter.SetAttribute("vFOV", FloatToStr(FSaveData.vFOV));
  aWriter.SetAttribute("Yaw", FloatToStr(FSaveData.Yaw));
  aWriter.SetAttribute("Pitch", FloatToStr(FSaveData.Pitch));
}

void pclCustomPictureProxyClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLReference(aWriter);
  // An unset location or tag writes no reference.
  if (p_Location) aWriter.SetReference("Location", p_Location);
  if (p_Tag) aWriter.SetReference("Tag", p_Tag);
}

void pclCustomPictureProxyClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  // The fields are set directly instead of through SetAngle, so restoring does not call
  // DoChangePositionProperty while other angles are still unread.
  if (aName == "FOV")
    FSaveData.FOV = pclAttributeFloat(aName, aValue);
  else if (aName == "vFOV")
    FSaveData.vFOV = pclAttributeFloat(aName, aValue);
  else if (aName == "Yaw")
    FSaveData.Yaw = pclAttributeFloat(aName, aValue);
  else if (aName == "Pitch")
    FSaveData.Pitch = pclAttributeFloat(aName, aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

void pclCustomPictureProxyClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  // The location goes through SetLocation so that the change listener is registered too; the tag
  // is a plain pointer with nothing to register.
  if (aPropertyName == "Location")
    SetLocation(ReferenceAs<pclShootingLocationClass>(this, aPropertyName, aObject));
  else if (aPropertyName == "Tag")
    p_Tag = ReferenceAs<pclCustomPictureTagClass>(this, aPropertyName, aObject);
  else
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
}

// The value is stored before the hook runs, so an override of DoChangePositionProperty sees the
// new angle. Setting a yaw of 10 to 30 calls the hook once; setting 30 again returns at the test.
void pclCustomPictureProxyClass::SetAngle(double& aField, double aValue) {
  if (aField == aValue) return;  // a NaN on either side differs
  aField = aValue;
  DoChangePositionProperty();
}

void pclCustomPictureProxyClass::SetFOV(double aValue) { SetAngle(FSaveData.FOV, aValue); }
void pclCustomPictureProxyClass::SetvFOV(double aValue) { SetAngle(FSaveData.vFOV, aValue); }
void pclCustomPictureProxyClass::SetYaw(double aValue) { SetAngle(FSaveData.Yaw, aValue); }
void pclCustomPictureProxyClass::SetPitch(double aValue) { SetAngle(FSaveData.Pitch, aValue); }

// Leaving the old location's picture list is handled here, but entering the new location's list is
// not: for the new one just the listener is added.
void pclCustomPictureProxyClass::SetLocation(pclShootingLocationClass* aLocation) {
  // Without this return, setting the same location again would take the picture off that
  // location's list.
  if (aLocation == p_Location) return;
  pclInstanceNotifyManagerClass& manager = pclInstanceNotifyManagerClass::GetSingleInstance();
  const pclNotifyEventType event = pclNotifyEvent<&pclCustomPictureProxyClass::LocationChanged>(this);
  if (p_Location) {
    manager.DeleteNotifyEvent(p_Location, event);
    // A location must never draw a picture that is gone or elsewhere.
    if (auto* listing = dynamic_cast<pclPictureLocationClass*>(p_Location)) listing->DeletePicture(this);
  }
  if (aLocation) manager.AddNotifyEvent(aLocation, event);
  p_Location = aLocation;
}

pclCustomPictureClass* pclCustomPictureProxyClass::GetInstance() {
  // Loading can push other proxies' pictures out of the cache, so a pointer got from here must not
  // be kept across the load of another picture.
  if (!p_Instance)
    p_Instance = pclPictureInstanceManagerClass::GetSingleInstance().CreatePicture(GetInstanceClass(), this);
  return p_Instance;
}

TColor3BA pclCustomPictureProxyClass::GetColor(const TPoint3D& aPoint) { return GetInstance()->DoGetColor(aPoint); }

void pclCustomPictureProxyClass::StretchDraw(TZqCanvas& aCanvas, const TRect& aRect) {
  GetInstance()->DoStretchDraw(aCanvas, aRect);
}

void pclCustomPictureProxyClass::infStretchDraw(TZqCanvas* aCanvas, const TRect& aRect) {
  // A null canvas returns before StretchDraw, so it causes no load.
  if (aCanvas) StretchDraw(*aCanvas, aRect);
}

// The side that limits the picture is kept and the other is shrunk and centred, rounding by adding
// 0.5 and truncating. A 400 x 200 picture has r = 2. In a 300 x 100 rectangle at 0,0 the ratio 3
// is at least 2, so the width becomes 200 and Left 50, Right 250. In a 100 x 100 one the height
// becomes 50, with Top 25 and Bottom 75.
TRect pclCustomPictureProxyClass::GetStretchRect(const TRect& aRect) {
  const int height = GetHeight();
  // A picture of height 0 counts as square, which avoids dividing by zero.
  const double r = height != 0 ? static_cast<double>(GetWidth()) / static_cast<double>(height) : 1.0;
  const double W = aRect.Right - aRect.Left, H = aRect.Bottom - aRect.Top;
  TRect result = aRect;
  if (W / H >= r) {
    const int w = static_cast<int>(std::trunc(r * H + 0.5));
    result.Left = aRect.Left + static_cast<int>(std::trunc((W - r * H) / 2 + 0.5));
    result.Right = result.Left + w;
  } else {
    const int h = static_cast<int>(std::trunc(W / r + 0.5));
    result.Top = aRect.Top + static_cast<int>(std::trunc((H - W / r) / 2 + 0.5));
    result.Bottom = result.Top + h;
  }
  return result;
}

double pclCustomPictureProxyClass::DoGetDistanceTo(const TPoint3D& aPoint) {
  // Without a location the distance is 0, the same answer as for a point at the location itself.
  if (!p_Location) return 0;
  return Distance(aPoint, p_Location->Position());
}

int32_t pclCustomPictureProxyClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclCustomPictureProxy>(this, aIID, aOut)) return S_OK;
  return pclDBObjectClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- collection

pclPictureModelClass* pclPictureProxyCollectionClass::Model() const {
  return dynamic_cast<pclPictureModelClass*>(Parent());
}

void pclPictureProxyCollectionClass::BeforeDestruction() {
  // The proxies go first, while the collection they were created under is still intact.
  Clear();
  pclDBObjectClass::BeforeDestruction();
}

pclCustomPictureProxyClass* pclPictureProxyCollectionClass::GetProxy(int i) const {
  // Indices start at 1, so GetProxy(1) reads element 0 and GetProxy(0) throws.
  if (i < 1 || i > GetNumberOfProxies()) throw pclListIndexError();
  return p_Proxies[static_cast<size_t>(i - 1)].get();
}

int pclPictureProxyCollectionClass::IndexOf(const pclCustomPictureProxyClass* aProxy) const {
  for (size_t i = 0; i < p_Proxies.size(); ++i)
    if (p_Proxies[i].get() == aProxy) return static_cast<int>(i) + 1;
  return 0;
}

// The table holds plain pointers, so each method that changes p_Proxies has to call this;
// otherwise Find could return a freed proxy.
void pclPictureProxyCollectionClass::InvalidateGUIDTable() {
  p_GUIDTable.clear();
  p_GUIDTableValid = false;
}

pclCustomPictureProxyClass* pclPictureProxyCollectionClass::AddNew(pclDBObjectClassReference aClass,
                                                                   pclShootingLocationClass* aLocation) {
  if (!aClass || !aClass->Create) throw EZqError("Not a picture class");
  Owned<pclDBObjectClass> object = aClass->Create(this);
  // The type is checked while object still owns the new instance, so the throw below frees it.
  // Ownership passes to the list after the check.
  auto* proxy = dynamic_cast<pclCustomPictureProxyClass*>(object.get());
  if (!proxy) throw EZqError(aClass->Name + " is not a picture class");
  object.release();
  p_Proxies.emplace_back(proxy);
  proxy->SetLocation(aLocation);
  InvalidateGUIDTable();
  return proxy;
}

int pclPictureProxyCollectionClass::Add(Owned<pclCustomPictureProxyClass> aProxy) {
  p_Proxies.push_back(std::move(aProxy));
  InvalidateGUIDTable();
  return GetNumberOfProxies();
}

int pclPictureProxyCollectionClass::Remove(pclCustomPictureProxyClass* aProxy,
                                           Owned<pclCustomPictureProxyClass>* aTaken) {
  // Taking out index 2 of 3 erases element 1, and the former third proxy then has index 2. The
  // proxy keeps its location binding and its loaded picture.
  const int index = IndexOf(aProxy);
  if (index == 0) return 0;
  auto it = p_Proxies.begin() + (index - 1);
  Owned<pclCustomPictureProxyClass> taken = std::move(*it);
  p_Proxies.erase(it);
  InvalidateGUIDTable();
  if (aTaken)
    *aTaken = std::move(taken);
  else
    (void)taken.release();  // the caller keeps it by its pointer
  return index;
}

void pclPictureProxyCollectionClass::Delete(pclCustomPictureProxyClass* aProxy) {
  const int index = IndexOf(aProxy);
  if (index == 0) return;
  // The proxy leaves the list and the GUID table before it is freed, so code that runs during its
  // destruction no longer finds it here.
  Owned<pclCustomPictureProxyClass> taken = std::move(p_Proxies[static_cast<size_t>(index - 1)]);
  p_Proxies.erase(p_Proxies.begin() + (index - 1));
  InvalidateGUIDTable();
  taken.reset();  // leaves its location's list on the way
}

// A location that is not a picture location is ignored, and so are listed pictures that belong to
// another collection, since Delete skips what it cannot find.
void pclPictureProxyCollectionClass::DeletePictureWith(pclShootingLocationClass* aLocation) {
  auto* location = dynamic_cast<pclPictureLocationClass*>(aLocation);
  if (!location) return;
  // Each deleted picture takes itself off the location's list.
  const std::vector<pclCustomPictureProxyClass*> pictures = location->Pictures();
  for (pclCustomPictureProxyClass* picture : pictures) Delete(picture);
}

pclCustomPictureProxyClass* pclPictureProxyCollectionClass::Find(const TGUID& aGUID) {
  // Built on the first search after a change and reused until the next one. emplace keeps an
  // existing entry, so of two proxies with the same GUID the one earlier in the list is found.
  if (!p_GUIDTableValid) {
    p_GUIDTable.clear();
    for (const auto& proxy : p_Proxies) p_GUIDTable.emplace(proxy->GUID().ToString(), proxy.get());
    p_GUIDTableValid = true;
  }
  auto it = p_GUIDTable.find(aGUID.ToString());
  return it == p_GUIDTable.end() ? nullptr : it->second;
}

void pclPictureProxyCollectionClass::Clear() {
  // Freed one by one, so that each leaves its location's list while the
  // others are still whole.
  while (!p_Proxies.empty()) {
    // Moved out before the pop, so the proxy is freed at the end of the loop body, when the list
    // no longer holds it.
    Owned<pclCustomPictureProxyClass> last = std::move(p_Proxies.back());
    p_Proxies.pop_back();
  }
  InvalidateGUIDTable();
}

Owned<pclPictureProxyEnemeratorClass> pclPictureProxyCollectionClass::GetEnumerator() {
  // The enumerator starts before the first proxy: MoveNext must come before GetCurrent, which
  // would otherwise ask for index 0 and throw. It points at this collection and must not outlive
  // it.
  return Create<pclPictureProxyEnemeratorClass>(this);
}

void pclPictureProxyCollectionClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& proxy : p_Proxies) proxy->RegisterToWriter(aWriter);
}

void pclPictureProxyCollectionClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  // Written in list order; RestoreObject appends, so the indices come back if the children arrive
  // in that order.
  for (const auto& proxy : p_Proxies) proxy->SaveToXML(aWriter);
}

void pclPictureProxyCollectionClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (auto* proxy = dynamic_cast<pclCustomPictureProxyClass*>(aChild.get())) {
    // Leaves aChild empty, which hands ownership to the list; a child of another kind stays in
    // aChild for the base class.
    aChild.release();
    p_Proxies.emplace_back(proxy);
    InvalidateGUIDTable();
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}
