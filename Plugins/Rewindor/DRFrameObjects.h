// The frame objects a recording carries after its scene records: the host's
// playing sounds, and blobs, opaque per-frame data other plug-ins hand over.
//
// In a frame, little-endian: the sound records, int32 -1, the blob records,
// int32 -1. Sounds are there from version 10003, blobs from 10004. A record
// begins with its int32 ObjectType. Sound: type 0, GUID, the 41-byte state
// (40 bytes before 10008: byte 39 is isStopped, isPlaying its negation),
// int32 n and n UTF-8 file names. Blob: type 1, int32 id, int32 size, bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "DRBinaryIO.h"
#include "DRModelCatalogue.h"
#include "DRTypes.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqSound.h"

struct IZqRewindorBlobObject;
class DRSoundCollectionClass;

constexpr int32_t DRFirstVersionWithSounds = 10003;
constexpr int32_t DRFirstVersionWithBlobs = 10004;
constexpr int32_t DRFirstVersionWithPlayingFlag = 10008;

// A new random GUID; raises EZqError "Creating GUID failed!" when the
// system gives no randomness.
TGUID DRNewGUID();

// A typed record of a frame object with the host object behind it.
class DRObjectClass {
 public:
  virtual ~DRObjectClass() = default;
  DRObjectClass(const DRObjectClass&) = delete;
  DRObjectClass& operator=(const DRObjectClass&) = delete;

  virtual ObjectType GetTypeOfObject() const = 0;
  const TGUID& ID() const { return p_ID; }
  bool Handled() const { return p_Handled; }
  void ResetHandled() { p_Handled = GetInitialHandled(); }
  void SetHandled() { p_Handled = true; }

  void Assign(const DRObjectClass& aOther) { DoAssign(aOther); }
  void StoreFromObject() { DoStoreFromObject(); }
  void RestoreToObject() { DoRestoreToObject(); }
  void SaveToStream(DRWriter& aWriter) const { DoSaveToStream(aWriter); }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) { DoLoadFromStream(aReader, aVersion); }
  virtual bool HasHostObject() const = 0;
  void EnsureHostObject() {
    if (!HasHostObject()) CreateHostObject();
  }

  // Peeks the next record's type: false, consuming the end marker, at a
  // negative one; raises EDRFormatError "Unknown type of object in stream."
  // for a type that is neither sound nor blob.
  static bool PreLoadFromStream(DRReader& aReader, ObjectType& aType);

 protected:
  // A record of a live host object, with a new GUID.
  DRObjectClass();
  // A record to be read from a stream; handled only once restored.
  struct FromStream {};
  explicit DRObjectClass(FromStream) : p_Handled(false) {}

  virtual bool GetInitialHandled() const { return false; }
  virtual void CreateHostObject() = 0;
  virtual void DoAssign(const DRObjectClass& aOther) { p_ID = aOther.p_ID; }
  virtual void DoStoreFromObject() {}
  virtual void DoRestoreToObject() {}
  // Type and GUID.
  virtual void DoSaveToStream(DRWriter& aWriter) const;
  // Raises EDRFormatError "Invalid object type of stream data." when the
  // record is of another type.
  virtual void DoLoadFromStream(DRReader& aReader, int32_t aVersion);

  TGUID p_ID{};
  bool p_Handled = true;
};

enum class DRSoundStateType : uint8_t { _dssINITIAL, _dssPLAY, _dssPAUSE, _dssSTOP };

// A sound's values as a recording keeps them, 41 bytes packed.
struct DRSoundSaveData {
  uint8_t Environment = 0;
  ZqALSubDir Folder = ZqALSubDir::_alsdRoot;
  float Pitch = 1, Gain = 1;
  int32_t Loop = 1;
  TPoint3S Position{}, Velocity{};
  bool in3D = false, isPlaying = false, isStopped = true;
  friend bool operator==(const DRSoundSaveData&, const DRSoundSaveData&) = default;
};
constexpr size_t DRSoundSaveDataSize = 41;

class DRSoundClass;
class DRSoundStateClass {
 public:
  virtual ~DRSoundStateClass() = default;
  virtual DRSoundStateType GetState() const = 0;
  virtual void DoEnter(DRSoundClass& /*aSound*/, DRSoundStateType /*aPrevious*/) {}
  virtual void DoExit(DRSoundClass& /*aSound*/, DRSoundStateType /*aNext*/) {}
  virtual void DoUpdate(DRSoundClass& /*aSound*/) {}
};

class DRSoundClass final : public DRObjectClass {
 public:
  // A record of a host sound being recorded; it does not own the sound.
  DRSoundClass(DRSoundCollectionClass* aOwner, IZqSound* aSound);
  // A record read from a frame, without host sound yet.
  DRSoundClass(DRSoundCollectionClass* aOwner, DRReader& aReader, int32_t aVersion);
  // Stops and deletes the host sound when the record owns it.
  ~DRSoundClass() override;

  ObjectType GetTypeOfObject() const override { return ObjectType::_otSound; }
  bool HasHostObject() const override { return p_Sound != nullptr; }
  IZqSound* Sound() const { return p_Sound; }
  const TGUID& ALID() const { return p_ALID; }
  const std::vector<std::string>& FileNames() const { return p_fileNames; }
  const DRSoundSaveData& SaveData() const { return FSaveData; }
  DRSoundStateType State() const { return p_CurrentState->GetState(); }

