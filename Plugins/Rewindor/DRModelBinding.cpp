// The host side of the catalogues: what a record keeps of a host object
// while recording, and how it finds or makes one again on replay.
#include "DRModelBinding.h"

#include "DRMovingObjects.h"
#include "DRRecorderLink.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// Gives the upper bound for index loops over a list. Valid indexes run from 1 to this count
// inclusive, and a value outside the five lists counts as empty, so searches end without touching
// the host.
int32_t ListCount(IZqProjectForRoad& p, RoadModelType aList) {
  switch (aList) {
    case RoadModelType::_ftModel: return p.GetModelInstanceCount();
    case RoadModelType::_ftRoadSideModel: return p.GetRoadModelInstanceCount();
    case RoadModelType::_ft3DModel: return p.GetThreeDeeModelCount();
    case RoadModelType::_ftMD3Model: return p.GetQuakeIIIModelCount();
    case RoadModelType::_ftFBXScene: return p.GetFBXSceneCount();
  }
  return 0;
}

// The entry's GUID and name, as the list compares them.
struct ListEntry {
  // Stays null when the host has no entry at the index. Callers must test it before they use the
  // name or pass the entry to a matcher, since the GUID matcher dereferences it.
  IZqDBObject* object = nullptr;
  std::string name;
};

// Reduces five unrelated host types to one object and name, so that searching and storing need no
// code per list. MD3 models are the odd case: their name comes from GetModelName, not GetName.
ListEntry Entry(IZqProjectForRoad& p, RoadModelType aList, int32_t i) {
  switch (aList) {
    case RoadModelType::_ftModel:
      if (IZqModelInstance* m = p.GetModelInstance(i)) return {m, m->GetName()};
      break;
    case RoadModelType::_ftRoadSideModel:
      if (IZqRoadModelInstance* m = p.GetRoadModelInstance(i)) return {m, m->GetName()};
      break;
    case RoadModelType::_ft3DModel:
      if (IZqThreeDeeStudio* m = p.GetThreeDeeModel(i)) return {m, m->GetName()};
      break;
    case RoadModelType::_ftMD3Model:
      if (IZqQuakeIII* m = p.GetQuakeIIIModel(i)) return {m, m->GetModelName()};
      break;
    case RoadModelType::_ftFBXScene:
      if (IZqFBXScene* m = p.GetFBXScene(i)) return {m, m->GetName()};
      break;
  }
  return {};
}

// Tries the remembered index before scanning, so an unchanged project costs one comparison. With
// aIndex 3 in a list of 5, entry 3 is tested first, then 1 to 5. When two entries match, the
// remembered one therefore wins over an earlier duplicate; without a usable hint the lowest index
// wins. An index of -1, or one beyond a list that has shrunk, skips the first test and goes
// straight to the scan.
template <class Match>
int32_t FindWithGuess(IZqProjectForRoad& p, RoadModelType aList, int32_t aIndex, Match aMatch) {
  const int32_t n = ListCount(p, aList);
  if (aIndex >= 1 && aIndex <= n) {
    ListEntry e = Entry(p, aList, aIndex);
    if (e.object && aMatch(e)) return aIndex;
  }
  for (int32_t i = 1; i <= n; ++i) {
    ListEntry e = Entry(p, aList, i);
    if (e.object && aMatch(e)) return i;
  }
  return -1;
}

// Identity tests between host objects go through this one interface on both sides, because
// pointers to different interfaces of the same object need not be equal.
IZqModelResource* AsResource(IZqUnknown* aObject) { return aObject ? Supports<IZqModelResource>(aObject) : nullptr; }

// A list entry's GUID and name, stored by a record.
void Store(IZqProjectForRoad& p, RoadModelType aList, int32_t aIndex, int32_t& aStoredIndex, TGUID& aGUID,
           std::string& aName) {
  // The index is written even when it is -1, so a record shows that nothing was found. The GUID
  // and name are then left as they were.
  aStoredIndex = aIndex;
  if (aIndex < 1) return;
  ListEntry e = Entry(p, aList, aIndex);
  if (!e.object) return;
  aGUID = e.object->GetGUID();
  aName = e.name;
}

// The index of a model in the 3D-model list, by identity.
int32_t ThreeDeeModelIndex(IZqProjectForRoad& p, IZqModelResource* aModel) {
  // Compares objects, not GUIDs or names, so two models with the same name stay distinct. A model
  // that is not in the project's list gives -1, just as no model does.
  if (!aModel) return -1;
  for (int32_t i = 1; i <= p.GetThreeDeeModelCount(); ++i)
    if (AsResource(p.GetThreeDeeModel(i)) == aModel) return i;
  return -1;
}

