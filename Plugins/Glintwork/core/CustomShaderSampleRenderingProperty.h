// The rendering properties the sample renderer hands to its shaders per
// object: four tables of values by kind of object, model group and road
// part, and sixteen global parameters; kept in the registry or an ini file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqBase.h"

// Kinds of objects the renderer draws; NO_INSTANCE_TYPE for none.
enum InstanceTypeEnum : uint8_t {
  itRoad, itRiver, itIntersection, itModel, itFbxScene, itRoadSideModel, itCharacter, itCar, itPlane,
  itMovingObjects, itTree, itTree3D, itRoadTree, itSign, itMark, itSky, itSun, itMoon,
};
constexpr uint8_t NO_INSTANCE_TYPE = 255;
constexpr int INSTANCE_TYPE_COUNT = 18;
// The host's model groups, 0 ("Unknown") to 22.
using ModelGroupType = uint8_t;
constexpr int MODEL_GROUP_COUNT = 23;
// The host's road parts, -1 (undefined) to 4.
constexpr int ROAD_PART_COUNT = 6;

extern const std::array<const char*, INSTANCE_TYPE_COUNT> INI_FILE_INSTANCE_TYPE_NAME;
extern const std::array<const char*, MODEL_GROUP_COUNT> INI_FILE_MODEL_GROUP_NAME;
extern const std::array<const char*, ROAD_PART_COUNT> INI_FILE_ROAD_PARTS_NAME;

using srInstanceKindPropertyType = std::array<double, INSTANCE_TYPE_COUNT>;
using srModelTypePropertyType = std::array<double, MODEL_GROUP_COUNT>;
using srRoadPartsPropertyType = std::array<double, ROAD_PART_COUNT>;  // by road part + 1

struct srSinglePropertyType {
  double defaultValue = 0;
  srInstanceKindPropertyType instanceProperty{};
  srModelTypePropertyType modelTypeProperty{};
  srRoadPartsPropertyType roadPartsProperty{};
  friend bool operator==(const srSinglePropertyType&, const srSinglePropertyType&) = default;
};

extern const srSinglePropertyType NULL_SINGLE_PROPERTY;
// Property 0: a colour hue in degrees by kind of object.
extern const srSinglePropertyType DEFAULT_HUE_PROPERTY;

// The value of a property index that has none: the quiet NaN with its sign
// bit set (0xFFF8000000000000).
double NoPropertyValue();

// The kinds whose own value is stored; the groups and parts that are.
bool IsStoredInstanceType(int aKind);
bool IsStoredModelGroup(int aGroup);
bool IsStoredRoadPart(int aPart);

class TMemIniFile;
class TZqRegistryIniFile;

class CustomShaderSampleRenderingPropertyClass : public TObject {
 public:
  static constexpr int PROPERTY_COUNT = 4;
  static constexpr int GLOBAL_PARAMETER_COUNT = 16;

  // A copy of property 0 to 3; zeros for any other index.
  srSinglePropertyType GetProperty(int aIndex) const;
  // Index 0 to 3; any other is ignored.
  void SetProperty(int aIndex, const srSinglePropertyType& aValue);
  float GetGlobalParameters(int aIndex) const { return p_globalParameters.at(static_cast<size_t>(aIndex)); }
  void SetGlobalParameters(int aIndex, float aValue) { p_globalParameters.at(static_cast<size_t>(aIndex)) = aValue; }
  std::array<float, GLOBAL_PARAMETER_COUNT> GetGlobalParametersArray() const { return p_globalParameters; }
  // The four properties; the global parameters stay.
  void Assign(const CustomShaderSampleRenderingPropertyClass& aSource);
  // The four properties, zero global parameters.
  Owned<CustomShaderSampleRenderingPropertyClass> Clone() const;

  // The plug-in's registry key, REGISTRY_ROOT + "\Glintwork".
  static std::string RegistryKey();
  void LoadFromRegistry();
  void SaveToRegistry() const;
  // Saving keeps the file's other sections and keys.
  void LoadFromIniFile(const std::string& aFileName);
  void SaveToIniFile(const std::string& aFileName) const;
  // The properties are reset to their defaults before reading; the global
  // parameters keep their values where a key is missing.
  void LoadFromIni(const TMemIniFile& aIni);
  void LoadFromIni(const TZqRegistryIniFile& aIni);
  void SaveToIni(TMemIniFile& aIni) const;
  void SaveToIni(TZqRegistryIniFile& aIni) const;

 private:
  std::array<srSinglePropertyType, PROPERTY_COUNT> p_properties{};
  std::array<float, GLOBAL_PARAMETER_COUNT> p_globalParameters{};

  template <class Ini>
  void Load(const Ini& aIni);
  template <class Ini>
  void Save(Ini& aIni) const;
};

// The live store the user values are read from (the plug-in object's once
// there is one); none until set.
void SetLiveRenderingProperties(CustomShaderSampleRenderingPropertyClass* aStore);
CustomShaderSampleRenderingPropertyClass* GetLiveRenderingProperties();

// Values of the live store for property 0 to 3; NoPropertyValue for any
// other index (and when there is no live store).
double GetUserValueDefault(int aIndex);
double GetUserValueForInstanceType(int aIndex, int aKind);
double GetUserValueForModelGroup(int aIndex, int aGroup);
double GetUserValueForRoadPart(int aIndex, int aPart);
