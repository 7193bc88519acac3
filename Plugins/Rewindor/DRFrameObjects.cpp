/*
 * Turns the host's sounds and the plug-ins' blobs into frame records and back. While recording,
 * GatherHostSounds and GatherPluginsFrameData fill the two lists and DRWriteFrameObjects writes
 * them. In replay, DRReadFrameObjects loads both: sounds are applied to the host at once, while
 * blobs wait for RestorePluginsFrameData. Sound records live across frames, and the handled flag,
 * reset at the start of a pass and set for sounds still in use, decides which are dropped. A small
 * state object per sound lets a run of frames start the sound once and then only update it.
 */
#include "DRFrameObjects.h"

#include <random>
#include <typeinfo>

#include "ZqPluginCore/ZqRewindor.h"

TGUID DRNewGUID() {
  // Seeded once, on the first call. If seeding throws, the static stays uninitialised and the next
  // call tries again.
  static std::mt19937_64 generator = [] {
    try {
      std::random_device device;
      std::seed_seq seed{device(), device(), device(), device()};
      return std::mt19937_64(seed);
    } catch (const std::exception&) {
      throw EZqError("Creating GUID failed!");
    }
  }();
  const uint64_t hi = generator(), lo = generator();
  uint8_t bytes[DRGUIDSize];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(hi >> (8 * i));
    bytes[8 + i] = static_cast<uint8_t>(lo >> (8 * i));
  }
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4, in D3's high byte
  // Sets the top two bits to 10, the variant of random GUIDs, so the byte falls in 0x80 to 0xBF:
  // 0xFF becomes 0xBF and 0x05 becomes 0x85.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return DRGetGUID(bytes);
}

