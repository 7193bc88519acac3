// Camera-rig configurations: the streams (cameras) of a survey rig with
// their tags and mounting angles, the fields of view, and how the angles
// of its photo log turn into scene angles. Importing a photo log makes, per
// line, a log entry, a picture location and a photo per stream; later edits
// of the configuration are pushed into what it made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "core/pclDBObject.h"

class pclMessageClass;
class pclPhotoFilenameSetClass;
class pclPictureLocationClass;
class pclPictureModelClass;

enum class pclUpdateParamType : uint8_t { _euPos, _euYaw, _euPitch, _euRoll, _euFOV };

struct pclUpdateParamSetType {
  uint8_t Bits = 0;
  pclUpdateParamSetType() = default;
  pclUpdateParamSetType(std::initializer_list<pclUpdateParamType> aMembers) {
    for (pclUpdateParamType m : aMembers) Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(m)));
  }
  bool Contains(pclUpdateParamType a) const { return (Bits >> static_cast<unsigned>(a)) & 1u; }
};

// One camera of the rig; its parent is the configuration.
class pclPhotoStreamClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclPhotoStreamClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  struct SaveDataType {
    double Yaw = 0, Pitch = 0;  // radians, relative to the vehicle
  };

  const std::string& TagName() const { return p_TagName; }
  double Yaw() const { return FSaveData.Yaw; }
  double Pitch() const { return FSaveData.Pitch; }
  void SetTagName(const std::string& aValue) { p_TagName = aValue; }
  void SetYaw(double aValue) { FSaveData.Yaw = aValue; }
  void SetPitch(double aValue) { FSaveData.Pitch = aValue; }

  // "TagName", "Yaw", "Pitch".
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

 private:
  SaveDataType FSaveData;
  std::string p_TagName;
};

// One line of an imported photo log; its parent is the configuration.
class pclPhotoLogClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclPhotoLogClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  struct SaveDataType {
    TPoint3D Position{0, 0, 0};  // the logged position in the scene, height included
    double Yaw = 0, Pitch = 0, Roll = 0;  // radians as logged, before base and factor
  };

  const TPoint3D& Position() const { return FSaveData.Position; }
  double Yaw() const { return FSaveData.Yaw; }
  double Pitch() const { return FSaveData.Pitch; }
  double Roll() const { return FSaveData.Roll; }
  // The location made from this line; nullptr once it was deleted.
  pclPictureLocationClass* Location() const { return p_Location; }
  void SetPosition(const TPoint3D& aValue) { FSaveData.Position = aValue; }
  void SetYaw(double aValue) { FSaveData.Yaw = aValue; }
  void SetPitch(double aValue) { FSaveData.Pitch = aValue; }
  void SetRoll(double aValue) { FSaveData.Roll = aValue; }
  void SetLocation(pclPictureLocationClass* aLocation) { p_Location = aLocation; }

  // "Position", "Yaw", "Pitch", "Roll"; the reference "Location" when the
  // log has one.
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;

 private:
  SaveDataType FSaveData;
  pclPictureLocationClass* p_Location = nullptr;  // not owned
};

class pclConfiguratinClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclConfiguratinClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  struct SaveDataType {
    TPoint3D PositionOffset{0, 0, 0};  // scene metres
    double YawBase = 0, YawFactor = 1;
    double PitchBase = 0, PitchFactor = 1;
    double RollBase = 0, RollFactor = 1;
    double FOV = 0.8726646259971648;   // 50 degrees
    double vFOV = 0.3490658503988659;  // 20 degrees
  };

  void BeforeDestruction() override;

  const SaveDataType& SaveData() const { return FSaveData; }
  const std::string& Name() const { return p_Name; }
  // The configuration file's folder with a trailing separator; not saved.
  const std::string& Path() const { return p_Path; }
  void SetName(const std::string& aValue) { p_Name = aValue; }
  void SetPath(const std::string& aValue) { p_Path = aValue; }
  // Existing locations and photos change only through UpdateLocationAndPhotos.
  void SetPositionOffset(const TPoint3D& aValue) { FSaveData.PositionOffset = aValue; }
  void SetYawBase(double aValue) { FSaveData.YawBase = aValue; }
  void SetYawFactor(double aValue) { FSaveData.YawFactor = aValue; }
  void SetPitchBase(double aValue) { FSaveData.PitchBase = aValue; }
  void SetPitchFactor(double aValue) { FSaveData.PitchFactor = aValue; }
  void SetRollBase(double aValue) { FSaveData.RollBase = aValue; }
  void SetRollFactor(double aValue) { FSaveData.RollFactor = aValue; }
  void SetFOV(double aValue) { FSaveData.FOV = aValue; }
  void SetvFOV(double aValue) { FSaveData.vFOV = aValue; }

  // From 1; pclListIndexError outside.
  int GetNumberOfStreams() const { return static_cast<int>(p_PhotoStreams.size()); }
  pclPhotoStreamClass* GetStream(int i) const;
  int GetNumberOfLogs() const { return static_cast<int>(p_PhotoLogs.size()); }
  pclPhotoLogClass* GetLog(int i) const;
  pclPhotoStreamClass* AddNewStream();
  void DeleteStream(pclPhotoStreamClass* aStream);
  void ClearStreams() { p_PhotoStreams.clear(); }
  pclPhotoLogClass* AddNewLog();
  void DeleteLog(pclPhotoLogClass* aLog);
  void ClearLogs() { p_PhotoLogs.clear(); }

  // Every log whose location is aObject loses it.
  void RemoveObjectWith(const pclDBObjectClass* aObject);

  // Imports photo-log lines: per line a log, a picture location of the
  // model at the logged position and attitude, and a photo per stream whose
  // table has the line's number plus aBaseIndex; a missing photo adds text
  // 2800 to aMsg (may be nullptr). The tags of the streams are found by
  // name, or made. EZqError for a line that cannot be read (what the earlier
  // lines made stays) and for two tags of one name in the model.
  void CreateLocationAndPhotos(const std::vector<std::string>& aLines, const pclPhotoFilenameSetClass* aFilenames,
                               int32_t aBaseIndex, pclMessageClass* aMsg);
  // Pushes the configuration's values into the locations and photos of its
  // logs; picture i takes stream i's angles (pclListIndexError when there
  // are more pictures than streams).
  void UpdateLocationAndPhotos(pclUpdateParamSetType aParams);

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  // "Name", "PositionOffset", "YawBase", "YawFactor", "PitchBase",
  // "PitchFactor", "RollBase", "RollFactor", "FOV", "vFOV".
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

 private:
  pclPictureModelClass& Model() const;

  SaveDataType FSaveData;
  std::vector<Owned<pclPhotoStreamClass>> p_PhotoStreams;
  std::vector<Owned<pclPhotoLogClass>> p_PhotoLogs;
  std::string p_Name;
  std::string p_Path;
};

// The model's configurations, from 1; owns them. Not itself saved: the
// model writes its configurations.
class pclConfiguratinCollectionClass : public TObject {
 public:
  // aOwner: the model, persistent parent of new configurations.
  explicit pclConfiguratinCollectionClass(pclDBObjectClass* aOwner) : p_Owner(aOwner) {}
  void BeforeDestruction() override { Clear(); }

  int GetNumberOfConfiguratins() const { return static_cast<int>(p_Configurations.size()); }
  pclConfiguratinClass* GetConfiguratin(int i) const;
  auto begin() const { return p_Configurations.begin(); }
  auto end() const { return p_Configurations.end(); }

  pclConfiguratinClass* AddNew();
  void Add(Owned<pclConfiguratinClass> aConfiguration);
  // Deletes the configuration's locations (with their photos), frees it,
  // then rebuilds the model's tags: one tag per stream tag name of the
  // remaining configurations, tags that remaining pictures use kept, equal
  // names merged, and every remaining picture pointing to a tag of the
  // model. The rebuild runs also when the configuration is not here.
  void Delete(pclConfiguratinClass* aConfiguration);
  void Clear() { p_Configurations.clear(); }
  void RemoveObjectWith(const pclDBObjectClass* aObject);

 private:
  void RebuildTags();

  pclDBObjectClass* p_Owner;  // not owned
  std::vector<Owned<pclConfiguratinClass>> p_Configurations;
};
