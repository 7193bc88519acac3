/*
 * Keeps a camera rig's streams and photo-log entries, turns log lines into picture locations and
 * photos of the model, and writes and reads all of it as XML. An import parses a line into a log
 * entry, places a location from that entry and the rig's bases and factors, then hangs the
 * streams' photos on it. The log entry keeps the unconverted values and a non-owning pointer to
 * its location, so a later update can compute the location afresh from them. The collection owns
 * the configurations; deleting one removes its locations first and then reconciles the model's
 * picture tags with the streams and pictures that remain.
 */
#include "pictures/pclConfiguratin.h"

#include <algorithm>
#include <map>
#include <set>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "core/pclAttributeText.h"
#include "Utils/pclPositionConverter.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "core/pclMessage.h"
#include "pictures/pclConfiguratinFile.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPhotoFilename.h"
#include "pictures/pclPictureModel.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "project/WriteXMLObject.h"

namespace {

// The comma expression makes the three registrations during static initialisation and yields true,
// so the constant exists only to trigger them. The collection is not among them because it is a
// plain TObject and is never saved itself.
[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclConfiguratinClass>(),
                                          pclDBObjectClass::RegisterClass<pclPhotoStreamClass>(),
                                          pclDBObjectClass::RegisterClass<pclPhotoLogClass>(), true);

// Compared with the resource language to pick the argument order in MissingPhotoText.
constexpr int kJapanese = 2;

// Maps the 1-based indices of the public interface onto the vector. With three items, 1 to 3 are
// valid and 3 gives element [2]; 0 and 4 throw, as does any index into an empty list.
template <class T>
T* ItemAt(const std::vector<Owned<T>>& aList, int i) {
  if (i < 1 || i > static_cast<int>(aList.size())) throw pclListIndexError();
  return aList[static_cast<size_t>(i - 1)].get();
}

// Finds the item by address, not by content, and frees it by erasing its owner. An item that is
// not in the list changes nothing. The items behind it move down by one, so indices held by a
// caller shift too.
template <class T>
void EraseItem(std::vector<Owned<T>>& aList, const T* aItem) {
  auto it = std::find_if(aList.begin(), aList.end(), [&](const Owned<T>& o) { return o.get() == aItem; });
  if (it != aList.end()) aList.erase(it);
}

// The picture's new location in the scene from the log and the rig's base
// and factor of each angle.
void PlaceLocation(pclPictureLocationClass& aLocation, const pclPhotoLogClass& aLog,
                   const pclConfiguratinClass::SaveDataType& aRig) {
  // The position goes in as logged; PositionOffset comes in only through UpdateLocationAndPhotos
  // with _euPos.
  aLocation.SetPosition(aLog.Position());
  // Base and factor turn the logged angle into the scene's: with base 0.5, factor -1 and a logged
  // yaw of 0.2 the location gets 0.3 radians. UpdateLocationAndPhotos repeats these formulas, so a
  // change here has to be made there as well.
  aLocation.SetYawAngle(aRig.YawBase + aRig.YawFactor * aLog.Yaw());
  aLocation.SetPitchAngle(aRig.PitchBase + aRig.PitchFactor * aLog.Pitch());
  aLocation.SetRollAngle(aRig.RollBase + aRig.RollFactor * aLog.Roll());
}

std::string MissingPhotoText(int32_t aNumber, const std::string& aTagName) {
  const std::string number = std::to_string(aNumber);
  // Text 2800 takes its arguments by position, and the Japanese wording names the tag before the
  // number, so the order of the two is swapped for it.
  return pclFormatTexts(CPPPluginRes.GetString(2800), CPPPluginRes.GetLanguage() == kJapanese
                                                          ? std::vector<std::string>{aTagName, number}
                                                          : std::vector<std::string>{number, aTagName});
}

}  // namespace

// ---------------------------------------------------------------- stream

void pclPhotoStreamClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("TagName", p_TagName);
  aWriter.SetAttribute("Yaw", FloatToStr(FSaveData.Yaw));
  aWriter.SetAttribute("Pitch", FloatToStr(FSaveData.Pitch));
}

