// The two catalogues a recording keeps so that it replays in another
// project: the road-model records by recording ID (ModelInfo) and the 3D
// model resources the frames name by a small ID (ModelResource).
// Strings are UTF-16, GUIDs in the Windows layout; indexes count from 1 and
// -1 is "not found".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DRHostLink.h"
#include "DRStreamSection.h"
#include "DRTypes.h"

struct IZqProjectForRoad;
struct IZqInstance;
struct IZqThreeDeeStudio;
struct IZqFBXScene;

struct DRGUIDLess {
  bool operator()(const TGUID& a, const TGUID& b) const;
};

// ---------------------------------------------------------------- road models

class DRCustomModelClass {
 public:
  explicit DRCustomModelClass(int32_t aRecordingID) : p_RecordingID(aRecordingID) {}
  virtual ~DRCustomModelClass() = default;

  virtual DRCreatingMethodType CreatingMethod() const = 0;
  virtual DRModelType GetTypeOfModel() const = 0;
  virtual void LoadFromStream(DRReader& aReader, int32_t aVersion) = 0;
  virtual void SaveToStream(DRWriter& aWriter) const = 0;
  // Takes what the record keeps of a host instance being recorded.
  virtual void DoGetDataFromInstance(IZqProjectForRoad& /*aProject*/, IZqInstance* /*aInstance*/) {}
  // The project's instance the record names (static kinds), or none.
  virtual IZqInstance* GetInstanceFromHost(IZqProjectForRoad& /*aProject*/, bool /*aUseGUID*/) { return nullptr; }
  // A new host instance for the record (dynamic kinds); aStream is at the
  // record's payload, for kinds that place it at its recorded pose.
  virtual IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& /*aProject*/, bool /*aUseGUID*/,
                                             DRReader* /*aStream*/) {
    return nullptr;
  }

  // With the open project; nothing without one.
  void GetDataFromInstance(IZqInstance* aInstance);
  // Finds (static kinds) or makes (dynamic kinds) the record's host
  // instance in the open project; none when there is none.
  IZqInstance* PopulateInstance(bool aUseGUID, DRReader* aStream);

  DRModelType TypeOfModel() const { return GetTypeOfModel(); }
  int32_t RecordingID() const { return p_RecordingID; }

 private:
  int32_t p_RecordingID;
};

// Cars of kinds 0 and 5.
class DRCarModelV130104Class : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsDynamic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcCarV130104; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;
  // A moving object on the recorded model (the placeholder when it is
  // missing). Raises EZqError "3D model interface error" for a model that
  // is no 3D model.
  IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader* aStream) override;
  // The same for the trailer; none when the car had none.
  IZqInstance* CreateTrailer(IZqProjectForRoad& aProject, bool aUseGUID);

  int32_t IndexOf3DModel = -1;
  int32_t Trailer3DModel = -1;
  TGUID _3DModelGUID;
  TGUID Trailer3DModelGUID;
  std::string _3DModelName;
  std::string Trailer3DModelName;
  double centerOfGravityHeight = 0;
  double centerOfGravityPosition = 0;
  double rollAxisHeight = 0;
};

class DRCarModelV140000Class : public DRCarModelV130104Class {
 public:
  using DRCarModelV130104Class::DRCarModelV130104Class;
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcCar; }
  // A replay car at the recorded pose, which aStream must hold.
  IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader* aStream) override;
};

class DRCharactorModelClass : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsDynamic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcCharacter; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;
  IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader* aStream) override;

  int32_t IndexOfMD3Model = -1;
  TGUID MD3ModelGUID;
  int32_t lowerAnim = -1;
  int32_t upperAnim = -1;
  int32_t IndexOfFbxScene = -1;
  TGUID FbxSceneGUID;
  int32_t currentTake = 0;
  double scale = 0;
  double width = 0;
  double speed = 0;
  double animSpeed = 0;
  std::string skin;
  std::string MD3ModelName;
  std::string FbxSceneName;
};

class DRMovingModelClass : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsDynamic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcOtherMoving; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;
  IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader* aStream) override;

  int32_t IndexOf3DModel = -1;
  TGUID _3DModelGUID;
  std::string _3DModelName;
};

enum class SignalModelType : uint8_t { _stModel, _stRoadSideModel };

class DRSignalModelClass : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsStatic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcSignal; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;
  IZqInstance* GetInstanceFromHost(IZqProjectForRoad& aProject, bool aUseGUID) override;

  int32_t IndexOfSignal = -1;
  TGUID SignalModelGUID;
  SignalModelType SignalType = SignalModelType::_stModel;
  // The host's GLPointType: x, height, plan y and w.
  std::array<float, 4> Position{};
  std::string SignalName;
};

class DRTrailerModelClass : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsDynamic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcTrailer; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;

  int32_t ModelIndex = -1;
  TGUID ModelGUID;
  std::string ModelName;
};

