/*
 * Reads and writes two catalogues: model records keyed by recording ID, and model resources keyed
 * by ID and GUID. Each catalogue owns its entries in a vector that also fixes the saved order,
 * while lookup tables hold plain pointers to them. On loading, a leading byte selects the class to
 * create, and that object then reads its own fields; saving writes the same fields in the same
 * order. Loaded resources carry no host object until RefindHostResources has matched them to the
 * project by GUID.
 */
#include "DRModelCatalogue.h"

#include <cstring>

// Orders GUIDs by their serialized bytes. This gives the maps a consistent order, with no padding
// or field layout involved, and two GUIDs count as the same key exactly when all their bytes
// agree.
bool DRGUIDLess::operator()(const TGUID& a, const TGUID& b) const {
  uint8_t x[DRGUIDSize], y[DRGUIDSize];
  DRPutGUID(x, a);
  DRPutGUID(y, b);
  return std::memcmp(x, y, DRGUIDSize) < 0;
}

// ---------------------------------------------------------------- records

void DRCarModelV130104Class::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  const char* what = "a car model record";
  IndexOf3DModel = aReader.Int32(what);
  Trailer3DModel = aReader.Int32(what);
  _3DModelGUID = aReader.GUID(what);
  Trailer3DModelGUID = aReader.GUID(what);
  _3DModelName = aReader.Utf16String(what);
  Trailer3DModelName = aReader.Utf16String(what);
  // Streams with a version below 10001 end the record after the names, and reading on would
  // swallow the start of the next record. The three figures then keep their initial values.
  if (aVersion >= 10001) {
    centerOfGravityHeight = aReader.Double(what);
    centerOfGravityPosition = aReader.Double(what);
    rollAxisHeight = aReader.Double(what);
  }
}

void DRCarModelV130104Class::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(IndexOf3DModel);
  aWriter.Int32(Trailer3DModel);
  aWriter.GUID(_3DModelGUID);
  aWriter.GUID(Trailer3DModelGUID);
  aWriter.Utf16String(_3DModelName);
  aWriter.Utf16String(Trailer3DModelName);
  // These are written unconditionally, so the stream must be labelled with version 10001 or later
  // for LoadFromStream to read them back.
  aWriter.Double(centerOfGravityHeight);
  aWriter.Double(centerOfGravityPosition);
  aWriter.Double(rollAxisHeight);
}

// The field order is the format: both models' numbers come first and the three strings last. A
// change here must be made in SaveToStream too, or each later field is read from the wrong place.
void DRCharactorModelClass::LoadFromStream(DRReader& aReader, int32_t) {
  const char* what = "a character model record";
  IndexOfMD3Model = aReader.Int32(what);
  MD3ModelGUID = aReader.GUID(what);
  lowerAnim = aReader.Int32(what);
  upperAnim = aReader.Int32(what);
  IndexOfFbxScene = aReader.Int32(what);
  FbxSceneGUID = aReader.GUID(what);
  currentTake = aReader.Int32(what);
  scale = aReader.Double(what);
  width = aReader.Double(what);
  speed = aReader.Double(what);
  animSpeed = aReader.Double(what);
  skin = aReader.Utf16String(what);
  MD3ModelName = aReader.Utf16String(what);
  FbxSceneName = aReader.Utf16String(what);
}

void DRCharactorModelClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(IndexOfMD3Model);
  aWriter.GUID(MD3ModelGUID);
  aWriter.Int32(lowerAnim);
  aWriter.Int32(upperAnim);
  aWriter.Int32(IndexOfFbxScene);
  aWriter.GUID(FbxSceneGUID);
  aWriter.Int32(currentTake);
  aWriter.Double(scale);
  aWriter.Double(width);
  aWriter.Double(speed);
  aWriter.Double(animSpeed);
  aWriter.Utf16String(skin);
  aWriter.Utf16String(MD3ModelName);
  aWriter.Utf16String(FbxSceneName);
}

void DRMovingModelClass::LoadFromStream(DRReader& aReader, int32_t) {
  const char* what = "a moving model record";
  IndexOf3DModel = aReader.Int32(what);
  _3DModelGUID = aReader.GUID(what);
  _3DModelName = aReader.Utf16String(what);
}

void DRMovingModelClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(IndexOf3DModel);
  aWriter.GUID(_3DModelGUID);
  aWriter.Utf16String(_3DModelName);
}

void DRSignalModelClass::LoadFromStream(DRReader& aReader, int32_t) {
  const char* what = "a signal model record";
  IndexOfSignal = aReader.Int32(what);
  SignalModelGUID = aReader.GUID(what);
  const uint8_t type = aReader.Byte(what);
  // Checked before the cast, so that SignalType never holds a value other than 0 or 1; the binding
  // code chooses the list to search from it.
  if (type > 1) throw EDRFormatError("A signal model record has the unknown type " + std::to_string(type));
  SignalType = static_cast<SignalModelType>(type);
  for (float& f : Position) f = aReader.Float(what);
  SignalName = aReader.Utf16String(what);
}

void DRSignalModelClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(IndexOfSignal);
  aWriter.GUID(SignalModelGUID);
  aWriter.Byte(static_cast<uint8_t>(SignalType));
  for (float f : Position) aWriter.Float(f);
  aWriter.Utf16String(SignalName);
}

void DRTrailerModelClass::LoadFromStream(DRReader& aReader, int32_t) {
  const char* what = "a trailer model record";
  ModelIndex = aReader.Int32(what);
  ModelGUID = aReader.GUID(what);
  ModelName = aReader.Utf16String(what);
}

void DRTrailerModelClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(ModelIndex);
  aWriter.GUID(ModelGUID);
  aWriter.Utf16String(ModelName);
}

// This is the only record without an index in the stream, which makes it the shortest one.
void DRModelInstanceModelClass::LoadFromStream(DRReader& aReader, int32_t) {
  const char* what = "a model instance record";
  InstanceGUID = aReader.GUID(what);
  InstanceName = aReader.Utf16String(what);
}

void DRModelInstanceModelClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.GUID(InstanceGUID);
  aWriter.Utf16String(InstanceName);
}

// Returns an empty record that knows just its recording ID; the caller fills it from a stream or
// an instance. A byte that matches no case falls out of the switch and reaches the throw.
std::unique_ptr<DRCustomModelClass> DRCreateModelRecord(uint8_t aKind, int32_t aRecordingID) {
  switch (static_cast<DRModelType>(aKind)) {
    case DRModelType::_mcCarV130104: return std::make_unique<DRCarModelV130104Class>(aRecordingID);
    case DRModelType::_mcCharacter: return std::make_unique<DRCharactorModelClass>(aRecordingID);
    case DRModelType::_mcOtherMoving: return std::make_unique<DRMovingModelClass>(aRecordingID);
    case DRModelType::_mcSignal: return std::make_unique<DRSignalModelClass>(aRecordingID);
    case DRModelType::_mcTrailer: return std::make_unique<DRTrailerModelClass>(aRecordingID);
    case DRModelType::_mcCar: return std::make_unique<DRCarModelV140000Class>(aRecordingID);
    case DRModelType::_mcModelInstace: return std::make_unique<DRModelInstanceModelClass>(aRecordingID);
  }
  throw EDRFormatError("Load model info type error");
}

// ---------------------------------------------------------------- road-model catalogue

DRCustomModelClass& DRModelCollectionClass::AddNew(DRModelType aKind, int32_t aRecordingID) {
  // Tested before anything is created, so a refused ID leaves the catalogue unchanged. A second
  // record under the same ID would otherwise take over the table entry and hide the first.
  if (Contains(aRecordingID))
    throw EZqError("The recording ID " + std::to_string(aRecordingID) + " is in the model catalogue already");
  p_Models.push_back(DRCreateModelRecord(static_cast<uint8_t>(aKind), aRecordingID));
  // The table can keep a plain pointer because the vector holds unique_ptrs: when it grows, the
  // pointers move but the records stay where they are.
  p_RecordingIDTable[aRecordingID] = p_Models.back().get();
  return *p_Models.back();
}

DRCustomModelClass* DRModelCollectionClass::FindByRecordingID(int32_t aRecordingID) const {
  auto it = p_RecordingIDTable.find(aRecordingID);
  return it == p_RecordingIDTable.end() ? nullptr : it->second;
}

void DRModelCollectionClass::Clear() {
  // The table goes first, so at no point does it refer to destroyed records.
  p_RecordingIDTable.clear();
  p_Models.clear();
}

void DRModelCollectionClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  // The smallest record is a model instance's: GUID and an empty name.
  const size_t n = aReader.Count(aReader.Int32("the model catalogue"), 1 + 4 + 16 + 4, "model records");
  // Everything is read into a local catalogue and taken over at the end. If a record is malformed
  // or an ID repeats, the exception leaves the present catalogue as it was.
  DRModelCollectionClass loaded;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t kind = aReader.Byte("a model record");
    if (kind >= DRModelTypeCount) throw EDRFormatError("Load model info type error");
    const int32_t id = aReader.Int32("a model record");
    loaded.AddNew(static_cast<DRModelType>(kind), id).LoadFromStream(aReader, aVersion);
  }
  // Moving the vector hands over the same record objects, so the pointers in the moved table
  // remain valid. The two must be moved together.
  p_Models = std::move(loaded.p_Models);
  p_RecordingIDTable = std::move(loaded.p_RecordingIDTable);
}

void DRModelCollectionClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(NumberOfModels());
  for (const auto& m : p_Models) {
    // Kind and recording ID are written here, not by the record, because the loader needs both to
    // create the object before it can read the body.
    aWriter.Byte(static_cast<uint8_t>(m->TypeOfModel()));
    aWriter.Int32(m->RecordingID());
    m->SaveToStream(aWriter);
  }
}