// The names must match those SaveXMLAttributes writes. A name not known here goes on to the base
// class, which has attributes of its own.
void pclPhotoStreamClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "TagName")
    p_TagName = aValue;
  else if (aName == "Yaw")
    FSaveData.Yaw = pclAttributeFloat(aName, aValue);
  else if (aName == "Pitch")
    FSaveData.Pitch = pclAttributeFloat(aName, aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

// ---------------------------------------------------------------- log

void pclPhotoLogClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Position", Point3DToStr(FSaveData.Position));
  aWriter.SetAttribute("Yaw", FloatToStr(FSaveData.Yaw));
  aWriter.SetAttribute("Pitch", FloatToStr(FSaveData.Pitch));
  aWriter.SetAttribute("Roll", FloatToStr(FSaveData.Roll));
}

void pclPhotoLogClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLReference(aWriter);
  // Without a location no reference is written, and a restored log then keeps its initial nullptr.
  if (p_Location) aWriter.SetReference("Location", p_Location);
}

void pclPhotoLogClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Position")
    FSaveData.Position = pclAttributePoint(aName, aValue);
  else if (aName == "Yaw")
    FSaveData.Yaw = pclAttributeFloat(aName, aValue);
  else if (aName == "Pitch")
    FSaveData.Pitch = pclAttributeFloat(aName, aValue);
  else if (aName == "Roll")
    FSaveData.Roll = pclAttributeFloat(aName, aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

// Restores the link to the location by pointer only; the log does not become its owner.
void pclPhotoLogClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Location")
    p_Location = ReferenceAs<pclPictureLocationClass>(this, aPropertyName, aObject);
  else
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
}

// ---------------------------------------------------------------- configuration

void pclConfiguratinClass::BeforeDestruction() {
  // Logs and streams have this configuration as their parent, so they are freed while it is still
  // whole, before the base class begins its own teardown.
  p_PhotoLogs.clear();
  p_PhotoStreams.clear();
  pclDBObjectClass::BeforeDestruction();
}

pclPhotoStreamClass* pclConfiguratinClass::GetStream(int i) const { return ItemAt(p_PhotoStreams, i); }

pclPhotoLogClass* pclConfiguratinClass::GetLog(int i) const { return ItemAt(p_PhotoLogs, i); }

// The returned pointer is for the caller to fill in, while the list stays the owner. It survives
// later additions, since a growing vector moves the owners and not the objects.
pclPhotoStreamClass* pclConfiguratinClass::AddNewStream() {
  p_PhotoStreams.push_back(Create<pclPhotoStreamClass>(this));
  return p_PhotoStreams.back().get();
}

void pclConfiguratinClass::DeleteStream(pclPhotoStreamClass* aStream) { EraseItem(p_PhotoStreams, aStream); }

pclPhotoLogClass* pclConfiguratinClass::AddNewLog() {
  p_PhotoLogs.push_back(Create<pclPhotoLogClass>(this));
  return p_PhotoLogs.back().get();
}

void pclConfiguratinClass::DeleteLog(pclPhotoLogClass* aLog) { EraseItem(p_PhotoLogs, aLog); }

// A log holds its location as a bare pointer, so this has to run when a location goes away, or the
// log would be left dangling. The log itself stays, with its logged values.
void pclConfiguratinClass::RemoveObjectWith(const pclDBObjectClass* aObject) {
  for (const auto& log : p_PhotoLogs)
    if (log->Location() && static_cast<const pclDBObjectClass*>(log->Location()) == aObject)
      log->SetLocation(nullptr);
}

// Relies on the parent given at creation being the picture model; under any other parent, or none,
// it throws instead of returning a null.
pclPictureModelClass& pclConfiguratinClass::Model() const {
  auto* model = dynamic_cast<pclPictureModelClass*>(Parent());
  if (!model) throw EZqError("The configuration " + p_Name + " belongs to no point-cloud model");
  return *model;
}