namespace {

[[noreturn]] void NotSupported(ObjectType aType) {
  throw EDRFormatError(std::string(aType == ObjectType::_otSound ? "DRSoundClass" : "DRBlobClass") +
                       " is not yet supported.");
}

// Reads the next record type of a list of aExpected records; false at the end.
bool NextOfList(DRReader& aReader, ObjectType aExpected) {
  ObjectType type;
  if (!DRObjectClass::PreLoadFromStream(aReader, type)) return false;
  // The sound and blob lists are separate, so a known type in the wrong list is refused too, with
  // the message naming the type that was found.
  if (type != aExpected) NotSupported(type);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- objects

DRObjectClass::DRObjectClass() : p_ID(DRNewGUID()) {}

bool DRObjectClass::PreLoadFromStream(DRReader& aReader, ObjectType& aType) {
  const uint64_t at = aReader.Position();
  const int32_t type = aReader.Int32("object type");
  if (type < 0) return false;
  if (type > static_cast<int32_t>(ObjectType::_otBlob)) throw EDRFormatError("Unknown type of object in stream.");
  // Steps back over the type, because the record's own loader reads it again. The negative end
  // marker returned earlier without this, so it stays consumed and the next list starts right
  // after it.
  aReader.SetPosition(at, "object type");
  aType = static_cast<ObjectType>(type);
  return true;
}

void DRObjectClass::DoSaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(static_cast<int32_t>(GetTypeOfObject()));
  aWriter.GUID(p_ID);
}

void DRObjectClass::DoLoadFromStream(DRReader& aReader, int32_t /*aVersion*/) {
  if (aReader.Int32("object type") != static_cast<int32_t>(GetTypeOfObject()))
    throw EDRFormatError("Invalid object type of stream data.");
  p_ID = aReader.GUID("object GUID");
}

// ---------------------------------------------------------------- sound states

namespace {

// Has no enter or update action, so a sound put in this state is left as the host has it.
class InitialState final : public DRSoundStateClass {
 public:
  DRSoundStateType GetState() const override { return DRSoundStateType::_dssINITIAL; }
};

class PlayState final : public DRSoundStateClass {
 public:
  DRSoundStateType GetState() const override { return DRSoundStateType::_dssPLAY; }
  void DoEnter(DRSoundClass& aSound, DRSoundStateType) override {
    // The recorded values go to the host sound before Play, so that it starts with the right
    // pitch, gain, loop count and place.
    aSound.ApplyMotion(true);
    if (aSound.Sound()) aSound.Sound()->Play();
  }
  // A sound already playing keeps its loop count and goes on.
  void DoUpdate(DRSoundClass& aSound) override {
    aSound.ApplyMotion(false);
    if (aSound.Sound()) aSound.Sound()->Update();
  }
};

class PauseState final : public DRSoundStateClass {
 public:
  DRSoundStateType GetState() const override { return DRSoundStateType::_dssPAUSE; }
  void DoEnter(DRSoundClass& aSound, DRSoundStateType) override {
    if (aSound.Sound()) aSound.Sound()->Pause();
  }
};

class StopState final : public DRSoundStateClass {
 public:
  DRSoundStateType GetState() const override { return DRSoundStateType::_dssSTOP; }
  void DoEnter(DRSoundClass& aSound, DRSoundStateType) override {
    if (aSound.Sound()) aSound.Sound()->Stop();
  }
};

std::unique_ptr<DRSoundStateClass> MakeState(DRSoundStateType aState) {
  switch (aState) {
    case DRSoundStateType::_dssPLAY: return std::make_unique<PlayState>();
    case DRSoundStateType::_dssPAUSE: return std::make_unique<PauseState>();
    case DRSoundStateType::_dssSTOP: return std::make_unique<StopState>();
    case DRSoundStateType::_dssINITIAL: break;
  }
  return std::make_unique<InitialState>();
}

}  // namespace

// ---------------------------------------------------------------- sounds

DRSoundClass::DRSoundClass(DRSoundCollectionClass* aOwner, IZqSound* aSound)
    : p_Owner(aOwner), p_Sound(aSound), p_CurrentState(MakeState(DRSoundStateType::_dssINITIAL)) {
  if (p_Sound) p_ALID = p_Sound->GetID();
}

// The FromStream tag keeps the base from making a random GUID that the stream would overwrite at
// once. If the load throws, no record comes into being.
DRSoundClass::DRSoundClass(DRSoundCollectionClass* aOwner, DRReader& aReader, int32_t aVersion)
    : DRObjectClass(FromStream{}), p_Owner(aOwner), p_CurrentState(MakeState(DRSoundStateType::_dssINITIAL)) {
  LoadFromStream(aReader, aVersion);
}

DRSoundClass::~DRSoundClass() {
  // Set only for sounds made during replay. A record of a sound the host itself started goes away
  // without touching that sound.
  if (p_EnabledRemoveWithALObject && p_Sound) {
    p_Sound->Stop();
    p_Sound->Delete();
  }
}

bool DRSoundClass::ChangeState(DRSoundStateType aState) {
  const DRSoundStateType old = p_CurrentState->GetState();
  if (old == aState) return false;
  // Made before the old state exits, so that a failed allocation leaves the sound in its present
  // state.
  std::unique_ptr<DRSoundStateClass> next = MakeState(aState);
  p_CurrentState->DoExit(*this, aState);
  // The swap comes before DoEnter, so State() already gives the new state there. The old state
  // object lives on in next until the method returns.
  std::swap(p_CurrentState, next);
  p_CurrentState->DoEnter(*this, old);
  return true;
}

void DRSoundClass::ApplyMotion(bool aWithLoop) {
  if (!p_Sound) return;
  p_Sound->SetPitch(FSaveData.Pitch);
  p_Sound->SetGain(FSaveData.Gain);
  if (aWithLoop) p_Sound->SetLoop(FSaveData.Loop);
  p_Sound->SetPosition(ToPoint3D(FSaveData.Position));
  p_Sound->SetVelocity(ToPoint3D(FSaveData.Velocity));
}

// Makes a host sound from the recorded values. Each early return leaves p_Sound null, which
// callers detect through HasHostObject. Pitch, loop count, position and velocity are not given to
// the builder; ApplyMotion sets them when the play state is entered.
void DRSoundClass::CreateHostObject() {
  if (!theSoundServices) return;
  IZqSoundBuilder* builder = theSoundServices->CreateSoundBuilder();
  if (!builder) return;
  builder->Reset();
  if (FSaveData.Environment == 1) builder->UseEnvironment();
  builder->SetFolder(FSaveData.Folder);
  if (FSaveData.in3D) builder->Set3D();
  builder->SetGain(FSaveData.Gain);
  IZqSound* sound = nullptr;
  // The builder refuses names that are absolute or leave its folder: such a
  // record stays without a sound.
  if (!builder->Create(sound, p_fileNames) || !sound) return;
  p_Sound = sound;
  p_ALID = sound->GetID();
  // Add ran while the record had no host sound and so skipped the host-id table; the entry is made
  // up for here.
  if (p_Owner) p_Owner->EnterALID(*this);
}

// Copies what was recorded but not the host sound, the owner, the ownership flag or the current
// state. A live record can thus take a new frame's values and still know whether it is already
// playing.
void DRSoundClass::DoAssign(const DRObjectClass& aOther) {
  DRObjectClass::DoAssign(aOther);
  const auto& other = dynamic_cast<const DRSoundClass&>(aOther);
  p_fileNames = other.p_fileNames;
  FSaveData = other.FSaveData;
}

void DRSoundClass::DoStoreFromObject() {
  if (!p_Sound) return;
  p_fileNames = p_Sound->GetFileNames();
  FSaveData.Environment = static_cast<uint8_t>(p_Sound->GetEnvironment());
  FSaveData.Folder = p_Sound->GetFolder();
  FSaveData.Pitch = static_cast<float>(p_Sound->GetPitch());
  FSaveData.Gain = static_cast<float>(p_Sound->GetGain());
  FSaveData.Loop = p_Sound->GetLoop();
  FSaveData.Position = ToPoint3S(p_Sound->GetPosition());
  FSaveData.Velocity = ToPoint3S(p_Sound->GetVelocity());
  FSaveData.in3D = p_Sound->GetIn3D();
  FSaveData.isPlaying = p_Sound->IsPlaying();
  FSaveData.isStopped = p_Sound->IsStopped();
}

void DRSoundClass::DoRestoreToObject() {
  // Playing wins over stopped, and a sound that is neither gets the initial state. For two frames
  // in a row with isPlaying set, the first changes the state and calls Play, while the second
  // finds it unchanged and only runs DoUpdate.
  const DRSoundStateType wanted = FSaveData.isPlaying   ? DRSoundStateType::_dssPLAY
                                  : FSaveData.isStopped ? DRSoundStateType::_dssSTOP
                                                        : DRSoundStateType::_dssINITIAL;
  if (!ChangeState(wanted)) p_CurrentState->DoUpdate(*this);
}

namespace {
void PutPoint(DRWriter& aWriter, const TPoint3S& p) {
  aWriter.Float(p.x);
  aWriter.Float(p.y);
  aWriter.Float(p.z);
}
TPoint3S GetPoint(DRReader& aReader, const char* aWhat) {
  TPoint3S p;
  p.x = aReader.Float(aWhat);
  p.y = aReader.Float(aWhat);
  p.z = aReader.Float(aWhat);
  return p;
}
}  // namespace

void DRSoundClass::DoSaveToStream(DRWriter& aWriter) const {
  DRObjectClass::DoSaveToStream(aWriter);
  // The fields up to isStopped make up the 41 bytes: 1 + 1 + 4 + 4 + 4 + 12 + 12 + 1 + 1 + 1.
  // DoLoadFromStream reads them in this same order.
  aWriter.Byte(FSaveData.Environment);
  aWriter.Byte(static_cast<uint8_t>(FSaveData.Folder));
  aWriter.Float(FSaveData.Pitch);
  aWriter.Float(FSaveData.Gain);
  aWriter.Int32(FSaveData.Loop);
  PutPoint(aWriter, FSaveData.Position);
  PutPoint(aWriter, FSaveData.Velocity);
  aWriter.Bool(FSaveData.in3D);
  aWriter.Bool(FSaveData.isPlaying);
  aWriter.Bool(FSaveData.isStopped);
  aWriter.Int32(static_cast<int32_t>(p_fileNames.size()));
  for (const std::string& name : p_fileNames) aWriter.Utf8String(name);
}

void DRSoundClass::DoLoadFromStream(DRReader& aReader, int32_t aVersion) {
  DRObjectClass::DoLoadFromStream(aReader, aVersion);
  // Filled as a local and stored at the end, so that a record cut short does not leave FSaveData
  // and the names half changed.
  DRSoundSaveData d;
  d.Environment = aReader.Byte("sound environment");
  d.Folder = static_cast<ZqALSubDir>(aReader.Byte("sound folder"));
  d.Pitch = aReader.Float("sound pitch");
  d.Gain = aReader.Float("sound gain");
  d.Loop = aReader.Int32("sound loop");
  d.Position = GetPoint(aReader, "sound position");
  d.Velocity = GetPoint(aReader, "sound velocity");
  d.in3D = aReader.Bool("sound in3D");
  if (aVersion >= DRFirstVersionWithPlayingFlag) {
    d.isPlaying = aReader.Bool("sound playing");
    d.isStopped = aReader.Bool("sound stopped");
  } else {
    // The older layout has one flag, so a sound is either stopped or playing: a set byte gives
    // isStopped true and isPlaying false, and a sound that was neither cannot be told apart.
    d.isStopped = aReader.Bool("sound stopped");
    d.isPlaying = !d.isStopped;
  }
  // Each name takes at least its 4-byte length: the count is checked
  // against the bytes left before anything is made.
  const size_t n = aReader.Count(aReader.Int32("sound file count"), 4, "sound file names");
  std::vector<std::string> names;
  names.reserve(n);
  for (size_t i = 0; i < n; ++i) names.push_back(aReader.Utf8String("sound file name"));
  FSaveData = d;
  p_fileNames = std::move(names);
}

// ---------------------------------------------------------------- sound collection

DRSoundClass* DRSoundCollectionClass::AddNew(IZqSound* aSound) {
  return Add(std::make_unique<DRSoundClass>(this, aSound));
}

DRSoundClass* DRSoundCollectionClass::Add(std::unique_ptr<DRSoundClass> aSound) {
  DRSoundClass* s = aSound.get();
  p_List.push_back(std::move(aSound));
  // The tables hold plain pointers while p_List owns the records. Growth of the vector moves the
  // unique_ptrs, not the records, so these pointers stay valid until Delete or Clear.
  p_IDTable[s->ID()] = s;
  if (s->HasHostObject()) EnterALID(*s);
  return s;
}

void DRSoundCollectionClass::EnterALID(DRSoundClass& aSound) { p_ALIDTable[aSound.ALID()] = &aSound; }

void DRSoundCollectionClass::Delete(DRSoundClass* aSound) {
  // Looks for the pointer without reading through it, so one that is not in the list, null
  // included, is ignored.
  const auto it = std::find_if(p_List.begin(), p_List.end(), [&](const auto& s) { return s.get() == aSound; });
  if (it == p_List.end()) return;
  // The table entries go first, because their keys are read from the record, which the erase from
  // p_List destroys.
  p_IDTable.erase(aSound->ID());
  if (aSound->HasHostObject()) p_ALIDTable.erase(aSound->ALID());
  p_List.erase(it);
}

DRSoundClass* DRSoundCollectionClass::FindByID(const TGUID& aID) const {
  const auto it = p_IDTable.find(aID);
  return it == p_IDTable.end() ? nullptr : it->second;
}

DRSoundClass* DRSoundCollectionClass::FindByALID(const TGUID& aALID) const {
  const auto it = p_ALIDTable.find(aALID);
  return it == p_ALIDTable.end() ? nullptr : it->second;
}

void DRSoundCollectionClass::Clear() {
  p_IDTable.clear();
  p_ALIDTable.clear();
  p_List.clear();
}

void DRSoundCollectionClass::ResetHandleds() {
  for (const auto& s : p_List) s->ResetHandled();
}

void DRSoundCollectionClass::RemoveUnhandledItems(const Notifier& aNotifier) {
  // Collected first, since Delete erases from p_List and would invalidate a loop running over it.
  std::vector<DRSoundClass*> gone;
  for (const auto& s : p_List)
    if (!s->Handled()) gone.push_back(s.get());
  for (DRSoundClass* s : gone) {
    if (aNotifier) aNotifier(*s);
    Delete(s);
  }
}

void DRSoundCollectionClass::GatherHostSounds(IZqSoundServices* aServices) {
  ResetHandleds();
  if (!aServices) return;
  for (IZqSound* sound : aServices->GetSounds()) {
    // A sound seen before is found by its host id and keeps its GUID. If it plays in frames 1 to
    // 3, the three frames carry the same GUID; missing in frame 4, it stays unhandled and
    // SaveToStream drops its record.
    DRSoundClass* record = FindByALID(sound->GetID());
    if (!record) record = AddNew(sound);
    record->StoreFromObject();
    record->SetHandled();
  }
}

void DRSoundCollectionClass::SaveToStream(DRWriter& aWriter) {
  RemoveUnhandledItems();
  for (const auto& s : p_List) s->SaveToStream(aWriter);
  aWriter.Int32(-1);
}

void DRSoundCollectionClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  // The whole list is read before any sound changes, so a damaged one
  // leaves the sounds as they were.
  std::vector<std::unique_ptr<DRSoundClass>> read;
  while (NextOfList(aReader, ObjectType::_otSound)) read.push_back(std::make_unique<DRSoundClass>(this, aReader, aVersion));
  ResetHandleds();
  for (auto& next : read) {
    DRSoundClass* record = FindByID(next->ID());
    if (record) {
      // The GUID is the same on both sides, so the key in p_IDTable stays right, and the record
      // keeps the host sound it has.
      record->Assign(*next);
    } else {
      record = Add(std::move(next));
      record->EnsureHostObject();
      // Ties the new sound to its record, so it stops when a later frame no longer lists it. With
      // A and B owned and a frame listing B and C, B is updated, C is made, and A is stopped and
      // deleted.
      record->SetEnabledRemoveWithALObject(true);
    }
    // A record for which no sound could be made stays unhandled and is removed below; the next
    // frame that lists it tries again.
    if (record->HasHostObject()) {
      record->RestoreToObject();
      record->SetHandled();
    }
  }
  RemoveUnhandledItems();
}