// Turns both a null and an object of another kind into an exception, so callers can use the result
// without a test.
IZqThreeDeeStudio* AsThreeDeeModel(IZqUnknown* aModel) {
  auto* studio = aModel ? Supports<IZqThreeDeeStudio>(aModel) : nullptr;
  if (!studio) throw EZqError("3D model interface error");
  return studio;
}

// Throws through AsThreeDeeModel when there is no recorder or it has no dummy model, so the
// fallback never hands out null.
IZqThreeDeeStudio* Placeholder() {
  return AsThreeDeeModel(gDriveRecorder ? gDriveRecorder->DummyThreeDModel() : nullptr);
}

// The recorded 3D model, or the placeholder; must be a 3D model.
IZqThreeDeeStudio* ModelOrPlaceholder(IZqProjectForRoad& p, int32_t aIndex, bool aUseGUID, const TGUID& aGUID,
                                      const std::string& aName) {
  // The stored index is just a hint here: -1 does not stop the search by GUID or name. A model
  // that has left the project is replaced by the placeholder, so replay still has something to
  // move.
  const int32_t at = FindRoadModeInstance(p, RoadModelType::_ft3DModel, aIndex, aUseGUID, aGUID, aName);
  return at > 0 ? AsThreeDeeModel(p.GetThreeDeeModel(at)) : Placeholder();
}

// Shared last step for moving models, trailers and characters whose model is gone. The flags are
// set before the object is handed out, and null means the host refused to create it.
IZqMovingObjectInstance* MakeMovingObject(IZqProjectForRoad& p, IZqThreeDeeStudio* aModel) {
  IZqMovingObjectInstance* made = p.CreateMovingObjectInstance(aModel, true);
  if (!made) return nullptr;
  made->SetMoving(true);
  made->SetPluginDriven(true);
  return made;
}

}  // namespace

// ------------------------------------------------------------ finding

int32_t FindModelIndexOnProject(IZqProjectForRoad& aProject, IZqInstance* aInstance, RoadModelType aList) {
  if (!aInstance) return -1;
  const int32_t n = ListCount(aProject, aList);
  switch (aList) {
    case RoadModelType::_ftModel:
    case RoadModelType::_ftRoadSideModel: {
      // Placed instances are matched by host ID, not by pointer. If the instance has ID 7 and the
      // third entry also has ID 7, the result is 3.
      const int id = aInstance->GetID();
      for (int32_t i = 1; i <= n; ++i) {
        IZqModelInstance* m = aList == RoadModelType::_ftModel ? aProject.GetModelInstance(i)
                                                               : aProject.GetRoadModelInstance(i);
        if (m && m->GetID() == id) return i;
      }
      return -1;
    }
    case RoadModelType::_ft3DModel:
      // Instances that are not moving objects are turned away before their resource is looked at,
      // even if that resource is in the 3D-model list.
      if (!Supports<IZqMovingObjectInstance>(aInstance)) return -1;
      return ThreeDeeModelIndex(aProject, aInstance->GetResource());
    case RoadModelType::_ftMD3Model:
    case RoadModelType::_ftFBXScene: {
      // A character is found through the model it wears, so two characters sharing one MD3 model
      // get the same index. One without a model of the requested kind gives -1, which lets the
      // caller try the other list.
      auto* character = Supports<IZqCharacterInstance>(aInstance);
      if (!character) return -1;
      IZqModelResource* own = aList == RoadModelType::_ftMD3Model ? AsResource(character->GetQuakeIIIModel())
                                                                  : AsResource(character->GetFBXScene());
      if (!own) return -1;
      for (int32_t i = 1; i <= n; ++i)
        if (AsResource(RoadModelListItem(aProject, aList, i)) == own) return i;
      return -1;
    }
  }
  return -1;
}

int32_t FindRoadModeInstanceGUID(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex,
                                 const TGUID& aGUID) {
  return FindWithGuess(aProject, aList, aIndex, [&](ListEntry& e) { return e.object->GetGUID() == aGUID; });
}

int32_t FindRoadModeInstanceName(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex,
                                 const std::string& aName) {
  return FindWithGuess(aProject, aList, aIndex, [&](ListEntry& e) { return e.name == aName; });
}

