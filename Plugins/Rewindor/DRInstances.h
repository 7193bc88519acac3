// The records of a recording's frames: one per host object near the driven
// car, per signal and per static model instance the recorder keeps. A
// record takes its object's state, writes and reads it in a frame,
// interpolates towards the next frame and applies it to a host object on
// replay. This unit holds the record base, the collection, the order guard
// of the log server's callbacks, the static model-instance record and the
// interpolation functions the records share.
//
// A frame's records, little-endian: int32 recording ID, a ModelType byte and
// the kind's payload, repeated, ended by the int32 -1.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DRBinaryIO.h"
#include "DRTypes.h"

struct IZqApplicationServices;
struct IZqInstance;
struct IZqMovements;
struct IZqTextInstance;
class DRInstanceCollectionClass;
class DRModelResourceCollectionClass;

// ------------------------------------------------------------ interpolation

// a + (a - b) / (t0 - t1) * (t - t0); raises EZqError "Linear interpolate
// error" when the two times coincide within 1e-9.
double CalcLinear(double a, double b, double t0, double t1, double t);
// Interpolates the headings' unit vectors and gives the angle between them,
// in (-pi, pi]: a turn across +-pi goes the short way.
double CalcAngleLinear(double a, double b, double t0, double t1, double t);
// The nearer frame's value; at the middle the later one.
template <class T>
T GetExtreme(T a, T b, double t0, double t1, double t) {
  return std::abs(t1 - t) > std::abs(t - t0) ? a : b;
}
// Whether t is at least half way from t0 to t1.
inline bool DRAtLeastHalfWay(double t0, double t1, double t) { return std::abs(t - t0) >= std::abs(t1 - t); }

// ------------------------------------------------------------ movements

// One animated part of a model's hierarchy (a door, a barrier): its index
// in the host's movement list, from 1, and its value. 10 bytes packed.
struct SaveHierarchyMovementType {
  int16_t idx = 0;
  double CurrentValue = 0;
  friend bool operator==(const SaveHierarchyMovementType&, const SaveHierarchyMovementType&) = default;
};
constexpr size_t DRMovementSize = 10;
using DRMovementList = std::vector<SaveHierarchyMovementType>;

// aCount records, checked against the bytes left before anything is made.
DRMovementList DRReadMovements(DRReader& aReader, int16_t aCount, const char* aWhat);
void DRWriteMovements(DRWriter& aWriter, const DRMovementList& aMovements);
// Movement i := {i, value i}; empty without a list.
DRMovementList DRCaptureMovements(IZqMovements* aMovements);
void DRApplyMovements(IZqMovements* aMovements, const DRMovementList& aList);
// A list of another length is taken as it is; else each value moves
// towards the next one, under the next frame's index.
void DRInterpolateMovements(DRMovementList& aCurrent, const DRMovementList& aNext, double t0, double t1, double t);

// ------------------------------------------------------------ records

class DRInstanceClass : public TObject {
 public:
  // During a replay a record whose object shows the placeholder model puts
  // the "?" text in its place, and hides the object.
  DRInstanceClass(DRInstanceCollectionClass* aOwner, IZqApplicationServices* aServices, IZqInstance* aHostInstance);
  // Made bound during a replay, the record moves its object from the start.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual int32_t GetID() const;
  virtual ModelType GetTypeOfModel() const = 0;
  virtual void SetupCallbackFunctions(IZqInstance* /*aHostInstance*/) {}
  virtual void ClearCallbackFunctions(IZqInstance* /*aHostInstance*/) {}
  // Removes a placeholder: the object and its text leave the project.
  virtual void DeleteHostInstance();
  virtual bool GetInitialHandled() const = 0;
  // The payload of the file's version, after the header.
  virtual void LoadFromStream(DRReader& /*aReader*/, int32_t /*aVersion*/) {}
  // Reads the next frame's payload and moves towards it for time t.
  virtual void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) = 0;
  // The header (the bound object's id and the kind), then the payload.
  void SaveToStream(DRWriter& aWriter) const;
  virtual void GetInfoFromHostInstance() {}
  virtual void SetInfoToHostInstance() {}

  // Reads a record's header; false at the frame's end marker.
  static bool PreLoadFromStream(DRReader& aReader, int32_t& aRecordingID, ModelType& aKind);

  void SetHostInstance(IZqInstance* aInstance);
  IZqInstance* HostInstance() const { return p_HostInstance; }
  int32_t RecordingID() const { return p_RecordingID; }
  void SetRecordingID(int32_t aID) { p_RecordingID = aID; }
  bool Handled() const { return p_Handled; }
  void SetHandled(bool aHandled) { p_Handled = aHandled; }
  void ResetHandled() { p_Handled = GetInitialHandled(); }
  bool CreateModel() const { return p_CreateModel; }
  void SetCreateModel(bool aCreate) { p_CreateModel = aCreate; }
  IZqTextInstance* TextInstance() const { return p_3DTextInstance; }
  DRInstanceCollectionClass* Owner() const { return p_Owner; }

 protected:
  virtual void DoSaveToStream(DRWriter& /*aWriter*/) const {}
  IZqApplicationServices* Services() const { return p_Services; }
  void UnbindHostInstance() { p_HostInstance = nullptr; }

 private:
  DRInstanceCollectionClass* p_Owner;
  IZqApplicationServices* p_Services;
  int32_t p_RecordingID = -1;
  IZqInstance* p_HostInstance;
  bool p_Handled = true;
  bool p_CreateModel = false;
  IZqTextInstance* p_3DTextInstance = nullptr;
  // The host object calls back into this record until they are cleared.
  bool p_CallbacksSet = false;
};

