/*
 * Moves object state between the host and a recording's frames. The kind in a record's header
 * picks the class that reads the payload, and that class then blends towards the next frame and
 * writes the result to its object. The collection owns the records and finds them through two
 * tables of plain pointers, by host ID and by recording ID, so table entries must go before the
 * records they point to. Host callbacks are tied to a record only for a replay and are cleared
 * when it is rebound or destroyed. A separate state machine guards the order of the log callbacks.
 */
#include "DRInstances.h"

#include <cmath>
#include <numbers>

#include "DRCars.h"
#include "DRMovingObjects.h"
#include "DRRecorderLink.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqText.h"

// ------------------------------------------------------------ interpolation

namespace {
// Guards the division by t0 - t1. Either order of the times passes, as only their distance counts.
void CheckTimes(double t0, double t1) {
  if (std::abs(t0 - t1) <= 1e-9) throw EZqError("Linear interpolate error");
}
}  // namespace

// With a = 10, b = 20, t0 = 1, t1 = 3 and t = 2 this gives 10 + (-10 / -2) * 1 = 15. A t outside
// the two times is not clamped: t = 4 gives 25.
double CalcLinear(double a, double b, double t0, double t1, double t) {
  CheckTimes(t0, t1);
  return a + (a - b) / (t0 - t1) * (t - t0);
}

// Blending cosines and sines avoids the jump at pi: halfway between 3.0 and -3.0 the sines cancel
// and the cosine stays near -0.99, giving pi, where a plain mean would give 0. The turn is not
// quite even in time: a quarter of the way from 0 to pi/2 gives about 0.32, not 0.39.
double CalcAngleLinear(double a, double b, double t0, double t1, double t) {
  CheckTimes(t0, t1);
  const double c = CalcLinear(std::cos(a), std::cos(b), t0, t1, t);
  const double s = CalcLinear(std::sin(a), std::sin(b), t0, t1, t);
  const double angle = std::atan2(s, c);
  // atan2 gives -pi for a negative zero sine with a negative cosine; folding it to pi leaves one
  // value for that heading.
  return angle == -std::numbers::pi ? std::numbers::pi : angle;
}

// ------------------------------------------------------------ movements

DRMovementList DRReadMovements(DRReader& aReader, int16_t aCount, const char* aWhat) {
  DRMovementList list(aReader.Count(aCount, DRMovementSize, aWhat));
  for (SaveHierarchyMovementType& m : list) {
    m.idx = aReader.Get<int16_t>(aWhat);
    m.CurrentValue = aReader.Double(aWhat);
  }
  return list;
}

// Writes no count; the caller must put it first, since the reader needs it to size the list.
void DRWriteMovements(DRWriter& aWriter, const DRMovementList& aMovements) {
  for (const SaveHierarchyMovementType& m : aMovements) {
    aWriter.Put(m.idx);
    aWriter.Double(m.CurrentValue);
  }
}

DRMovementList DRCaptureMovements(IZqMovements* aMovements) {
  DRMovementList list;
  if (!aMovements) return list;
  // Index and count are both stored as int16, so a host list of 40000 movements is cut to its
  // first 32767.
  const int n = std::min(aMovements->GetCount(), int{INT16_MAX});
  for (int i = 1; i <= n; ++i) list.push_back({static_cast<int16_t>(i), aMovements->GetValue(i)});
  return list;
}

void DRApplyMovements(IZqMovements* aMovements, const DRMovementList& aList) {
  if (!aMovements) return;
  for (const SaveHierarchyMovementType& m : aList) aMovements->SetValue(m.idx, m.CurrentValue);
}

void DRInterpolateMovements(DRMovementList& aCurrent, const DRMovementList& aNext, double t0, double t1, double t) {
  // Lists of different lengths cannot be paired, so the next frame's values are taken at once,
  // without looking at the times.
  if (aCurrent.size() != aNext.size()) {
    aCurrent = aNext;
    return;
  }
  // The result replaces the starting values, so a second call with the same times would start from
  // the blended values; reload the frame first.
  for (size_t i = 0; i < aNext.size(); ++i)
    aCurrent[i] = {aNext[i].idx, CalcLinear(aCurrent[i].CurrentValue, aNext[i].CurrentValue, t0, t1, t)};
}

// ------------------------------------------------------------ records