int32_t FindRoadModeInstance(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex, bool aUseGUID,
                             const TGUID& aGUID, const std::string& aName) {
  // The two keys are not combined: when GUIDs are allowed and the GUID is missing from the list,
  // the name is not tried.
  return aUseGUID ? FindRoadModeInstanceGUID(aProject, aList, aIndex, aGUID)
                  : FindRoadModeInstanceName(aProject, aList, aIndex, aName);
}

IZqUnknown* RoadModelListItem(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex) {
  return Entry(aProject, aList, aIndex).object;
}

// ------------------------------------------------------------ resources

int32_t DRProjectModelLists::GetThreeDeeModelCount() { return p_Project.GetThreeDeeModelCount(); }
// The conversion to IZqModelResource must happen before the pointer becomes void*, because
// DRHostModel casts it straight back to that type. Storing the IZqThreeDeeStudio pointer itself
// could give a wrong address after the cast.
void* DRProjectModelLists::GetThreeDeeModel(int32_t aIndex) { return AsResource(p_Project.GetThreeDeeModel(aIndex)); }
TGUID DRProjectModelLists::GetThreeDeeModelGUID(int32_t aIndex) {
  IZqThreeDeeStudio* m = p_Project.GetThreeDeeModel(aIndex);
  return m ? m->GetGUID() : TGUID{};
}
int32_t DRProjectModelLists::GetFBXSceneCount() { return p_Project.GetFBXSceneCount(); }
// Same rule as for 3D models: the void* must hold an IZqModelResource pointer.
void* DRProjectModelLists::GetFBXScene(int32_t aIndex) { return AsResource(p_Project.GetFBXScene(aIndex)); }
TGUID DRProjectModelLists::GetFBXSceneGUID(int32_t aIndex) {
  IZqFBXScene* m = p_Project.GetFBXScene(aIndex);
  return m ? m->GetGUID() : TGUID{};
}

// A null model gives a default description with no object. IsThreeDeeStudio matters to the
// receiver, as the resource catalogue's AddNew throws when it is false.
DRHostModelResource DRHostModelResourceOf(IZqModelResource* aModel) {
  DRHostModelResource r;
  if (!aModel) return r;
  r.Object = aModel;
  r.IsThreeDeeStudio = Supports<IZqThreeDeeStudio>(aModel) != nullptr;
  r.GUID = aModel->GetGUID();
  r.Name = aModel->GetName();
  return r;
}

// Relies on each writer of p_HostResource having stored an IZqModelResource pointer; the compiler
// cannot check this. An unbound resource gives null.
IZqModelResource* DRHostModel(const DRModelResourceClass& aResource) {
  return static_cast<IZqModelResource*>(aResource.p_HostResource);
}

int32_t DRResourceIDOf(DRModelResourceCollectionClass& aResources, IZqModelResource* aModel) {
  if (!aModel) return ZERO_DRModelResourceID;
  // Looks up by GUID rather than by pointer, so a resource loaded from a stream keeps its ID when
  // the same model turns up again. Only an unknown GUID adds an entry, and that throws for
  // anything but a 3D model.
  if (DRModelResourceClass* known = aResources.FindByGUID(aModel->GetGUID())) return known->ID;
  return aResources.AddNew(DRHostModelResourceOf(aModel)).ID;
}

// Null covers two cases: the resource is not bound to a host object, or the bound object is not a
// 3D model.
IZqThreeDeeStudio* DRThreeDeeModelResourceClass::ThreeDeeStudioIntf() const {
  IZqModelResource* model = DRHostModel(*this);
  return model ? Supports<IZqThreeDeeStudio>(model) : nullptr;
}

IZqFBXScene* DRFbxModelResourceClass::FBXSceneIntf() const {
  IZqModelResource* model = DRHostModel(*this);
  return model ? Supports<IZqFBXScene>(model) : nullptr;
}

IZqThreeDeeStudio* DRThreeDeeModelOf(DRModelResourceCollectionClass* aResources, int32_t aID) {
  if (!aResources || aID == ZERO_DRModelResourceID) return nullptr;
  // The cast filters out FBX resources, which share the same ID range, so an ID that belongs to
  // one of them gives null instead of a wrong type.
  auto* r = dynamic_cast<DRThreeDeeModelResourceClass*>(aResources->FindByID(aID));
  return r ? r->ThreeDeeStudioIntf() : nullptr;
}

// ------------------------------------------------------------ records