// A record with access to the recording's model resources.
class DRCustomModelInstanceClass : public DRInstanceClass {
 public:
  using DRInstanceClass::DRInstanceClass;
  // None while the controller has set none.
  DRModelResourceCollectionClass* ModelResources() const;
};

// A static model instance with animated parts (kind _mtModelInstance).
// Payload: int16 NumberOfMovements, then that many {int16 idx, double}.
class DRModelInstanceClass : public DRCustomModelInstanceClass {
 public:
  using DRCustomModelInstanceClass::DRCustomModelInstanceClass;
  ModelType GetTypeOfModel() const override { return ModelType::_mtModelInstance; }
  bool GetInitialHandled() const override { return true; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void DoLinearInterpolation(DRReader& aReader, int32_t aVersion, double t0, double t1, double t) override;
  void GetInfoFromHostInstance() override;
  void SetInfoToHostInstance() override;

  int16_t NumberOfMovements() const { return static_cast<int16_t>(p_Movements.size()); }
  const DRMovementList& Movements() const { return p_Movements; }

 protected:
  void DoSaveToStream(DRWriter& aWriter) const override;

 private:
  DRMovementList p_Movements;
};

// The record class of a frame kind.
Owned<DRInstanceClass> DRCreateInstanceRecord(ModelType aKind, DRInstanceCollectionClass* aOwner,
                                              IZqApplicationServices* aServices, IZqInstance* aHostInstance);

// ------------------------------------------------------------ collection

class DRInstanceCollectionClass {
 public:
  DRInstanceCollectionClass() = default;
  DRInstanceCollectionClass(const DRInstanceCollectionClass&) = delete;
  DRInstanceCollectionClass& operator=(const DRInstanceCollectionClass&) = delete;
  ~DRInstanceCollectionClass() { Clear(); }

  // A record of the kind for the host object, under aRecordingID (the
  // object's id when it is 0 or less). Raises EZqError when either key is
  // held already; nothing is added then.
  DRInstanceClass& AddNew(ModelType aKind, IZqApplicationServices* aServices, IZqInstance* aHostInstance,
                          int32_t aRecordingID);
  void Delete(DRInstanceClass* aRecord);
  DRInstanceClass* FindByInstanceID(int32_t aID) const;
  DRInstanceClass* FindByRecordingID(int32_t aID) const;
  bool ContainsByInstanceID(int32_t aID) const { return FindByInstanceID(aID) != nullptr; }
  int32_t GetNumberOfInstances() const { return static_cast<int32_t>(p_Instances.size()); }
  // From 1.
  DRInstanceClass& GetInstance(int32_t aIndex) const { return *p_Instances.at(static_cast<size_t>(aIndex - 1)); }
  void Clear();
  void ResetHandleds();
  void SetModelResourceCollection(DRModelResourceCollectionClass* aResources) {
    p_ModelResourceCollection = aResources;
  }
  DRModelResourceCollectionClass* ModelResourceCollection() const { return p_ModelResourceCollection; }

  void StartOfRecording() { Clear(); }
  void StartOfReplay() { Clear(); }
  void EndOfRecording() {}
  void EndOfReplay() {}

 private:
  std::vector<Owned<DRInstanceClass>> p_Instances;
  std::unordered_map<int32_t, DRInstanceClass*> p_InstanceIDTable;
  std::unordered_map<int32_t, DRInstanceClass*> p_RecordingIDTable;
  DRModelResourceCollectionClass* p_ModelResourceCollection = nullptr;
};

// ------------------------------------------------------------ log order

enum class DRLogStateType : uint8_t { _drLogNone, _drLogStartFrame, _drLogPush, _drLogEndFrame };

class DRLogStateClass {
 public:
  virtual ~DRLogStateClass() = default;
  virtual DRLogStateType State() const = 0;
  virtual bool CanEnterFrom(DRLogStateType aPrevious) const = 0;
  virtual void DoEnter(DRLogStateType /*aPrevious*/) {}
  virtual void DoExit(DRLogStateType /*aNext*/) {}
};

// Keeps the log server's callbacks in order: a frame starts, objects are
// pushed, the frame ends. A change the order does not allow is refused.
class DRLogStateClientClass {
 public:
  DRLogStateClientClass();
  ~DRLogStateClientClass();
  bool ChangeState(DRLogStateType aNew);
  DRLogStateType Current() const { return p_Current->State(); }

 private:
  std::array<std::unique_ptr<DRLogStateClass>, 4> p_States;
  DRLogStateClass* p_Current;
};