DRInstanceClass::DRInstanceClass(DRInstanceCollectionClass* aOwner, IZqApplicationServices* aServices,
                                 IZqInstance* aHostInstance)
    : p_Owner(aOwner), p_Services(aServices), p_HostInstance(aHostInstance) {
  if (!p_HostInstance || !DRIsReplaying()) return;
  IZqProjectForRoad* project = ZqOpenProject(p_Services);
  IZqThreeDeeStudio* dummy = gDriveRecorder->DummyThreeDModel();
  // The placeholder is recognised by pointer identity with the recorder's dummy model, compared as
  // resources. The text is made only when a text object exists too.
  IZqModelResource* resource = p_HostInstance->GetResource();
  if (project && dummy && resource && resource == static_cast<IZqModelResource*>(dummy) &&
      gDriveRecorder->DummyTextObject())
    p_3DTextInstance = project->CreateTextInstance(gDriveRecorder->DummyTextObject(), 0.0, 0.0);
  // This also runs for ordinary objects and makes them visible; only one that got a text is
  // hidden.
  if (auto* model = Supports<IZqModelInstance>(p_HostInstance)) model->SetVisible(p_3DTextInstance == nullptr);
}

// The setup is virtual, so it cannot run in the constructor, where the derived class's override is
// not yet in place.
void DRInstanceClass::AfterConstruction() {
  if (!p_HostInstance || !DRIsReplaying()) return;
  SetupCallbackFunctions(p_HostInstance);
  p_CallbacksSet = true;
}

// Runs the virtual clearing while the derived record is still whole, and clears callbacks before
// the object they belong to may be deleted.
void DRInstanceClass::BeforeDestruction() {
  if (!p_HostInstance) return;
  const bool replaying = DRIsReplaying();
  // Callbacks set during a replay go with the record even after it stopped.
  if (replaying || p_CallbacksSet) ClearCallbackFunctions(p_HostInstance);
  p_CallbacksSet = false;
  // Only a record marked with SetCreateModel removes its object, and only during a replay; others
  // leave it in the project.
  if (replaying && p_CreateModel) DeleteHostInstance();
}

int32_t DRInstanceClass::GetID() const { return p_HostInstance ? p_HostInstance->GetID() : 0; }

// The text marks a placeholder, so a record without one returns here and keeps its object. The
// object leaves the moving objects before its model instance is deleted.
void DRInstanceClass::DeleteHostInstance() {
  if (!p_3DTextInstance) return;
  if (IZqProjectForRoad* project = ZqOpenProject(p_Services)) {
    if (auto* moving = Supports<IZqMovingObjectInstance>(p_HostInstance)) project->RemoveMovingObject(moving);
    project->DeleteTextInstance(p_3DTextInstance);
    if (auto* model = Supports<IZqModelInstance>(p_HostInstance)) project->DeleteModelInstance(model);
  }
  // Both pointers are dropped even when no project is open, so a second call does nothing and
  // GetID of this class gives 0.
  p_3DTextInstance = nullptr;
  p_HostInstance = nullptr;
}

// The ID written is the host object's, not RecordingID(); a replay reads it back as the recording
// ID.
void DRInstanceClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(GetID());
  aWriter.Byte(static_cast<uint8_t>(GetTypeOfModel()));
  DoSaveToStream(aWriter);
}

bool DRInstanceClass::PreLoadFromStream(DRReader& aReader, int32_t& aRecordingID, ModelType& aKind) {
  aRecordingID = aReader.Int32("a record's recording ID");
  // The end marker has no kind byte, so nothing more is read and aKind stays unset.
  if (aRecordingID == -1) return false;
  const uint8_t kind = aReader.Byte("a record's kind");
  // Takes _mtModelInstance as the highest kind; a new kind numbered above it would be refused
  // until this test changes.
  if (kind > static_cast<uint8_t>(ModelType::_mtModelInstance))
    throw EDRFormatError("Unknown kind of frame record: " + std::to_string(kind));
  aKind = static_cast<ModelType>(kind);
  return true;
}

// The old object's callbacks are cleared before the pointer changes, or it would go on calling
// this record. Binding the same object again returns early and so does not set them twice.
void DRInstanceClass::SetHostInstance(IZqInstance* aInstance) {
  if (aInstance == p_HostInstance) return;
  if (p_HostInstance && p_CallbacksSet) ClearCallbackFunctions(p_HostInstance);
  p_CallbacksSet = false;
  p_HostInstance = aInstance;
  if (aInstance && DRIsReplaying()) {
    SetupCallbackFunctions(aInstance);
    p_CallbacksSet = true;
  }
}