void DRCustomModelClass::GetDataFromInstance(IZqInstance* aInstance) {
  // With no project open the record keeps what it had.
  if (IZqProjectForRoad* project = ZqOpenProject()) DoGetDataFromInstance(*project, aInstance);
}

// The record's creating method decides the path: static records look up an instance that already
// stands in the project, the others have a new one made. Null can mean no open project, no match
// or a failed creation. The stream matters only to records that need the recorded pose at
// creation.
IZqInstance* DRCustomModelClass::PopulateInstance(bool aUseGUID, DRReader* aStream) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return nullptr;
  return CreatingMethod() == DRCreatingMethodType::_exsStatic ? GetInstanceFromHost(*project, aUseGUID)
                                                              : CreateNewRoadInstance(*project, aUseGUID, aStream);
}

void DRCarModelV130104Class::DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) {
  Store(aProject, RoadModelType::_ft3DModel, FindModelIndexOnProject(aProject, aInstance, RoadModelType::_ft3DModel),
        IndexOf3DModel, _3DModelGUID, _3DModelName);
  // The car's own interface has no getters for these; its logs do.
  if (Supports<IZqCarInstance>(aInstance))
    if (auto* logs = Supports<IZqVehicleLogs>(aInstance)) {
      centerOfGravityHeight = logs->GetCenterOfGravityHeight();
      centerOfGravityPosition = logs->GetCenterOfGravityPosition();
      rollAxisHeight = logs->GetRollAxisHeight();
    }
  auto* car = Supports<IZqCarInstance>(aInstance);
  // Without a car or a trailer the trailer fields are not touched. A trailer whose model is not in
  // the project's list stores -1, and CreateTrailer then makes nothing for it.
  if (IZqThreeDeeStudio* trailer = car ? car->GetTrailerModel() : nullptr)
    Store(aProject, RoadModelType::_ft3DModel, ThreeDeeModelIndex(aProject, AsResource(trailer)), Trailer3DModel,
          Trailer3DModelGUID, Trailer3DModelName);
}

// This record kind replays as a plain moving object, not as a host car. The record keeps the
// suspension figures as doubles, while the host setters are given floats, hence the casts.
IZqInstance* DRCarModelV130104Class::CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader*) {
  IZqThreeDeeStudio* model = ModelOrPlaceholder(aProject, IndexOf3DModel, aUseGUID, _3DModelGUID, _3DModelName);
  IZqMovingObjectInstance* made = aProject.CreateMovingObjectInstance(model, true);
  if (!made) return nullptr;
  made->SetCenterOfGravityHeight(static_cast<float>(centerOfGravityHeight));
  made->SetCenterOfGravityPosition(static_cast<float>(centerOfGravityPosition));
  made->SetRollAxisHeight(static_cast<float>(rollAxisHeight));
  made->SetMoving(true);
  made->SetPluginDriven(true);
  return made;
}

IZqInstance* DRCarModelV130104Class::CreateTrailer(IZqProjectForRoad& aProject, bool aUseGUID) {
  // Only -1 means that no trailer was recorded. Any other index that can no longer be matched
  // still produces a trailer, with the placeholder model.
  if (Trailer3DModel == -1) return nullptr;
  return MakeMovingObject(aProject, ModelOrPlaceholder(aProject, Trailer3DModel, aUseGUID, Trailer3DModelGUID,
                                                       Trailer3DModelName));
}

// Unlike the older record, this one creates a real host car. The host wants position and yaw as
// creation arguments, so the pose has to come out of the stream before the car exists; a missing
// stream is an error rather than a car at the origin.
IZqInstance* DRCarModelV140000Class::CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID,
                                                           DRReader* aStream) {
  IZqThreeDeeStudio* model = ModelOrPlaceholder(aProject, IndexOf3DModel, aUseGUID, _3DModelGUID, _3DModelName);
  if (!aStream) throw EZqError("Rewindor: a replay car needs its recorded pose");
  TPoint3S at;
  float yaw = 0;
  DRCustomMovingObjectClass::PreLoadPosAndYaw(*aStream, at, yaw);
  IZqCarInstance* car = nullptr;
  // Both the return value and the pointer are tested, so a success report without a car also ends
  // in null.
  if (!aProject.CreateCarInstance(car, model, nullptr, {at.x, at.y, at.z}, yaw) || !car) return nullptr;
  car->SetControlKind(2);
  car->SetTrafficFlag(false);
  // The auto control is switched off where the car offers one; a car without that interface goes
  // on unchanged.
  if (auto* control = Supports<IZqCarAutoControl>(car)) control->SetEnabled(false);
  car->SetCenterOfGravityHeight(static_cast<float>(centerOfGravityHeight));
  car->SetCenterOfGravityPosition(static_cast<float>(centerOfGravityPosition));
  car->SetRollAxisHeight(static_cast<float>(rollAxisHeight));
  car->SetMoving(true);
  car->SetReplayFlag(true);
  return car;
}