void DRSoundCollectionClass::DummyLoad(DRReader& aReader, int32_t aVersion) {
  while (NextOfList(aReader, ObjectType::_otSound)) {
    // A full record is built because the file names vary in length and must be read to reach the
    // next record. It has no host sound, so dropping it changes nothing in the host.
    const DRSoundClass dropped(nullptr, aReader, aVersion);
  }
}

// The pause is kept as the record's state, so a later frame that has the sound playing enters the
// play state anew and calls Play again.
void DRSoundCollectionClass::DisableDuringReplayPause() {
  for (const auto& s : p_List) s->DisableDuringReplayPause();
}

void DRSoundCollectionClass::EnableAfterReplayPause() {
  for (const auto& s : p_List) s->EnableAfterReplayPause();
}

// ---------------------------------------------------------------- blobs

DRBlobClass::DRBlobClass(int32_t aID, const void* aData, int32_t aSize) : p_BlobID(aID) { SetData(aData, aSize); }

DRBlobClass::DRBlobClass(DRReader& aReader, int32_t aVersion) : DRObjectClass(FromStream{}) {
  LoadFromStream(aReader, aVersion);
}

void DRBlobClass::SetData(const void* aData, int32_t aSize) {
  // Null data counts as empty whatever the size says, so the copy below has bytes to read.
  if (!aData || aSize <= 0) {
    p_data.clear();
    return;
  }
  const auto* b = static_cast<const uint8_t*>(aData);
  p_data.assign(b, b + aSize);
}