DRModelResourceCollectionClass* DRCustomModelInstanceClass::ModelResources() const {
  return Owner() ? Owner()->ModelResourceCollection() : nullptr;
}

// ------------------------------------------------------------ model instances

void DRModelInstanceClass::LoadFromStream(DRReader& aReader, int32_t /*aVersion*/) {
  const int16_t n = aReader.Get<int16_t>("a model instance's movement count");
  p_Movements = DRReadMovements(aReader, n, "a model instance's movements");
}

void DRModelInstanceClass::DoSaveToStream(DRWriter& aWriter) const {
  aWriter.Put(NumberOfMovements());
  DRWriteMovements(aWriter, p_Movements);
}

void DRModelInstanceClass::DoLinearInterpolation(DRReader& aReader, int32_t /*aVersion*/, double t0, double t1,
                                                 double t) {
  // The next frame's payload is read in full even when the lengths differ, which leaves the reader
  // at the following record.
  const int16_t n = aReader.Get<int16_t>("a model instance's movement count");
  DRInterpolateMovements(p_Movements, DRReadMovements(aReader, n, "a model instance's movements"), t0, t1, t);
}

void DRModelInstanceClass::GetInfoFromHostInstance() {
  if (auto* model = Supports<IZqModelInstance>(HostInstance())) p_Movements = DRCaptureMovements(model->GetMovements());
}

void DRModelInstanceClass::SetInfoToHostInstance() {
  auto* model = Supports<IZqModelInstance>(HostInstance());
  // An empty list leaves the host's movements alone.
  if (model && !p_Movements.empty()) DRApplyMovements(model->GetMovements(), p_Movements);
}

Owned<DRInstanceClass> DRCreateInstanceRecord(ModelType aKind, DRInstanceCollectionClass* aOwner,
                                              IZqApplicationServices* aServices, IZqInstance* aHostInstance) {
  switch (aKind) {
    case ModelType::_mtCarV130304: return Create<DRCar10003Class>(aOwner, aServices, aHostInstance);
    case ModelType::_mtCharacter: return Create<DRCharacterClass>(aOwner, aServices, aHostInstance);
    case ModelType::_mtOtherMoving: return Create<DROtherMovingObjectClass>(aOwner, aServices, aHostInstance);
    case ModelType::_mtSignal: return Create<DRSignalClass>(aOwner, aServices, aHostInstance);
    case ModelType::_mtCar: return Create<DRCar10004Class>(aOwner, aServices, aHostInstance);
    case ModelType::_mtModelInstance: return Create<DRModelInstanceClass>(aOwner, aServices, aHostInstance);
  }
  // Reached only by a value that matches no case, such as a gap in the numbering that the header's
  // range test let through.
  throw EDRFormatError("Unknown kind of frame record");
}

// ------------------------------------------------------------ collection

DRInstanceClass& DRInstanceCollectionClass::AddNew(ModelType aKind, IZqApplicationServices* aServices,
                                                   IZqInstance* aHostInstance, int32_t aRecordingID) {
  const int32_t hostID = aHostInstance ? aHostInstance->GetID() : 0;
  // With aRecordingID 0 and host ID 57 both keys are 57. With no object and no recording ID the
  // key is 0, so only one such record fits at a time.
  const int32_t recordingID = aRecordingID <= 0 ? hostID : aRecordingID;
  // A record bound to nothing yet is found by its recording ID only.
  if (hostID != 0 && p_InstanceIDTable.contains(hostID))
    throw EZqError("Rewindor: instance " + std::to_string(hostID) + " has a record already");
  if (p_RecordingIDTable.contains(recordingID))
    throw EZqError("Rewindor: recording ID " + std::to_string(recordingID) + " has a record already");
  // Both keys are checked before this, because making a record can already create a text and set
  // callbacks in the host.
  Owned<DRInstanceClass> record = DRCreateInstanceRecord(aKind, this, aServices, aHostInstance);
  record->SetRecordingID(recordingID);
  // Refers to the record itself, not its place in the vector, so it stays valid after the move and
  // when the vector grows.
  DRInstanceClass& added = *record;
  p_Instances.push_back(std::move(record));
  if (hostID != 0) p_InstanceIDTable[hostID] = &added;
  p_RecordingIDTable[recordingID] = &added;
  return added;
}

