/*
 * Stores four properties, each a default value plus tables by instance kind, model group and road
 * part, with sixteen global parameters beside them. Load and Save are templates that serve both
 * the registry and ini files, and both walk a property through EachStoredValue, so keys and slots
 * match in the two directions. The free GetUserValue functions answer from the store last passed
 * to SetLiveRenderingProperties, and turn a missing store, a bad property index or a bad slot into
 * NoPropertyValue.
 */
#include "CustomShaderSampleRenderingProperty.h"

#include <bit>

#include "Vcl/IniFiles.h"
#include "ZqPluginControls/Environment.h"

// Indexed by InstanceTypeEnum and used as ini keys: the order must follow the enum, and a renamed
// entry no longer finds values saved under its old name.
const std::array<const char*, INSTANCE_TYPE_COUNT> INI_FILE_INSTANCE_TYPE_NAME = {
    "Instance_Road", "Instance_River", "Instance_Intersection", "Instance_Model", "Instance_FbxScene",
    "Instance_RoadSideModel", "Instance_Character", "Instance_Car", "Instance_Plane", "Instance_MovingObjects",
    "Instance_Tree", "Instance_Tree3D", "Instance_RoadTree", "Instance_Sign", "Instance_Mark", "Instance_Sky",
    "Instance_Sun", "Instance_Moon"};
const std::array<const char*, MODEL_GROUP_COUNT> INI_FILE_MODEL_GROUP_NAME = {
    "ModelGroup_Unknown", "ModelGroup_General", "ModelGroup_Vehicle", "ModelGroup_Railroad",
    "ModelGroup_Cab", "ModelGroup_Trailer", "ModelGroup_TrafficLight", "ModelGroup_Building",
    "ModelGroup_Aircraft", "ModelGroup_Boat", "ModelGroup_Structure", "ModelGroup_Plant",
    "ModelGroup_Animal", "ModelGroup_RoadStr", "ModelGroup_VehicleInt", "ModelGroup_Character",
    "ModelGroup_Tree", "ModelGroup_Flag", "ModelGroup_Particles", "ModelGroup_TerrainTex",
    "ModelGroup_Text3D", "ModelGroup_Videowall", "ModelGroup_ReplaceModel"};
// Slot 0 belongs to part -1, so a name sits at part + 1: RoadParts_Guardrail, part 4, is at index
// 5.
const std::array<const char*, ROAD_PART_COUNT> INI_FILE_ROAD_PARTS_NAME = {
    "RoadParts_Undefined", "RoadParts_Road", "RoadParts_Tunnel", "RoadParts_Bridge",
    "RoadParts_CuttingBanking", "RoadParts_Guardrail"};

const srSinglePropertyType NULL_SINGLE_PROPERTY{};
// Slots follow the name tables above: a river, kind 1, gets 300, and a tunnel, part 1, gets 120
// from slot 2.
const srSinglePropertyType DEFAULT_HUE_PROPERTY{
    -1,
    {180, 300, 180, 300, 300, 300, 80, 20, 100, 100, 280, 280, 280, 200, 220, 0, 0, 0},
    {300, 300, 20, 300, 20, 20, 240, 260, 300, 300, 300, 280, 300, 20, 300, 80, 280, 300, 300, 300, 300, 300, 180},
    {180, 180, 120, 120, 140, 160}};

// Callers need an is-NaN test, since a NaN compares unequal to everything, itself included. The
// bit pattern is spelled out so that the sign bit is set as well.
double NoPropertyValue() { return std::bit_cast<double>(0xFFF8000000000000ull); }

// These seven are the kinds FuncRenderingPropertyForInstance looks up in the instance table. Roads
// answer by road part, model-like kinds by model group, and the other tree kinds share itTree's
// value.
bool IsStoredInstanceType(int aKind) {
  switch (aKind) {
    case itRiver: case itIntersection: case itCharacter: case itTree: case itSign: case itMark: case itSky:
      return true;
    default:
      return false;
  }
}
bool IsStoredModelGroup(int aGroup) { return aGroup >= 1 && aGroup <= 14; }
bool IsStoredRoadPart(int aPart) { return aPart >= 0 && aPart <= 4; }