// A character is recorded with an MD3 model or an FBX scene, and the index of the other kind is
// set to -1. MD3 is asked first, so the FBX list is searched only when no MD3 entry is found; if
// that fails too, both indexes are -1.
void DRCharactorModelClass::DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) {
  const int32_t md3 = FindModelIndexOnProject(aProject, aInstance, RoadModelType::_ftMD3Model);
  if (md3 > 0) {
    Store(aProject, RoadModelType::_ftMD3Model, md3, IndexOfMD3Model, MD3ModelGUID, MD3ModelName);
    IndexOfFbxScene = -1;
  } else {
    IndexOfMD3Model = -1;
    const int32_t fbx = FindModelIndexOnProject(aProject, aInstance, RoadModelType::_ftFBXScene);
    Store(aProject, RoadModelType::_ftFBXScene, fbx, IndexOfFbxScene, FbxSceneGUID, FbxSceneName);
  }
  auto* character = Supports<IZqCharacterInstance>(aInstance);
  if (!character) return;
  // The animation state follows the model the character wears, whether or not that model was found
  // in the project's lists.
  if (IZqQuakeIII* model = character->GetQuakeIIIModel()) {
    lowerAnim = character->GetLegAnimation();
    upperAnim = character->GetTorsoAnimation();
    speed = model->GetSpeed();
    animSpeed = model->GetAnimationSpeed(model->GetCurrentAnimation());
  } else if (IZqFBXScene* scene = character->GetFBXScene()) {
    currentTake = character->GetCurrentTake();
    // A scene has one speed, so both fields receive it: a scene at 0.5 stores speed 0.5 and
    // animSpeed 0.5. Replay sets the scene from animSpeed.
    speed = animSpeed = scene->GetSpeed();
  }
  skin = character->GetSkin();
  scale = character->GetScale();
  width = character->GetWidth();
}

// Tries the MD3 model, then the FBX scene, and at last makes a moving object with the placeholder.
// The result is therefore not necessarily a character, and callers must query for that interface
// before using it as one.
IZqInstance* DRCharactorModelClass::CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader*) {
  const int32_t md3 =
      FindRoadModeInstance(aProject, RoadModelType::_ftMD3Model, IndexOfMD3Model, aUseGUID, MD3ModelGUID, MD3ModelName);
  if (md3 > 0) {
    auto* model = Supports<IZqQuakeIII>(RoadModelListItem(aProject, RoadModelType::_ftMD3Model, md3));
    if (!model) throw EZqError("QuakeIII interface error");
    IZqCharacterInstance* made = aProject.CreateCharacterInstance(model, true);
    if (!made) return nullptr;
    made->SetAnimations(lowerAnim, upperAnim);
    made->SetScale(scale);
    made->SetWidth(width);
    made->SetSkin(skin);
    // Speeds belong to the model in the project's list, not to the character just made, so these
    // two calls go to the model.
    model->SetSpeed(speed);
    // The host times animations 0 to 24; none has no speed to set.
    if (lowerAnim >= 0) model->SetAnimationSpeed(lowerAnim, animSpeed);
    return made;
  }
  const int32_t fbx =
      FindRoadModeInstance(aProject, RoadModelType::_ftFBXScene, IndexOfFbxScene, aUseGUID, FbxSceneGUID, FbxSceneName);
  if (fbx > 0) {
    auto* scene = Supports<IZqFBXScene>(RoadModelListItem(aProject, RoadModelType::_ftFBXScene, fbx));
    // An entry that does not offer the scene interface ends in null here, whereas the MD3 branch
    // throws in the same situation.
    IZqCharacterInstance* made = scene ? aProject.CreateFBXCharacterInstance(scene, true) : nullptr;
    if (!made) return nullptr;
    made->SetScale(scale);
    made->SetWidth(width);
    made->SetCurrentTake(currentTake);
    scene->SetSpeed(animSpeed);
    return made;
  }
  return MakeMovingObject(aProject, Placeholder());
}

