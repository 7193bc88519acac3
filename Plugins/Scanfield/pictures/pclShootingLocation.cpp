/*
 * Ties the places where pictures were taken to the rest of the model. A location reaches the model
 * through its parent collection, and from there its settings, render option and pictures; without
 * that chain Model gives nullptr and the dependent steps are skipped. Locations are owned by the
 * collection, while a picture location lists its pictures by plain pointers, so destruction resets
 * the links from the pictures. Delete and Clear first detach a location from the model and then
 * free it, whereas Remove hands it out with its links intact. Find uses a GUID table that is
 * rebuilt after the list has changed.
 */
#include "pictures/pclShootingLocation.h"

#include <algorithm>

#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/PointCloudSettings.h"
#include "core/pclRenderOption.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclPicture.h"
#include "pictures/pclPictureModel.h"
#include "project/WriteXMLObject.h"

namespace {

[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclPictureLocationClass>(),
                                          pclDBObjectClass::RegisterClass<pclShootingLocationCollectionClass>(), true);

}  // namespace

// ---------------------------------------------------------------- location

// A location lives in its model's collection of locations.
pclPictureModelClass* pclShootingLocationClass::Model() const {
  auto* collection = dynamic_cast<pclShootingLocationCollectionClass*>(Parent());
  return collection ? collection->Model() : nullptr;
}

void pclShootingLocationClass::AfterConstruction() {
  pclCustomObjectInstanceClass::AfterConstruction();
  // Outside a model the radius stays as the base class left it.
  if (pclPictureModelClass* model = Model()) SetRadius(model->Settings().Defaults().LaserReachLength());
}

void pclShootingLocationClass::BeforeDestruction() {
  // Pictures() returns a reference and cannot report a collection that is gone, so
  // HasPictureCollection is asked first. The links are cleared before the base class does its own
  // cleanup, while this object is still a complete location.
  if (pclPictureModelClass* model = Model())
    if (model->HasPictureCollection())
      for (const auto& picture : model->Pictures())
        if (picture->Location() == this) picture->SetLocation(nullptr);
  pclCustomObjectInstanceClass::BeforeDestruction();
}

pclRenderOptionClass* pclShootingLocationClass::RenderOption() const {
  pclPictureModelClass* model = Model();
  return model ? &model->RenderOption() : nullptr;
}

void pclShootingLocationClass::DoCoDraw() {
  pclRenderOptionClass* option = RenderOption();
  {
    TZqGLMatrixScope matrix;
    // Without a render option no object counts as current, and the marker is drawn white.
    const bool current = option && option->CurrentObject() == this;
    glColor3f(1, current ? 0.0f : 1.0f, 1);
    TransformOpenGL();
    if (GLUquadric* sphere = gluNewQuadric()) {
      gluSphere(sphere, 0.05, 20, 20);
      gluDeleteQuadric(sphere);
    }
    // GL_LINES takes the vertices in pairs: the shaft from the origin to z = 1, then two barbs
    // from the tip back to z = 0.9, each 0.04 to one side in x.
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 1);
    glVertex3d(0, 0, 1);
    glVertex3d(-0.04, 0, 0.9);
    glVertex3d(0, 0, 1);
    glVertex3d(0.04, 0, 0.9);
    glEnd();
  }
  // The block above has ended the matrix scope by now, so what a descendant draws does not start
  // from this location's transform.
  InternalCoDraw(option);
}

// ---------------------------------------------------------------- picture location

void pclPictureLocationClass::BeforeDestruction() {
  // A picture outliving its location (taken out of the collection) must
  // not keep pointing here.
  const std::vector<pclCustomPictureProxyClass*> pictures = p_Pictures;
  // The loop walks a copy because SetLocation may take the picture off p_Pictures, which would
  // upset iteration over the member itself. A picture that already names another location keeps
  // it.
  for (pclCustomPictureProxyClass* picture : pictures)
    if (picture->Location() == this) picture->SetLocation(nullptr);
  p_Pictures.clear();
  pclShootingLocationClass::BeforeDestruction();
}

pclCustomPictureProxyClass* pclPictureLocationClass::GetPicture(int i) const {
  if (i < 1 || i > GetNumberOfPictures()) throw pclListIndexError();
  return p_Pictures[static_cast<size_t>(i - 1)];
}