void DRBlobClass::GetData(const void*& aData, int32_t& aSize) const {
  // The pointer leads into this record's own buffer and holds only until the data are set or
  // loaded again or the record is destroyed.
  aData = p_data.empty() ? nullptr : p_data.data();
  aSize = static_cast<int32_t>(p_data.size());
}

// A blob record has no GUID.
void DRBlobClass::DoSaveToStream(DRWriter& aWriter) const {
  // Writes the type itself instead of calling the base method, which would add a GUID that the
  // loader does not expect.
  aWriter.Int32(static_cast<int32_t>(ObjectType::_otBlob));
  aWriter.Int32(p_BlobID);
  aWriter.Int32(static_cast<int32_t>(p_data.size()));
  aWriter.Bytes(p_data.data(), p_data.size());
}

void DRBlobClass::DoLoadFromStream(DRReader& aReader, int32_t /*aVersion*/) {
  aReader.Int32("blob type");  // read, not compared
  p_BlobID = aReader.Int32("blob id");
  std::vector<uint8_t> data(aReader.Count(aReader.Int32("blob size"), 1, "blob bytes"));
  aReader.Bytes(data.data(), data.size(), "blob bytes");
  p_data = std::move(data);
}

// ---------------------------------------------------------------- blob list

DRBlobListClass::~DRBlobListClass() {
  for (auto& [id, provider] : p_pluginsBlobObject) provider->_Release();
}