void pclConfiguratinClass::CreateLocationAndPhotos(const std::vector<std::string>& aLines,
                                                   const pclPhotoFilenameSetClass* aFilenames, int32_t aBaseIndex,
                                                   pclMessageClass* aMsg) {
  pclPictureModelClass& model = Model();
  // Index of the model's tags by name, filled once and extended as the import makes new ones.
  // Duplicate names throw here, before the first line has created anything.
  std::map<std::string, pclCustomPictureTagClass*> tags;
  for (const auto& tag : model.PictureTags())
    if (!tags.emplace(tag->GetName(), tag.get()).second)
      throw EZqError("The model has two picture tags named '" + tag->GetName() + "'");
  Owned<pclPositionConverterClass> converter =
      Create<pclPositionConverterClass>(ZqOpenProject());
  const double reach = model.Settings().Defaults().LaserReachLength();

  for (const std::string& text : aLines) {
    const pclPhotoLogLineType line = pclParsePhotoLogLine(text);
    // The sum is formed in 64 bits, as 2147483647 + 1 would overflow an int32_t before it could be
    // tested. Both this check and the parsing come before AddNewLog, so a rejected line leaves no
    // half-made entry.
    const int64_t wide = int64_t{line.Number} + aBaseIndex;
    if (wide < INT32_MIN || wide > INT32_MAX)
      throw EZqError("The photo number " + std::to_string(wide) + " is out of range");
    const auto number = static_cast<int32_t>(wide);

    pclPhotoLogClass* log = AddNewLog();
    TPoint3D position = converter->DDtoPosEx(DDPointType{line.Latitude, line.Longitude}, 0);
    // The logged height is added to y, the vertical axis of the scene.
    position.y += line.Height;
    log->SetPosition(position);
    // The log file gives degrees; from here on the angles are kept in radians.
    log->SetYaw(DegToRad(line.Yaw));
    log->SetPitch(DegToRad(line.Pitch));
    log->SetRoll(DegToRad(line.Roll));

    auto* location = static_cast<pclPictureLocationClass*>(model.Locations().AddNew(pclClassOf<pclPictureLocationClass>()));
    // Reads the angles and position back from the log entry, so it must follow the setters above.
    PlaceLocation(*location, *log, FSaveData);
    log->SetLocation(location);

    for (const auto& stream : p_PhotoStreams) {
      // A missing set of file names, a stream without a table and a number not in the table all
      // count as a missing photo. It is reported and skipped, while the line keeps its log and
      // location and goes on with the next stream.
      const pclPhotoFilenameTableClass* table = aFilenames ? aFilenames->GetFilenameTable(stream.get()) : nullptr;
      std::string name;
      if (!table || !table->FindFilename(number, name)) {
        if (aMsg) aMsg->Add(pclMsgDlgType::mtError, MissingPhotoText(number, stream->TagName()));
        continue;
      }
      auto* photo = model.Pictures().AddNew<pclPhotoProxyClass>(location);
      photo->SetFilename(name);
      photo->SetFilepath(pclResolvePath(pclNativePath(p_Path), name).string());
      // Indexing the map inserts a null for a new name, and the reference lets the next line fill
      // that very entry. Streams with the same tag name, and later log lines, therefore share one
      // tag.
      auto& tag = tags[stream->TagName()];
      if (!tag) tag = model.PictureTags().AddNewTag(stream->TagName());
      photo->SetTag(tag);
      photo->SetFOV(FSaveData.FOV);
      photo->SetvFOV(FSaveData.vFOV);
      // The photo takes only the stream's mounting angles; the vehicle's attitude is already in
      // the location.
      photo->SetYaw(stream->Yaw());
      photo->SetPitch(stream->Pitch());
      photo->GetFrustum().SetFarDistance(reach);
      location->AddPicture(photo);
    }
  }
}

void pclConfiguratinClass::UpdateLocationAndPhotos(pclUpdateParamSetType aParams) {
  const SaveDataType& rig = FSaveData;
  for (const auto& log : p_PhotoLogs) {
    pclPictureLocationClass* location = log->Location();
    // The location of this log was deleted, so there is nothing to update.
    if (!location) continue;
    if (aParams.Contains(pclUpdateParamType::_euPos)) {
      const TPoint3D& p = log->Position();
      // Computed from the logged position and not from the location's present one, so repeated
      // updates do not add up: a logged x of 10 with an offset of 2 gives 12 each time. A position
      // set by other means is overwritten.
      location->SetPosition({p.x + rig.PositionOffset.x, p.y + rig.PositionOffset.y, p.z + rig.PositionOffset.z});
      location->SetDY(0);
    }
    if (aParams.Contains(pclUpdateParamType::_euYaw)) {
      location->SetYawAngle(rig.YawBase + rig.YawFactor * log->Yaw());
      for (int i = 1; i <= location->GetNumberOfPictures(); ++i) location->GetPicture(i)->SetYaw(GetStream(i)->Yaw());
    }
    if (aParams.Contains(pclUpdateParamType::_euPitch)) {
      location->SetPitchAngle(rig.PitchBase + rig.PitchFactor * log->Pitch());
      for (int i = 1; i <= location->GetNumberOfPictures(); ++i)
        location->GetPicture(i)->SetPitch(GetStream(i)->Pitch());
    }
    // Streams have no roll of their own, so only the location changes.
    if (aParams.Contains(pclUpdateParamType::_euRoll))
      location->SetRollAngle(rig.RollBase + rig.RollFactor * log->Roll());
    if (aParams.Contains(pclUpdateParamType::_euFOV))
      for (pclCustomPictureProxyClass* picture : location->Pictures()) {
        picture->SetFOV(rig.FOV);
        picture->SetvFOV(rig.vFOV);
      }
  }
}

void pclConfiguratinClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& stream : p_PhotoStreams) stream->RegisterToWriter(aWriter);
  for (const auto& log : p_PhotoLogs) log->RegisterToWriter(aWriter);
}

void pclConfiguratinClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Name", p_Name);
  aWriter.SetAttribute("PositionOffset", Point3DToStr(FSaveData.PositionOffset));
  aWriter.SetAttribute("YawBase", FloatToStr(FSaveData.YawBase));
  aWriter.SetAttribute("YawFactor", FloatToStr(FSaveData.YawFactor));
  aWriter.SetAttribute("PitchBase", FloatToStr(FSaveData.PitchBase));
  aWriter.SetAttribute("PitchFactor", FloatToStr(FSaveData.PitchFactor));
  aWriter.SetAttribute("RollBase", FloatToStr(FSaveData.RollBase));
  aWriter.SetAttribute("RollFactor", FloatToStr(FSaveData.RollFactor));
  aWriter.SetAttribute("FOV", FloatToStr(FSaveData.FOV));
  aWriter.SetAttribute("vFOV", FloatToStr(FSaveData.vFOV));
}

void pclConfiguratinClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  // Streams and logs are each written in list order, and RestoreObject appends in the order of
  // reading, so stream i is still stream i after loading.
  for (const auto& stream : p_PhotoStreams) stream->SaveToXML(aWriter);
  for (const auto& log : p_PhotoLogs) log->SaveToXML(aWriter);
}

void pclConfiguratinClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  // Picks the field a numeric attribute belongs to; nullptr means the name is none of these and is
  // tried as text, point or base attribute below.
  double* number = aName == "YawBase"       ? &FSaveData.YawBase
                   : aName == "YawFactor"   ? &FSaveData.YawFactor
                   : aName == "PitchBase"   ? &FSaveData.PitchBase
                   : aName == "PitchFactor" ? &FSaveData.PitchFactor
                   : aName == "RollBase"    ? &FSaveData.RollBase
                   : aName == "RollFactor"  ? &FSaveData.RollFactor
                   : aName == "FOV"         ? &FSaveData.FOV
                   : aName == "vFOV"        ? &FSaveData.vFOV
                                            : nullptr;
  if (number)
    *number = pclAttributeFloat(aName, aValue);
  else if (aName == "Name")
    p_Name = aValue;
  else if (aName == "PositionOffset")
    FSaveData.PositionOffset = pclAttributePoint(aName, aValue);
  else
    pclDBObjectClass::RestoreAttribute(aName, aValue);
}

// Takes over a child by releasing it from aChild, but only after its type has been checked. A
// child of another type is still owned by aChild when it reaches the base class.
void pclConfiguratinClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (dynamic_cast<pclPhotoStreamClass*>(aChild.get())) {
    p_PhotoStreams.emplace_back(static_cast<pclPhotoStreamClass*>(aChild.release()));
    return;
  }
  if (dynamic_cast<pclPhotoLogClass*>(aChild.get())) {
    p_PhotoLogs.emplace_back(static_cast<pclPhotoLogClass*>(aChild.release()));
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}

// ---------------------------------------------------------------- collection

pclConfiguratinClass* pclConfiguratinCollectionClass::GetConfiguratin(int i) const {
  return ItemAt(p_Configurations, i);
}

// The parent is the owner passed to the collection, not the collection itself;
// pclConfiguratinClass::Model depends on this.
pclConfiguratinClass* pclConfiguratinCollectionClass::AddNew() {
  p_Configurations.push_back(Create<pclConfiguratinClass>(p_Owner));
  return p_Configurations.back().get();
}