void DRMovingModelClass::DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) {
  Store(aProject, RoadModelType::_ft3DModel, FindModelIndexOnProject(aProject, aInstance, RoadModelType::_ft3DModel),
        IndexOf3DModel, _3DModelGUID, _3DModelName);
}

IZqInstance* DRMovingModelClass::CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader*) {
  return MakeMovingObject(aProject,
                          ModelOrPlaceholder(aProject, IndexOf3DModel, aUseGUID, _3DModelGUID, _3DModelName));
}

void DRSignalModelClass::DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) {
  // The interface of the instance decides which list the index refers to. SignalType keeps that
  // choice, because an index of 4 means different objects in the two lists.
  const bool roadside = Supports<IZqRoadModelInstance>(aInstance) != nullptr;
  SignalType = roadside ? SignalModelType::_stRoadSideModel : SignalModelType::_stModel;
  const RoadModelType list = roadside ? RoadModelType::_ftRoadSideModel : RoadModelType::_ftModel;
  IndexOfSignal = FindModelIndexOnProject(aProject, aInstance, list);
  // Signals outside the list keep only their type and the -1; GUID, name and position are not
  // refreshed.
  if (IndexOfSignal < 1) return;
  SignalModelGUID = aInstance->GetGUID();
  auto* entry = Supports<IZqInstance>(RoadModelListItem(aProject, list, IndexOfSignal));
  if (!entry) return;
  SignalName = entry->GetName();
  const TPoint3D at = entry->GetPosition();
  // Narrows the host's doubles to floats and fills the fourth component with 1, so (10.5, 0, -3)
  // is kept as (10.5, 0, -3, 1).
  Position = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z), 1.0f};
}

// Returns the instance already standing in the project and creates nothing, so null means the
// signal could not be matched. The recorded position plays no part in the match.
IZqInstance* DRSignalModelClass::GetInstanceFromHost(IZqProjectForRoad& aProject, bool aUseGUID) {
  const RoadModelType list =
      SignalType == SignalModelType::_stRoadSideModel ? RoadModelType::_ftRoadSideModel : RoadModelType::_ftModel;
  const int32_t at = FindRoadModeInstance(aProject, list, IndexOfSignal, aUseGUID, SignalModelGUID, SignalName);
  return at > 0 ? Supports<IZqInstance>(RoadModelListItem(aProject, list, at)) : nullptr;
}

void DRTrailerModelClass::DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) {
  // The instance passed in is the towing car, not the trailer; the record describes the model that
  // car reports for its trailer. If there is none, the fields stay as they were.
  auto* car = Supports<IZqCarInstance>(aInstance);
  if (IZqThreeDeeStudio* trailer = car ? car->GetTrailerModel() : nullptr)
    Store(aProject, RoadModelType::_ft3DModel, ThreeDeeModelIndex(aProject, AsResource(trailer)), ModelIndex, ModelGUID,
          ModelName);
}

// Keeps no list and no index, so the lookup on replay has to search both instance lists.
void DRModelInstanceModelClass::DoGetDataFromInstance(IZqProjectForRoad&, IZqInstance* aInstance) {
  if (!aInstance) return;
  InstanceGUID = aInstance->GetGUID();
  InstanceName = aInstance->GetName();
}

IZqInstance* DRModelInstanceModelClass::GetInstanceFromHost(IZqProjectForRoad& aProject, bool aUseGUID) {
  for (RoadModelType list : {RoadModelType::_ftModel, RoadModelType::_ftRoadSideModel}) {
    // Passing -1 skips the index hint. The model list is searched before the roadside list, so an
    // object matching in both is taken from the first.
    const int32_t at = FindRoadModeInstance(aProject, list, -1, aUseGUID, InstanceGUID, InstanceName);
    if (at > 0) return Supports<IZqInstance>(RoadModelListItem(aProject, list, at));
  }
  // Trailers are asked for last, through the recorder. This step goes by GUID even when aUseGUID
  // is false, since FindTrailer is given nothing else.
  IZqModelInstance* trailer = gDriveRecorder ? gDriveRecorder->FindTrailer(InstanceGUID) : nullptr;
  return trailer;
}

IZqInstance* DRModelInstanceModelClass::CreateNewRoadInstance(IZqProjectForRoad&, bool, DRReader*) {
  // PopulateInstance sends static records to GetInstanceFromHost, so getting here means the
  // creating method and the class disagree. Throwing prevents a duplicate of an object that the
  // project already owns.
  throw EZqError("Rewindor: Static model instances should not be newly created.");
}