void DRBlobListClass::RegisterBlobObject(IZqRewindorBlobObject* aProvider, int32_t aID) {
  if (!aProvider || p_pluginsBlobObject.contains(aID)) return;
  // The map holds one reference per entry, given back by UnRegisterBlobObject or the destructor.
  aProvider->_AddRef();
  p_pluginsBlobObject.emplace(aID, aProvider);
}

void DRBlobListClass::UnRegisterBlobObject(int32_t aID) {
  const auto it = p_pluginsBlobObject.find(aID);
  if (it == p_pluginsBlobObject.end()) return;
  IZqRewindorBlobObject* provider = it->second;
  // The entry leaves the map before the release, which may destroy the provider, so the map never
  // holds a dead pointer.
  p_pluginsBlobObject.erase(it);
  provider->_Release();
}

void DRBlobListClass::GatherPluginsFrameData() {
  p_blobs.clear();
  for (auto& [registered, provider] : p_pluginsBlobObject) {
    // The provider gets a copy of the id, so the map key cannot change. One that sets neither size
    // nor data still yields a blob, an empty one.
    int32_t id = registered, size = 0;
    const void* data = nullptr;
    provider->GetFrameData(id, size, data);
    p_blobs.push_back(std::make_unique<DRBlobClass>(id, data, size));
  }
}