// Compares pointers only, so a record the collection does not hold is ignored without being
// touched.
void DRInstanceCollectionClass::Delete(DRInstanceClass* aRecord) {
  auto it = std::find_if(p_Instances.begin(), p_Instances.end(), [&](const auto& r) { return r.get() == aRecord; });
  if (it == p_Instances.end()) return;
  // Entries are erased by pointer rather than by key, so they are found even if the record's IDs
  // have changed since AddNew.
  std::erase_if(p_InstanceIDTable, [&](const auto& kv) { return kv.second == aRecord; });
  std::erase_if(p_RecordingIDTable, [&](const auto& kv) { return kv.second == aRecord; });
  // Takes ownership out first, so the record is destroyed on return, when neither the tables nor
  // the vector hold it.
  Owned<DRInstanceClass> gone = std::move(*it);
  p_Instances.erase(it);
}

DRInstanceClass* DRInstanceCollectionClass::FindByInstanceID(int32_t aID) const {
  auto it = p_InstanceIDTable.find(aID);
  return it == p_InstanceIDTable.end() ? nullptr : it->second;
}

DRInstanceClass* DRInstanceCollectionClass::FindByRecordingID(int32_t aID) const {
  auto it = p_RecordingIDTable.find(aID);
  return it == p_RecordingIDTable.end() ? nullptr : it->second;
}

void DRInstanceCollectionClass::Clear() {
  // The tables go first, so a lookup made while the records are being destroyed finds nothing.
  p_InstanceIDTable.clear();
  p_RecordingIDTable.clear();
  // Last first, as frame ends delete.
  while (!p_Instances.empty()) p_Instances.pop_back();
}

void DRInstanceCollectionClass::ResetHandleds() {
  for (auto& r : p_Instances) r->ResetHandled();
}

// ------------------------------------------------------------ log order

namespace {
// S is the state itself and From lists the states it may follow; adding a permitted transition
// means extending that list in an alias below.
template <DRLogStateType S, DRLogStateType... From>
class DRLogState final : public DRLogStateClass {
 public:
  DRLogStateType State() const override { return S; }
  bool CanEnterFrom(DRLogStateType aPrevious) const override { return ((aPrevious == From) || ...); }
};
using DRLogNoneStateClass = DRLogState<DRLogStateType::_drLogNone, DRLogStateType::_drLogEndFrame>;
using DRLogStartFrameStateClass =
    DRLogState<DRLogStateType::_drLogStartFrame, DRLogStateType::_drLogNone, DRLogStateType::_drLogEndFrame>;
using DRLogPushStateClass = DRLogState<DRLogStateType::_drLogPush, DRLogStateType::_drLogStartFrame>;
using DRLogEndFrameStateClass =
    DRLogState<DRLogStateType::_drLogEndFrame, DRLogStateType::_drLogStartFrame, DRLogStateType::_drLogPush>;

std::unique_ptr<DRLogStateClass> MakeLogState(DRLogStateType aState) {
  switch (aState) {
    case DRLogStateType::_drLogNone: return std::make_unique<DRLogNoneStateClass>();
    case DRLogStateType::_drLogStartFrame: return std::make_unique<DRLogStartFrameStateClass>();
    case DRLogStateType::_drLogPush: return std::make_unique<DRLogPushStateClass>();
    case DRLogStateType::_drLogEndFrame: return std::make_unique<DRLogEndFrameStateClass>();
  }
  return nullptr;
}
}  // namespace

// Only the starting state is made here, so p_Current is never null; the others are made when first
// asked for.
DRLogStateClientClass::DRLogStateClientClass() {
  p_States[0] = MakeLogState(DRLogStateType::_drLogNone);
  p_Current = p_States[0].get();
}

DRLogStateClientClass::~DRLogStateClientClass() = default;

// None, start, push, end, start is accepted, while a push straight from none is refused and the
// state stays put. Repeating the current state succeeds without calling the hooks, which lets a
// frame push many objects.
bool DRLogStateClientClass::ChangeState(DRLogStateType aNew) {
  const DRLogStateType old = p_Current->State();
  if (old == aNew) return true;
  // The enum value is the array index, so a new state needs a larger p_States as well.
  auto& slot = p_States[static_cast<size_t>(aNew)];
  if (!slot) slot = MakeLogState(aNew);
  if (!slot->CanEnterFrom(old)) return false;
  // The old state is left before the new one is entered, and p_Current changes last, so Current()
  // still gives the old state inside both hooks.
  p_Current->DoExit(aNew);
  slot->DoEnter(old);
  p_Current = slot.get();
  return true;
}