void pclConfiguratinCollectionClass::Add(Owned<pclConfiguratinClass> aConfiguration) {
  // A null is dropped here because the loops over the list dereference each entry unchecked.
  if (aConfiguration) p_Configurations.push_back(std::move(aConfiguration));
}

void pclConfiguratinCollectionClass::RemoveObjectWith(const pclDBObjectClass* aObject) {
  for (const auto& configuration : p_Configurations) configuration->RemoveObjectWith(aObject);
}

void pclConfiguratinCollectionClass::Delete(pclConfiguratinClass* aConfiguration) {
  // The argument is dereferenced only once it has been found in the list, so an unknown pointer is
  // merely compared.
  auto it = std::find_if(p_Configurations.begin(), p_Configurations.end(),
                         [&](const Owned<pclConfiguratinClass>& c) { return c.get() == aConfiguration; });
  if (it != p_Configurations.end()) {
    // The locations must go before the configuration, since its logs are the way to find them. The
    // loop counts logs, whose number does not change when a log loses its location.
    if (auto* model = dynamic_cast<pclPictureModelClass*>(p_Owner))
      for (int i = 1; i <= aConfiguration->GetNumberOfLogs(); ++i)
        if (pclPictureLocationClass* location = aConfiguration->GetLog(i)->Location())
          model->Locations().Delete(location);
    EraseItem(p_Configurations, static_cast<const pclConfiguratinClass*>(aConfiguration));
  }
  // Runs last, so that the streams and photos just removed no longer keep their tags alive.
  RebuildTags();
}

// Decides first which tags stay, merge or go, then repoints the pictures, deletes, and finally
// adds what is lacking. Take plain tags Front, Front, Old and Rear, streams wanting Front and
// Side, and a picture using Rear: the second Front merges into the first, Old goes, Rear stays and
// Side is made.
void pclConfiguratinCollectionClass::RebuildTags() {
  auto* model = dynamic_cast<pclPictureModelClass*>(p_Owner);
  if (!model) return;
  pclPictureTagCollectionClass& tags = model->PictureTags();

  // The set filters repeated names while the vector keeps their order, so new tags are created in
  // stream order and not alphabetically.
  std::vector<std::string> wanted;  // stream tag names, first occurrence order
  std::set<std::string> wantedSet;
  for (const auto& configuration : p_Configurations)
    for (int i = 1; i <= configuration->GetNumberOfStreams(); ++i)
      if (wantedSet.insert(configuration->GetStream(i)->TagName()).second)
        wanted.push_back(configuration->GetStream(i)->TagName());

  std::set<const pclCustomPictureTagClass*> used;
  for (const auto& picture : model->Pictures())
    if (picture->Tag()) used.insert(picture->Tag());

  // Plain tags are known by their names: the first of a name stays, the
  // others merge into it. Other tags (the street-map tag) stay while used.
  std::map<std::string, pclCustomPictureTagClass*> byName;
  std::map<const pclCustomPictureTagClass*, pclCustomPictureTagClass*> mergedInto;
  // Collected first and deleted after the loop, as deleting a tag while iterating over the
  // collection would upset the iteration.
  std::vector<pclCustomPictureTagClass*> drop;
  for (const auto& tag : tags) {
    const bool plain = dynamic_cast<pclPictureTagClass*>(tag.get()) != nullptr;
    if (!plain) {
      if (!used.count(tag.get())) drop.push_back(tag.get());
      continue;
    }
    const std::string name = tag->GetName();
    // Only tags that stay enter byName. An unwanted, unused tag is dropped without claiming its
    // name, so a later one of that name is judged by its own use.
    if (auto kept = byName.find(name); kept != byName.end()) {
      mergedInto[tag.get()] = kept->second;
      drop.push_back(tag.get());
    } else if (wantedSet.count(name) || used.count(tag.get())) {
      byName[name] = tag.get();
    } else {
      drop.push_back(tag.get());
    }
  }
  // Pictures move to the surviving tag before the deletion below, or they would point to freed
  // tags. A picture without a tag finds no entry and is left alone.
  for (const auto& picture : model->Pictures())
    if (auto merged = mergedInto.find(picture->Tag()); merged != mergedInto.end())
      picture->SetTag(merged->second);
  for (pclCustomPictureTagClass* tag : drop) tags.DeleteTag(tag);
  for (const std::string& name : wanted)
    if (!byName.count(name)) byName[name] = tags.AddNewTag(name);
}