void DRBlobListClass::SaveToStream(DRWriter& aWriter) const {
  for (const auto& b : p_blobs) b->SaveToStream(aWriter);
  aWriter.Int32(-1);
}

void DRBlobListClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  // Read into a local list, so that a damaged one leaves the present blobs in place.
  std::vector<std::unique_ptr<DRBlobClass>> blobs;
  while (NextOfList(aReader, ObjectType::_otBlob)) blobs.push_back(std::make_unique<DRBlobClass>(aReader, aVersion));
  p_blobs = std::move(blobs);
}

void DRBlobListClass::DummyLoad(DRReader& aReader, int32_t aVersion) {
  while (NextOfList(aReader, ObjectType::_otBlob)) {
    const DRBlobClass dropped(aReader, aVersion);
  }
}

void DRBlobListClass::RestorePluginsFrameData() {
  for (const auto& b : p_blobs) {
    const auto it = p_pluginsBlobObject.find(b->BlobID());
    // A blob whose plug-in is not registered is passed over, so the rest of the frame still
    // reaches its providers.
    if (it == p_pluginsBlobObject.end()) continue;
    const void* data = nullptr;
    int32_t size = 0;
    b->GetData(data, size);
    it->second->SetFrameData(b->BlobID(), size, data);
  }
  // Emptied so that a second call does not hand out the same frame again.
  p_blobs.clear();
}

// ---------------------------------------------------------------- a frame's lists

void DRWriteFrameObjects(DRWriter& aWriter, DRSoundCollectionClass& aSounds, const DRBlobListClass& aBlobs) {
  aSounds.SaveToStream(aWriter);
  aBlobs.SaveToStream(aWriter);
}

void DRReadFrameObjects(DRReader& aReader, int32_t aVersion, DRSoundCollectionClass& aSounds,
                        DRBlobListClass& aBlobs, bool aLookAhead) {
  // Version 10002 has neither list, 10003 only sounds, and 10004 both. Looking ahead still reads
  // every record, so the reader ends at the same place as after a real load.
  if (aVersion >= DRFirstVersionWithSounds) {
    if (aLookAhead)
      DRSoundCollectionClass::DummyLoad(aReader, aVersion);
    else
      aSounds.LoadFromStream(aReader, aVersion);
  }
  if (aVersion >= DRFirstVersionWithBlobs) {
    if (aLookAhead)
      DRBlobListClass::DummyLoad(aReader, aVersion);
    else
      aBlobs.LoadFromStream(aReader, aVersion);
  }
}