namespace {

bool IsProperty(int aIndex) { return aIndex >= 0 && aIndex < CustomShaderSampleRenderingPropertyClass::PROPERTY_COUNT; }

std::string PropertySection(int aIndex) { return "Property" + std::to_string(aIndex); }
const char* const GLOBAL_SECTION = "GlobalSettings";
std::string GlobalKey(int aIndex) { return "gp" + std::to_string(aIndex); }

// Every stored value of a property under its key, in file order.
template <class Property, class Visit>
void EachStoredValue(Property& aProperty, Visit aVisit) {
  // The property type is a template parameter so that Load can pass values it may write and Save
  // constant ones.
  aVisit("defaultValue", aProperty.defaultValue);
  for (int k = 0; k < INSTANCE_TYPE_COUNT; ++k)
    if (IsStoredInstanceType(k)) aVisit(INI_FILE_INSTANCE_TYPE_NAME[static_cast<size_t>(k)], aProperty.instanceProperty[static_cast<size_t>(k)]);
  for (int g = 0; g < MODEL_GROUP_COUNT; ++g)
    if (IsStoredModelGroup(g)) aVisit(INI_FILE_MODEL_GROUP_NAME[static_cast<size_t>(g)], aProperty.modelTypeProperty[static_cast<size_t>(g)]);
  for (int p = -1; p < ROAD_PART_COUNT - 1; ++p)
    if (IsStoredRoadPart(p)) aVisit(INI_FILE_ROAD_PARTS_NAME[static_cast<size_t>(p + 1)], aProperty.roadPartsProperty[static_cast<size_t>(p + 1)]);
}

// Not owned: whoever set the store must clear this before destroying it.
CustomShaderSampleRenderingPropertyClass* g_live = nullptr;

}  // namespace

srSinglePropertyType CustomShaderSampleRenderingPropertyClass::GetProperty(int aIndex) const {
  return IsProperty(aIndex) ? p_properties[static_cast<size_t>(aIndex)] : NULL_SINGLE_PROPERTY;
}

void CustomShaderSampleRenderingPropertyClass::SetProperty(int aIndex, const srSinglePropertyType& aValue) {
  if (IsProperty(aIndex)) p_properties[static_cast<size_t>(aIndex)] = aValue;
}

void CustomShaderSampleRenderingPropertyClass::Assign(const CustomShaderSampleRenderingPropertyClass& aSource) {
  p_properties = aSource.p_properties;
}

// The copy starts with zero global parameters and Assign skips them, so a clone used as a backup
// restores the properties alone.
Owned<CustomShaderSampleRenderingPropertyClass> CustomShaderSampleRenderingPropertyClass::Clone() const {
  auto copy = Create<CustomShaderSampleRenderingPropertyClass>();
  copy->Assign(*this);
  return copy;
}

std::string CustomShaderSampleRenderingPropertyClass::RegistryKey() { return REGISTRY_ROOT + "\\Glintwork"; }

void CustomShaderSampleRenderingPropertyClass::LoadFromRegistry() { Load(TZqRegistryIniFile(RegistryKey())); }

void CustomShaderSampleRenderingPropertyClass::SaveToRegistry() const {
  TZqRegistryIniFile ini(RegistryKey());
  Save(ini);
}

void CustomShaderSampleRenderingPropertyClass::LoadFromIniFile(const std::string& aFileName) {
  Load(TMemIniFile(aFileName));
}

void CustomShaderSampleRenderingPropertyClass::SaveToIniFile(const std::string& aFileName) const {
  TMemIniFile ini(aFileName);
  Save(ini);
  // TMemIniFile gathers writes in memory; without this call the file would stay as it was.
  ini.UpdateFile();
}

