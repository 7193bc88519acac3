/*
 * Keeps the model's picture tags and carries them through saving and loading. The collection owns
 * its tags in a vector; callers count from 1, and 0 stands for absent, so GetTag and DeleteTag
 * subtract one to reach the vector. Tags enter the list through AddNewTag, which makes one from a
 * class reference, or through RestoreObject, which adopts one read from a project. A plain tag
 * stores its name as an attribute, while the street-map tag looks its name up from the interface
 * texts and saves none of its own.
 */
#include "pictures/pclPictureTag.h"

#include <algorithm>

#include "core/CPPPluginResIDs.h"
#include "core/PointCloudUtils.h"
#include "project/WriteXMLObject.h"

namespace {

[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclPictureTagClass>(),
                                          pclDBObjectClass::RegisterClass<pclStreetMapTagClass>(),
                                          pclDBObjectClass::RegisterClass<pclPictureTagCollectionClass>(), true);

constexpr int kStreetMapText = 2500;

}  // namespace

void pclPictureTagClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomPictureTagClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Name", p_Name);
}

void pclPictureTagClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Name")
    p_Name = aValue;
  else
    pclCustomPictureTagClass::RestoreAttribute(aName, aValue);
}

std::string pclStreetMapTagClass::GetName() {
  return pclTextOr(kStreetMapText, "Street Map");
}

void pclPictureTagCollectionClass::BeforeDestruction() {
  ClearTags();
  pclDBObjectClass::BeforeDestruction();
}

pclCustomPictureTagClass* pclPictureTagCollectionClass::GetTag(int i) const {
  // Tag 1 is p_Tags[0], so with three tags 1 to 3 are valid, and 0 or 4 throws before the
  // subtraction can give a bad subscript.
  if (i < 1 || i > GetNumberOfTags()) throw pclListIndexError();
  return p_Tags[static_cast<size_t>(i - 1)].get();
}

int pclPictureTagCollectionClass::IndexOfTag(const pclCustomPictureTagClass* aTag) const {
  for (size_t i = 0; i < p_Tags.size(); ++i)
    if (p_Tags[i].get() == aTag) return static_cast<int>(i) + 1;
  return 0;
}

void pclPictureTagCollectionClass::DeleteTag(pclCustomPictureTagClass* aTag) {
  const int index = IndexOfTag(aTag);
  // Erasing the entry also frees the tag, so aTag dangles afterwards. A tag that is not listed
  // gives index 0 and is left alone.
  if (index > 0) p_Tags.erase(p_Tags.begin() + (index - 1));
}

pclCustomPictureTagClass* pclPictureTagCollectionClass::AddNewTag(pclDBObjectClassReference aClass) {
  if (!aClass) aClass = pclClassOf<pclPictureTagClass>();
  if (!aClass->Create) throw EZqError(aClass->Name + " is not a tag class");
  Owned<pclDBObjectClass> object = aClass->Create(this);
  auto* tag = dynamic_cast<pclCustomPictureTagClass*>(object.get());
  if (!tag) throw EZqError(aClass->Name + " is not a tag class");
  // Ownership moves to the list after the cast has proved the type. Until then object still owns
  // the instance, so the throw above frees an object of the wrong class.
  object.release();
  p_Tags.emplace_back(tag);
  return tag;
}

pclCustomPictureTagClass* pclPictureTagCollectionClass::AddNewTag(const std::string& aName) {
  pclCustomPictureTagClass* tag = AddNewTag(pclClassOf<pclPictureTagClass>());
  tag->SetName(aName);
  return tag;
}

pclCustomPictureTagClass* pclPictureTagCollectionClass::FindTag(const std::string& aName) const {
  // The comparison goes through GetName, so the street-map tag is found by its text in the current
  // language.
  for (const auto& tag : p_Tags)
    if (tag->GetName() == aName) return tag.get();
  return nullptr;
}

pclCustomPictureTagClass* pclPictureTagCollectionClass::GetStreetMapTag() {
  for (const auto& tag : p_Tags)
    if (dynamic_cast<pclStreetMapTagClass*>(tag.get())) return tag.get();
  return AddNewTag(pclClassOf<pclStreetMapTagClass>());
}

Owned<pclPictureTagEnemeratorClass> pclPictureTagCollectionClass::GetEnumerator() {
  return Create<pclPictureTagEnemeratorClass>(this);
}

void pclPictureTagCollectionClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& tag : p_Tags) tag->RegisterToWriter(aWriter);
}

void pclPictureTagCollectionClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (const auto& tag : p_Tags) tag->SaveToXML(aWriter);
}

void pclPictureTagCollectionClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (auto* tag = dynamic_cast<pclCustomPictureTagClass*>(aChild.get())) {
    // Releasing aChild empties the caller's pointer, so the tag has one owner, the list. Another
    // kind of child stays in aChild and goes to the base class.
    aChild.release();
    p_Tags.emplace_back(tag);
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}