void pclPictureLocationClass::DeletePicture(const pclCustomPictureProxyClass* aPicture) {
  auto it = std::find(p_Pictures.begin(), p_Pictures.end(), aPicture);
  if (it != p_Pictures.end()) p_Pictures.erase(it);
}

void pclPictureLocationClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclShootingLocationClass::SaveXMLReference(aWriter);
  // The pictures belong to the model's collection, so they are written as references here and not
  // as children.
  for (pclCustomPictureProxyClass* picture : p_Pictures) aWriter.SetReference("Picture", picture);
}

void pclPictureLocationClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Picture") {
    // A picture is listed only by its own location, once, so that freeing
    // it takes it off the one list that names it, whatever the file says.
    if (auto* picture = ReferenceAs<pclCustomPictureProxyClass>(this, aPropertyName, aObject)) {
      picture->SetLocation(this);
      // The list is searched after SetLocation, which may already have entered the picture, so a
      // second entry is not made.
      if (std::find(p_Pictures.begin(), p_Pictures.end(), picture) == p_Pictures.end()) AddPicture(picture);
    }
    // The property counts as handled even when the object was no picture; it is not passed on to
    // the base class.
    return;
  }
  pclShootingLocationClass::RestoreReference(aPropertyName, aObject);
}

void pclPictureLocationClass::InternalCoDraw(pclRenderOptionClass* aOption) {
  pclShootingLocationClass::InternalCoDraw(aOption);
  if (!aOption || !aOption->ViewSetting()) return;
  const PointCloudViewSettingClass& view = *aOption->ViewSetting();
  // The two modes have different conditions: showing all locations also needs PictureFrustum to be
  // on, while the current-location mode needs this location to be the current object and does not
  // look at PictureFrustum.
  const bool all = view.PictureFrustum() &&
                   view.FrustumShowingMethod() == pclFrustumShowingMethodType::_fsmAllLocations;
  const bool current = view.FrustumShowingMethod() == pclFrustumShowingMethodType::_fsmCurrentLocationOnly &&
                       aOption->CurrentObject() == this;
  if (!all && !current) return;
  for (pclCustomPictureProxyClass* picture : p_Pictures) picture->RenderOpenGL(aOption);
}