// ---------------------------------------------------------------- resources

void DRModelResourceClass::LoadFromStream(DRReader& aReader, int32_t) {
  // The class byte was already used by the collection to pick the class. It is read again and
  // dropped here to reach the ID, so PreLoad must leave it in the stream.
  aReader.Byte("a model resource");
  ID = aReader.Int32("a model resource");
  GUID = aReader.GUID("a model resource");
  Name = aReader.Utf16String("a model resource");
}

void DRModelResourceClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Byte(static_cast<uint8_t>(GetResourceClassID()));
  aWriter.Int32(ID);
  aWriter.GUID(GUID);
  aWriter.Utf16String(Name);
}

void DRModelResourceCollectionClass::Add(std::unique_ptr<DRModelResourceClass> aResource) {
  // The plain pointer is taken first, as aResource is empty after the move. On a repeated ID or
  // GUID emplace keeps the earlier table entry, while the later resource still stays in the vector
  // and is saved.
  DRModelResourceClass* r = aResource.get();
  p_Resources.push_back(std::move(aResource));
  p_ResourceTable.emplace(r->ID, r);
  p_GUIDTable.emplace(r->GUID, r);
}

DRModelResourceClass& DRModelResourceCollectionClass::AddNew(const DRHostModelResource& aModel) {
  if (!aModel.IsThreeDeeStudio) throw EZqError("Rewindor: Not support type of model resource.");
  auto r = std::make_unique<DRThreeDeeModelResourceClass>();
  // Numbers start at 1, so a catalogue of two gives the next resource ID 3, and 0 remains free to
  // mean no model.
  r->ID = NumberOfResources() + 1;
  r->p_HostResource = aModel.Object;
  r->GUID = aModel.GUID;
  r->Name = aModel.Name;
  DRModelResourceClass& added = *r;
  Add(std::move(r));
  return added;
}

DRModelResourceClass* DRModelResourceCollectionClass::FindByID(int32_t aID) const {
  auto it = p_ResourceTable.find(aID);
  return it == p_ResourceTable.end() ? nullptr : it->second;
}

DRModelResourceClass* DRModelResourceCollectionClass::FindByGUID(const TGUID& aGUID) const {
  auto it = p_GUIDTable.find(aGUID);
  return it == p_GUIDTable.end() ? nullptr : it->second;
}

// Builds one GUID map of the project's models and then binds each resource by lookup, instead of
// scanning the lists per resource. 3D models are entered first, and emplace keeps them if an FBX
// scene has the same GUID.
void DRModelResourceCollectionClass::RefindHostResources(DRHostModelLists& aProject) {
  std::map<TGUID, void*, DRGUIDLess> byGUID;
  for (int32_t i = 1; i <= aProject.GetThreeDeeModelCount(); ++i)
    byGUID.emplace(aProject.GetThreeDeeModelGUID(i), aProject.GetThreeDeeModel(i));
  for (int32_t i = 1; i <= aProject.GetFBXSceneCount(); ++i)
    byGUID.emplace(aProject.GetFBXSceneGUID(i), aProject.GetFBXScene(i));
  for (auto& r : p_Resources) {
    auto it = byGUID.find(r->GUID);
    // A resource without a match is set to null, so no pointer from an earlier project survives.
    r->p_HostResource = it == byGUID.end() ? nullptr : it->second;
  }
}

void DRModelResourceCollectionClass::Clear() {
  p_GUIDTable.clear();
  p_ResourceTable.clear();
  p_Resources.clear();
}

void DRModelResourceCollectionClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  // Works in place: the old resources are gone before the first byte is read, and if a later
  // resource throws, those read before it remain.
  Clear();
  // 25 bytes is the smallest resource: class byte, ID, GUID and the length of an empty name.
  const size_t n = aReader.Count(aReader.Int32("the model resources"), 1 + 4 + 16 + 4, "model resources");
  for (size_t i = 0; i < n; ++i) {
    std::unique_ptr<DRModelResourceClass> r;
    // 0 stands for a 3D model and 1 for an FBX scene. FBX resources can enter only this way, since
    // AddNew accepts 3D models alone.
    switch (DRModelResourceClass::PreLoad(aReader)) {
      case 0: r = std::make_unique<DRThreeDeeModelResourceClass>(); break;
      case 1: r = std::make_unique<DRFbxModelResourceClass>(); break;
      default: throw EDRFormatError("Error: Unknown value of DRModelResourceClassIDType.");
    }
    r->LoadFromStream(aReader, aVersion);
    Add(std::move(r));
  }
}

void DRModelResourceCollectionClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(NumberOfResources());
  for (const auto& r : p_Resources) r->SaveToStream(aWriter);
}