class DRModelInstanceModelClass : public DRCustomModelClass {
 public:
  using DRCustomModelClass::DRCustomModelClass;
  DRCreatingMethodType CreatingMethod() const override { return DRCreatingMethodType::_exsStatic; }
  DRModelType GetTypeOfModel() const override { return DRModelType::_mcModelInstace; }
  void LoadFromStream(DRReader& aReader, int32_t aVersion) override;
  void SaveToStream(DRWriter& aWriter) const override;
  void DoGetDataFromInstance(IZqProjectForRoad& aProject, IZqInstance* aInstance) override;
  // The project's model instance, then road-model instance, of the GUID
  // (name), then a replayed car's trailer of the GUID.
  IZqInstance* GetInstanceFromHost(IZqProjectForRoad& aProject, bool aUseGUID) override;
  // Raises EZqError: static instances are found, never made.
  IZqInstance* CreateNewRoadInstance(IZqProjectForRoad& aProject, bool aUseGUID, DRReader* aStream) override;

  TGUID InstanceGUID;
  std::string InstanceName;
};

// The record of a kind; raises EDRFormatError "Load model info type error"
// for a kind that is none.
std::unique_ptr<DRCustomModelClass> DRCreateModelRecord(uint8_t aKind, int32_t aRecordingID);

class DRModelCollectionClass : public DRStreamSection {
 public:
  // Raises EZqError for a recording ID already held.
  DRCustomModelClass& AddNew(DRModelType aKind, int32_t aRecordingID);
  DRCustomModelClass* FindByRecordingID(int32_t aRecordingID) const;
  bool Contains(int32_t aRecordingID) const { return p_RecordingIDTable.contains(aRecordingID); }
  int32_t NumberOfModels() const { return static_cast<int32_t>(p_Models.size()); }
  // From 1.
  DRCustomModelClass& GetModel(int32_t aIndex) const { return *p_Models.at(static_cast<size_t>(aIndex - 1)); }
  void Clear();

  // Replaces the catalogue; on an error it is left as it was.
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadSection(DRReader& aReader, int32_t aVersion) override { LoadFromStream(aReader, aVersion); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

 private:
  std::vector<std::unique_ptr<DRCustomModelClass>> p_Models;
  std::unordered_map<int32_t, DRCustomModelClass*> p_RecordingIDTable;
};

// ---------------------------------------------------------------- resources

enum class DRModelResourceClassIDType : uint8_t { _dr3DSModel, _drFBXModel };
constexpr int32_t ZERO_DRModelResourceID = 0;

class DRModelResourceClass {
 public:
  virtual ~DRModelResourceClass() = default;
  virtual DRModelResourceClassIDType GetResourceClassID() const = 0;

  // The class byte of the record at the reader, which stays where it was.
  static uint8_t PreLoad(DRReader& aReader) { return aReader.PeekByte("a model resource"); }
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  void SaveToStream(DRWriter& aWriter) const;

  int32_t ID = ZERO_DRModelResourceID;
  TGUID GUID;
  std::string Name;
  // The host model bound to, or none.
  void* p_HostResource = nullptr;
};

class DRThreeDeeModelResourceClass : public DRModelResourceClass {
 public:
  DRModelResourceClassIDType GetResourceClassID() const override {
    return DRModelResourceClassIDType::_dr3DSModel;
  }
  // The bound host model as a 3D model, or none.
  IZqThreeDeeStudio* ThreeDeeStudioIntf() const;
};

class DRFbxModelResourceClass : public DRModelResourceClass {
 public:
  DRModelResourceClassIDType GetResourceClassID() const override {
    return DRModelResourceClassIDType::_drFBXModel;
  }
  IZqFBXScene* FBXSceneIntf() const;
};

class DRModelResourceCollectionClass : public DRStreamSection {
 public:
  // Only 3DS models; any other raises "Rewindor: Not support type of model
  // resource.". The resource's ID is the count + 1.
  DRModelResourceClass& AddNew(const DRHostModelResource& aModel);
  DRModelResourceClass* FindByID(int32_t aID) const;
  DRModelResourceClass* FindByGUID(const TGUID& aGUID) const;
  bool ContainsByGUID(const TGUID& aGUID) const { return FindByGUID(aGUID) != nullptr; }
  // Binds every resource to the project's 3D model or FBX scene with its
  // GUID, or to none.
  void RefindHostResources(DRHostModelLists& aProject);
  int32_t NumberOfResources() const { return static_cast<int32_t>(p_Resources.size()); }
  // From 1.
  DRModelResourceClass& GetResource(int32_t aIndex) const {
    return *p_Resources.at(static_cast<size_t>(aIndex - 1));
  }
  void Clear();

  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadSection(DRReader& aReader, int32_t aVersion) override { LoadFromStream(aReader, aVersion); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

 private:
  void Add(std::unique_ptr<DRModelResourceClass> aResource);
  std::vector<std::unique_ptr<DRModelResourceClass>> p_Resources;
  std::unordered_map<int32_t, DRModelResourceClass*> p_ResourceTable;
  std::map<TGUID, DRModelResourceClass*, DRGUIDLess> p_GUIDTable;
};