  // False when the sound is in that state already.
  bool ChangeState(DRSoundStateType aState);
  void DisableDuringReplayPause() { ChangeState(DRSoundStateType::_dssPAUSE); }
  void EnableAfterReplayPause() { ChangeState(DRSoundStateType::_dssPLAY); }
  void SetEnabledRemoveWithALObject(bool aValue) { p_EnabledRemoveWithALObject = aValue; }

  // What the play state sets on the host sound.
  void ApplyMotion(bool aWithLoop);

 protected:
  void CreateHostObject() override;
  void DoAssign(const DRObjectClass& aOther) override;
  void DoStoreFromObject() override;
  void DoRestoreToObject() override;
  void DoSaveToStream(DRWriter& aWriter) const override;
  void DoLoadFromStream(DRReader& aReader, int32_t aVersion) override;

 private:
  DRSoundCollectionClass* p_Owner;
  IZqSound* p_Sound = nullptr;
  TGUID p_ALID{};
  std::vector<std::string> p_fileNames;
  DRSoundSaveData FSaveData;
  std::unique_ptr<DRSoundStateClass> p_CurrentState;
  bool p_EnabledRemoveWithALObject = false;
};

class DRSoundCollectionClass {
 public:
  using Notifier = std::function<void(DRSoundClass&)>;

  DRSoundClass* AddNew(IZqSound* aSound);
  DRSoundClass* Add(std::unique_ptr<DRSoundClass> aSound);
  void Delete(DRSoundClass* aSound);
  DRSoundClass* FindByID(const TGUID& aID) const;
  DRSoundClass* FindByALID(const TGUID& aALID) const;
  int GetNumberOfSounds() const { return static_cast<int>(p_List.size()); }
  // From 1.
  DRSoundClass* GetSound(int i) const { return p_List.at(static_cast<size_t>(i - 1)).get(); }
  void Clear();
  void ResetHandleds();
  // Deletes the records not handled since ResetHandleds, telling each first.
  void RemoveUnhandledItems(const Notifier& aNotifier = {});
  // A host sound made for a record enters the host-id table.
  void EnterALID(DRSoundClass& aSound);

  // Frame start while recording: follows the host's sounds by their ids.
  void GatherHostSounds(IZqSoundServices* aServices);
  // Frame end while recording: drops the records of sounds gone, writes the
  // rest and the end marker.
  void SaveToStream(DRWriter& aWriter);
  // A replayed frame's sound list: records follow the recording by GUID and
  // own the host sounds they make.
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  // Reads the list and drops it.
  static void DummyLoad(DRReader& aReader, int32_t aVersion);
  void DisableDuringReplayPause();
  void EnableAfterReplayPause();

 private:
  std::vector<std::unique_ptr<DRSoundClass>> p_List;
  std::map<TGUID, DRSoundClass*, DRGUIDLess> p_IDTable;
  std::map<TGUID, DRSoundClass*, DRGUIDLess> p_ALIDTable;
};

class DRBlobClass final : public DRObjectClass {
 public:
  DRBlobClass(int32_t aID, const void* aData, int32_t aSize);
  DRBlobClass(DRReader& aReader, int32_t aVersion);

  ObjectType GetTypeOfObject() const override { return ObjectType::_otBlob; }
  bool HasHostObject() const override { return true; }
  int32_t BlobID() const { return p_BlobID; }
  // Copies the bytes; none for a size of 0 or less.
  void SetData(const void* aData, int32_t aSize);
  // None and 0 for an empty blob.
  void GetData(const void*& aData, int32_t& aSize) const;

 protected:
  void CreateHostObject() override {}
  void DoSaveToStream(DRWriter& aWriter) const override;
  void DoLoadFromStream(DRReader& aReader, int32_t aVersion) override;

 private:
  int32_t p_BlobID = 0;
  std::vector<uint8_t> p_data;
};

class DRBlobListClass {
 public:
  DRBlobListClass() = default;
  ~DRBlobListClass();
  DRBlobListClass(const DRBlobListClass&) = delete;
  DRBlobListClass& operator=(const DRBlobListClass&) = delete;

  // The first registration of an id wins.
  void RegisterBlobObject(IZqRewindorBlobObject* aProvider, int32_t aID);
  void UnRegisterBlobObject(int32_t aID);
  int GetNumberOfProviders() const { return static_cast<int>(p_pluginsBlobObject.size()); }
  const std::vector<std::unique_ptr<DRBlobClass>>& Blobs() const { return p_blobs; }

  // Frame start while recording: one blob per provider, by id.
  void GatherPluginsFrameData();
  // The blobs and the end marker.
  void SaveToStream(DRWriter& aWriter) const;
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  static void DummyLoad(DRReader& aReader, int32_t aVersion);
  // Hands each replayed blob to its provider and empties the list.
  void RestorePluginsFrameData();

 private:
  std::vector<std::unique_ptr<DRBlobClass>> p_blobs;
  std::map<int32_t, IZqRewindorBlobObject*> p_pluginsBlobObject;
};

// A frame's two lists as its version carries them; aLookAhead reads and
// drops them.
void DRWriteFrameObjects(DRWriter& aWriter, DRSoundCollectionClass& aSounds, const DRBlobListClass& aBlobs);
void DRReadFrameObjects(DRReader& aReader, int32_t aVersion, DRSoundCollectionClass& aSounds,
                        DRBlobListClass& aBlobs, bool aLookAhead);