int32_t pclPictureLocationClass::QueryInterface(const TGUID& aIID, void** aOut) {
  // The picture-location interface is tried first; other identifiers are left to the base class.
  if (AnswerInterface<IZqPclPictureLocation>(this, aIID, aOut)) return S_OK;
  return pclShootingLocationClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- collection

pclPictureModelClass* pclShootingLocationCollectionClass::Model() const {
  return dynamic_cast<pclPictureModelClass*>(Parent());
}

void pclShootingLocationCollectionClass::BeforeDestruction() {
  // The locations are freed here, before the base class cleans up, because their own
  // BeforeDestruction finds the model through this collection. Detach is not called, so their
  // pictures are told to forget them but are not deleted. The table holds plain pointers to the
  // same objects and is emptied with them.
  p_Locations.clear();
  p_GUIDTable.clear();
  pclDBObjectClass::BeforeDestruction();
}

pclShootingLocationClass* pclShootingLocationCollectionClass::GetLocation(int i) const {
  if (i < 1 || i > GetNumberOfLocations()) throw pclListIndexError();
  return p_Locations[static_cast<size_t>(i - 1)].get();
}

int pclShootingLocationCollectionClass::IndexOf(const pclShootingLocationClass* aLocation) const {
  for (size_t i = 0; i < p_Locations.size(); ++i)
    if (p_Locations[i].get() == aLocation) return static_cast<int>(i) + 1;
  return 0;
}

pclShootingLocationClass* pclShootingLocationCollectionClass::AddNew(pclDBObjectClassReference aClass) {
  if (!aClass) aClass = p_DefaultClass;
  // With no class given and no default set there is nothing to create, so a caller must pass one
  // or set DefaultClass first.
  ZQ_ASSERT(aClass != nullptr);
  if (!aClass->Create) throw EZqError(aClass->Name + " is not a location class");
  // The collection is passed as the parent, which is how the new location later finds its model.
  Owned<pclDBObjectClass> object = aClass->Create(this);
  auto* location = dynamic_cast<pclShootingLocationClass*>(object.get());
  if (!location) throw EZqError(aClass->Name + " is not a location class");
  object.release();
  p_Locations.emplace_back(location);
  p_GUIDTableValid = false;
  return location;
}

int pclShootingLocationCollectionClass::Add(Owned<pclShootingLocationClass> aLocation) {
  p_Locations.push_back(std::move(aLocation));
  p_GUIDTableValid = false;
  // The location was appended, so the new count is also its index from 1: adding to three
  // locations returns 4.
  return GetNumberOfLocations();
}

int pclShootingLocationCollectionClass::Remove(pclShootingLocationClass* aLocation,
                                               Owned<pclShootingLocationClass>* aTaken) {
  const int index = IndexOf(aLocation);
  if (index == 0) return 0;
  // The pointer is moved out before the erase, so erasing drops an empty slot and the location
  // lives on.
  Owned<pclShootingLocationClass> taken = std::move(p_Locations[static_cast<size_t>(index - 1)]);
  p_Locations.erase(p_Locations.begin() + (index - 1));
  p_GUIDTableValid = false;
  if (aTaken)
    *aTaken = std::move(taken);
  else
    (void)taken.release();  // the caller keeps it by its pointer
  return index;
}

void pclShootingLocationCollectionClass::Detach(pclShootingLocationClass* aLocation) {
  pclPictureModelClass* model = Model();
  if (!model) return;
  // The model's pictures and rig configurations are told while the location still exists, since
  // both calls identify their entries by its pointer. Outside a model there is nothing to tell.
  model->Pictures().DeletePictureWith(aLocation);
  if (pclConfiguratinCollectionClass* configurations = model->Configurations())
    configurations->RemoveObjectWith(aLocation);
}

void pclShootingLocationCollectionClass::Delete(pclShootingLocationClass* aLocation) {
  const int index = IndexOf(aLocation);
  if (index == 0) return;
  Detach(aLocation);
  // The location is held in taken until the function returns, so it is freed after the list has
  // dropped it and the table has been marked stale.
  Owned<pclShootingLocationClass> taken = std::move(p_Locations[static_cast<size_t>(index - 1)]);
  p_Locations.erase(p_Locations.begin() + (index - 1));
  p_GUIDTableValid = false;
}

void pclShootingLocationCollectionClass::Clear() {
  // Every location is detached before the first one is freed, so the model's cleanup runs with the
  // whole list still alive.
  for (const auto& location : p_Locations) Detach(location.get());
  p_Locations.clear();
  p_GUIDTableValid = false;
}

pclShootingLocationClass* pclShootingLocationCollectionClass::Find(const TGUID& aGUID) {
  // The table is built on the first search after a change. Code that adds to or takes from
  // p_Locations must reset p_GUIDTableValid, or a search could return a freed location. When two
  // locations share a GUID, emplace keeps the earlier one.
  if (!p_GUIDTableValid) {
    p_GUIDTable.clear();
    for (const auto& location : p_Locations) p_GUIDTable.emplace(location->GUID().ToString(), location.get());
    p_GUIDTableValid = true;
  }
  auto it = p_GUIDTable.find(aGUID.ToString());
  return it == p_GUIDTable.end() ? nullptr : it->second;
}

Owned<pclShootingLocationEnumeratorClass> pclShootingLocationCollectionClass::GetEnumerator() {
  return Create<pclShootingLocationEnumeratorClass>(this);
}

void pclShootingLocationCollectionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  if (p_DefaultClass) aWriter.SetAttribute("DefaultClass", p_DefaultClass->Name);
}

void pclShootingLocationCollectionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "DefaultClass")
    p_DefaultClass = GetClassReferenceByName(aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

void pclShootingLocationCollectionClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& location : p_Locations) location->RegisterToWriter(aWriter);
}

void pclShootingLocationCollectionClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (const auto& location : p_Locations) location->SaveToXML(aWriter);
}

void pclShootingLocationCollectionClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (auto* location = dynamic_cast<pclShootingLocationClass*>(aChild.get())) {
    // The list takes ownership and the caller's pointer is left empty. The table is marked stale
    // because the restored location is not in it yet.
    aChild.release();
    p_Locations.emplace_back(location);
    p_GUIDTableValid = false;
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}