void CustomShaderSampleRenderingPropertyClass::LoadFromIni(const TMemIniFile& aIni) { Load(aIni); }
void CustomShaderSampleRenderingPropertyClass::LoadFromIni(const TZqRegistryIniFile& aIni) { Load(aIni); }
void CustomShaderSampleRenderingPropertyClass::SaveToIni(TMemIniFile& aIni) const { Save(aIni); }
void CustomShaderSampleRenderingPropertyClass::SaveToIni(TZqRegistryIniFile& aIni) const { Save(aIni); }

template <class Ini>
void CustomShaderSampleRenderingPropertyClass::Load(const Ini& aIni) {
  for (int i = 0; i < GLOBAL_PARAMETER_COUNT; ++i) {
    float& parameter = p_globalParameters[static_cast<size_t>(i)];
    parameter = static_cast<float>(aIni.ReadFloat(GLOBAL_SECTION, GlobalKey(i), parameter));
  }
  for (int p = 0; p < PROPERTY_COUNT; ++p) {
    srSinglePropertyType& property = p_properties[static_cast<size_t>(p)];
    // Reset first, since the values double as the fallbacks below: a missing key gives the
    // default, not the value of an earlier load. Slots without a key, such as the car's, end at
    // their default too.
    property = p == 0 ? DEFAULT_HUE_PROPERTY : NULL_SINGLE_PROPERTY;
    const std::string section = PropertySection(p);
    EachStoredValue(property, [&](const char* aKey, double& aValue) { aValue = aIni.ReadFloat(section, aKey, aValue); });
  }
}

// Every stored key is written, defaults included; a value in a slot EachStoredValue passes over is
// not saved and is gone after the next Load.
template <class Ini>
void CustomShaderSampleRenderingPropertyClass::Save(Ini& aIni) const {
  for (int i = 0; i < GLOBAL_PARAMETER_COUNT; ++i)
    aIni.WriteFloat(GLOBAL_SECTION, GlobalKey(i), p_globalParameters[static_cast<size_t>(i)]);
  for (int p = 0; p < PROPERTY_COUNT; ++p) {
    const std::string section = PropertySection(p);
    EachStoredValue(p_properties[static_cast<size_t>(p)],
                    [&](const char* aKey, const double& aValue) { aIni.WriteFloat(section, aKey, aValue); });
  }
}

void SetLiveRenderingProperties(CustomShaderSampleRenderingPropertyClass* aStore) { g_live = aStore; }
CustomShaderSampleRenderingPropertyClass* GetLiveRenderingProperties() { return g_live; }

namespace {

// The live store's property, when the index names one.
bool LiveProperty(int aIndex, srSinglePropertyType& aProperty) {
  if (!IsProperty(aIndex) || !g_live) return false;
  aProperty = g_live->GetProperty(aIndex);
  return true;
}

// N comes from the table, so one check covers 18 kinds, 23 groups and 6 road parts; a negative
// slot is caught before the cast to unsigned.
template <size_t N>
double At(const std::array<double, N>& aTable, int aSlot) {
  return aSlot >= 0 && static_cast<size_t>(aSlot) < N ? aTable[static_cast<size_t>(aSlot)] : NoPropertyValue();
}

}  // namespace

double GetUserValueDefault(int aIndex) {
  srSinglePropertyType p;
  return LiveProperty(aIndex, p) ? p.defaultValue : NoPropertyValue();
}

double GetUserValueForInstanceType(int aIndex, int aKind) {
  srSinglePropertyType p;
  return LiveProperty(aIndex, p) ? At(p.instanceProperty, aKind) : NoPropertyValue();
}

double GetUserValueForModelGroup(int aIndex, int aGroup) {
  srSinglePropertyType p;
  return LiveProperty(aIndex, p) ? At(p.modelTypeProperty, aGroup) : NoPropertyValue();
}

// Part -1 reads slot 0 and part 4 slot 5; part 5 would be slot 6, outside the table, and gives
// NoPropertyValue.
double GetUserValueForRoadPart(int aIndex, int aPart) {
  srSinglePropertyType p;
  return LiveProperty(aIndex, p) ? At(p.roadPartsProperty, aPart + 1) : NoPropertyValue();
}
