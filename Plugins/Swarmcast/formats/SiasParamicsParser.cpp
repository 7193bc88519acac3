/*
 * Turns a table of vehicle positions over time into moving elements with one state per data line.
 * The header line decides which column holds which value, and each later line is read through that
 * mapping, matched to an element by vehicle and section, and added as a state. Vehicle types come
 * from a separate file that must be read before the positions, since names and profiles are looked
 * up while the lines are read. A type's profile is created once and given a host model, found by
 * name, loaded from disk or taken from the models at hand. Frames are merged and last states
 * marked only after the final line.
 */
#include "formats/SiasParamicsParser.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unordered_map>

#include "Vcl/Classes.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

struct ColumnName {
  TParamicsLogTagType tag;
  std::string_view v2007, v2010;
};

// Names must match exactly, including case and units. The first match wins, so a "-" in a 2007
// header, which four entries share, gives tLink; ReadLine uses none of those four.
constexpr std::array<ColumnName, 19> kColumnNames = {{
    {tTimeStramp, "Timestamp", "Timestamp"},
    {tLink, "-", "Link"},
    {tTagNumber, "Tag number", "Tag number"},
    {tBaseType, "-", "Base Type"},
    {tVehicleType, "Vehicle Type", "Vehicle Type"},
    {tSectionNumber, "Section Number", "Section Number"},
    {tPosX, "PosX", "PosX (m)"},
    {tPosY, "PosY", "PosY (m)"},
    {tPosZ, "PosZ", "PosZ (m)"},
    {tBearing, "Bearing", "Bearing (deg from N)"},
    {tElevation, "Elevation", "Elevation (deg)"},
    {tGradient, "-", "Gradient (deg)"},
    {tAcceleration, "-", "Acceleration (mpss)"},
    {tSpeed, "Speed m/sec", "Speed (mph)"},
    {tAngularVelocity, "Rot", "Angular Velocity (deg/sec)"},
    {tBrake, "Brake", "Brake"},
    {tRightIndicator, "Right Flash", "Right Indicator"},
    {tLeftIndicator, "Left Flash", "Left Indicator"},
    {tBusboard, "Busboard", "Busboard"},
}};

// Accepts true and false in any case, or a number where anything but 0 is true. Unreadable text
// counts as false and does not stop the import.
bool ImportBool(std::string_view aText) {
  if (SameText(aText, "true")) return true;
  if (SameText(aText, "false")) return false;
  double value = 0;
  return TryStrToFloat(aText, value) && value != 0;
}

// Items split at tabs and blanks; double-quoted text stays one item.
std::vector<std::string> Items(std::string_view aLine) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < aLine.size()) {
    if (aLine[i] == ' ' || aLine[i] == '\t') {
      ++i;
      continue;
    }
    std::string item;
    // A quote counts only at the start of an item. Without a closing quote the rest of the line
    // becomes the item, and an empty pair gives an empty item.
    if (aLine[i] == '"') {
      size_t close = aLine.find('"', i + 1);
      item = aLine.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
      i = close == std::string_view::npos ? aLine.size() : close + 1;
    } else {
      size_t end = aLine.find_first_of(" \t", i);
      item = aLine.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end == std::string_view::npos ? aLine.size() : end;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// A name that would lead a path out of the models folder.
bool LeavesFolder(const std::string& aName) {
  // Two dots are refused anywhere in the name, so "a..b" is turned down as well.
  return aName.find_first_of("/\\:") != std::string::npos || aName.find("..") != std::string::npos;
}

std::string ReadWholeFile(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) throw EZqError("Cannot open " + aFileName);
  return ZqReadRest(in);
}

}  // namespace

SiasParamicsParserClass::SiasParamicsParserClass(SimulationFileType aVersion, ProfileListType& aProfiles)
    : p_version(aVersion), p_profiles(aProfiles) {}

void SiasParamicsParserClass::setVehicleFile(const std::string& aFileName) {
  p_vehcleFile = aFileName;
  std::error_code error;
  // The error_code form does not throw, so a path that cannot be examined is treated like a
  // missing file and the types read earlier stay.
  if (!std::filesystem::is_regular_file(aFileName, error)) return;
  ReadVehicleText(ReadWholeFile(aFileName));
}

void SiasParamicsParserClass::ReadVehicleText(std::string_view aText) {
  p_vehicleTypeList.clear();
  int types = 0;
  ImportLines lines(aText);
  for (std::string_view line; lines.Next(line);) {
    std::vector<std::string> items = Items(line);
    if (items.empty()) continue;
    if (items[0] == "type") {
      SiasParamicsVehicle type;
      // The ID is the position among the type lines, counted from 1, and not the number written on
      // the line. If the third is "type 12 coach large", it gets ID 3 and the name "coach large".
      // A bare "type" keeps ID 0 but still uses up a position.
      ++types;
      if (items.size() >= 2) type.ID = types;
      for (size_t i = 2; i < items.size(); ++i) type.name += (i > 2 ? " " : "") + items[i];
      p_vehicleTypeList.push_back(std::move(type));
    } else if (items[0] == "desc" && items.size() >= 2 && !p_vehicleTypeList.empty()) {
      p_vehicleTypeList.back().description = items[1];
    }
  }
}

Owned<SimulationClass> SiasParamicsParserClass::parse(const std::string& aFileName) {
  auto simulation = Create<SimulationClass>();
  parse(aFileName, *simulation);
  return simulation;
}

void SiasParamicsParserClass::parse(const std::string& aFileName, SimulationClass& aSimulation) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(aFileName, error)) return;
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) throw EZqError("Cannot open " + aFileName);
  // The lines are counted in a pass of their own, because Read needs the total for its progress
  // and to turn down a file without lines.
  const uint64_t count = CountImportLines(in);
  ImportLines lines(in);
  Read(lines, count, aSimulation);
  // Set after Read, so an import that throws does not give the simulation this path.
  aSimulation.SetFileFullPath(aFileName);
}

void SiasParamicsParserClass::ReadHeader(std::string_view aLine) {
  std::vector<std::string_view> names;
  SplitFields(aLine, ',', names);
  for (size_t k = 0; k < kColumns && k < names.size(); ++k) {
    std::string_view name = names[k];
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    for (const ColumnName& column : kColumnNames)
      if ((p_version == _SIAS_PARAMICS_2007 ? column.v2007 : column.v2010) == name) {
        p_logTag[k] = column.tag;
        break;
      }
  }
}

TParamicsLogData SiasParamicsParserClass::ReadLine(std::string_view aLine, std::vector<std::string_view>& aFields) const {
  TParamicsLogData d;
  SplitFields(aLine, ',', aFields);
  // A comma at the end of a line yields one empty field, which is dropped so that it is not read
  // as a number.
  if (aFields.size() > 1 && aFields.back().empty()) aFields.pop_back();
  for (size_t k = 0; k < kColumns && k < aFields.size(); ++k) {
    const std::string_view f = aFields[k];
    // The tag of the column picks the field, so columns may come in any order. Values without a
    // column keep their zero or false.
    switch (p_logTag[k]) {
      case tTimeStramp: d.lTime = ImportNumber(f); break;
      case tTagNumber: d.lVhicleID = ImportInteger(f); break;
      case tVehicleType: d.lVehicleType = ImportInteger(f); break;
      case tSectionNumber: d.lSectionNum = ImportInteger(f); break;
      case tPosX: d.lPosX = ImportNumber(f); break;
      case tPosY: d.lPosY = ImportNumber(f); break;
      case tPosZ: d.lPosZ = ImportNumber(f); break;
      case tBearing: d.lBearingN = ImportNumber(f); break;
      case tElevation: d.lElevation = ImportNumber(f); break;
      case tBrake: d.lBrake = ImportBool(f); break;
      case tRightIndicator: d.lRightIndi = ImportBool(f); break;
      case tLeftIndicator: d.lLeftIndi = ImportBool(f); break;
      // Known columns that are not used, such as speed, are not converted, so odd text in them
      // does no harm.
      default: break;
    }
  }
  return d;
}

void SiasParamicsParserClass::ParseText(std::string_view aText, SimulationClass& aSimulation) {
  ImportLines lines(aText);
  Read(lines, CountImportLines(aText), aSimulation);
}

void SiasParamicsParserClass::Read(ImportLines& aLines, uint64_t aLineCount, SimulationClass& aSimulation) {
  p_logTag.fill(tNone);
  p_collectedModels.clear();
  IZqProjectForRoad* project = ZqOpenProject();
  // The host numbers its models from 1. Only cars are collected, and with the option off the list
  // starts empty.
  if (p_AutoAssignVehicleProfile && project)
    for (int i = 1; i <= project->GetThreeDeeModelCount(); ++i)
      if (IZqModelResource* model = project->GetThreeDeeModel(i); model && model->GetKind() == ZqModelKind::Car)
        p_collectedModels.push_back(model);
  // The model pointers belong to the host and are needed only during this read. The destructor
  // drops them on each way out, also when a bad line throws.
  struct Forget {
    std::vector<IZqModelResource*>& models;
    ~Forget() { models.clear(); }
  } forget{p_collectedModels};

  std::string_view line;
  // Checked before the simulation is changed, so an empty file leaves it as it was.
  if (aLineCount == 0 || !aLines.Next(line)) throw EImportReadError();
  aSimulation.SetTimeUnit(_second);
  aSimulation.UpdateScaledTimeUnit();
  aSimulation.SetLengthUnit(_Meter);
  aSimulation.GetBasicTransform()->angularUnit = _Radian;
  ReadHeader(line);

  ImportProgress progress;
  ElementsClass& elements = *aSimulation.GetElements();
  std::unordered_map<int64_t, ElementClass*> byID;
  // Elements already in the simulation are indexed too, so a vehicle with the same ID continues
  // the existing element. For a duplicate ID the first one stays.
  for (const auto& element : elements.elementlist) byID.emplace(element->p_ID, element.get());
  std::unordered_map<int, const SiasParamicsVehicle*> types;
  // The map points into p_vehicleTypeList, so that list must not change while lines are read.
  for (const SiasParamicsVehicle& type : p_vehicleTypeList) types.emplace(type.ID, &type);

  std::vector<std::string_view> fields;
  const double count = static_cast<double>(aLineCount);
  for (uint64_t n = 1; aLines.Next(line); ++n) {
    const TParamicsLogData d = ReadLine(line, fields);
    // The first data line is time zero. If it says 28800, a line at 28800.5 gets the time 0.5. The
    // duration is overwritten by each line, so the last line decides it.
    if (n == 1) p_StartTime = d.lTime;
    aSimulation.SetDuration(d.lTime - p_StartTime);

    int64_t id = d.lVhicleID;
    // Sections of one vehicle share its tag number, and the offset makes each an element of its
    // own: tag 42 becomes 1000042 for section 2 and 2000042 for section 3. This keeps them apart
    // while tags stay below 1000000.
    if (d.lSectionNum == 2) id += 1000000;
    if (d.lSectionNum == 3) id += 2000000;
    ElementClass* element;
    if (auto found = byID.find(id); found != byID.end()) {
      element = found->second;
    } else {
      element = elements.NewElement("MovingElementClass");
      element->p_ID = id;
      element->p_Name = "vehicle " + IntToStr(d.lVhicleID);
      byID.emplace(id, element);
    }

    // Type numbers in 2007 files start at 0 and the list IDs at 1, so type 0 there means the first
    // type.
    const int64_t typeNumber = d.lVehicleType + (p_version == _SIAS_PARAMICS_2007 ? 1 : 0);
    std::string suffix = d.lSectionNum > 1 ? "_Section" + IntToStr(d.lSectionNum) : std::string();
    std::string typeName;
    // The range is checked before the cast to int, since a larger number could wrap round to the
    // ID of another type.
    auto type = typeNumber >= INT32_MIN && typeNumber <= INT32_MAX ? types.find(static_cast<int>(typeNumber)) : types.end();
    if (type != types.end()) {
      typeName = type->second->name;
      if (!type->second->description.empty()) suffix += " (" + type->second->description + ")";
      element->p_InstanceType->SetProfile(ImporterProfile(typeName, d.lSectionNum));
    } else {
      typeName = "Type " + IntToStr(typeNumber);
    }
    // For section 2 of type "coach" with the description "Blue" this gives "coach_Section2
    // (Blue)". An unlisted type 9 gives "Type 9_Section2" and gets no profile here.
    element->SetTypeName(typeName + suffix);

    std::string value;
    // The active signals are joined by commas in this fixed order, so braking while signalling
    // left gives "Brake,LeftBlinker".
    for (auto [on, name] : {std::pair{d.lBrake, "Brake"}, {d.lRightIndi, "RightBlinker"}, {d.lLeftIndi, "LeftBlinker"}})
      if (on) {
        if (!value.empty()) value += ',';
        value += name;
      }
    // A quarter turn is taken off for 2007 files, so 90 degrees there becomes 0. The 2010 angle is
    // only converted to radians.
    const double elevation = DegToRad(d.lElevation) - (p_version == _SIAS_PARAMICS_2007 ? std::numbers::pi / 2 : 0);
    // The file's Z goes to the second coordinate and its Y to the third. The bearing changes sign
    // as it becomes radians, so 90 degrees turns into about -1.571.
    element->p_States.AddState(d.lTime - p_StartTime, value, "",
                               {static_cast<float>(d.lPosX), static_cast<float>(d.lPosZ), static_cast<float>(d.lPosY), 1},
                               {static_cast<float>(-DegToRad(d.lBearingN)), static_cast<float>(elevation), 0, 1}, true);
    progress.Report(static_cast<double>(n) / count * 100);
  }
  aSimulation.MergeFrames();
  aSimulation.UpdateValues();
  aSimulation.SetFileFormat(p_version);
  // Which state is the last one is known only when all lines are read. Elements without states are
  // passed over.
  for (const auto& element : elements.elementlist)
    if (int states = element->p_States.Count()) element->p_States.GetState(states - 1)->p_lastState = true;
}

ProfileClass* SiasParamicsParserClass::ImporterProfile(const std::string& aTypeName, int64_t aSection) {
  std::string profileName = aTypeName, modelName = "PARAMICS_MODEL_" + aTypeName;
  if (aSection > 1) {
    profileName += "_Section" + IntToStr(aSection);
    modelName += "_Section" + IntToStr(aSection);
  }
  // This runs for each data line with a known type, so an existing profile is returned at once and
  // the model search happens only when the profile is new.
  if (ProfileClass* profile = FindProfile(p_profiles, profileName)) return profile;
  ProfileClass* profile = FindOrAddProfile(p_profiles, profileName);
  profile->AddModel()->model = ProfileModel(aTypeName, modelName);
  return profile;
}

IZqModelResource* SiasParamicsParserClass::ProfileModel(const std::string& aTypeName, const std::string& aModelName) {
  // Models at hand are tried by name first, ignoring case, then a file in the models folder, and
  // at the end the first collected model. With none of these the result is null and the profile's
  // model stays unset.
  for (IZqModelResource* model : p_collectedModels)
    if (SameText(model->GetName(), aModelName)) return model;
  IZqProjectForRoad* project = ZqOpenProject();
  if (project && theApplicationServices) {
    // The name comes from the vehicles file and becomes part of a path, so it is checked before
    // the path is built. A refused name is logged and the fallback at the end still applies.
    if (LeavesFolder(aModelName)) {
      HostLogMessage(1, 0, "S-PARAMICS vehicle type \"" + aTypeName + "\" names no model file: it would leave the models folder");
    } else {
      const std::filesystem::path path =
          std::filesystem::path(theApplicationServices->GetDataRootFolder()) / "Save" / "S-PARAMICSModels" / (aModelName + ".rm");
      std::error_code error;
      if (std::filesystem::is_regular_file(path, error)) {
        TMemoryStream stream;
        try {
          stream.LoadFromFile(path.string());
          const int index = project->ImportModelFromStream(stream, -1);
          // Model indexes start at 1, so 0 or less means that nothing was imported.
          if (IZqModelResource* model = index > 0 ? project->GetThreeDeeModel(index) : nullptr) {
            model->SetName("PARAMICS_MODEL_" + aTypeName);
            // Added to the list so that later types in this read can find it by name or fall back
            // on it.
            p_collectedModels.push_back(model);
            return model;
          }
        } catch (const EZqError& e) {
          // A model file that cannot be read is logged and the import goes on with the fallback
          // model.
          HostLogMessage(1, 0, e.what());
        }
      }
    }
  }
  return p_collectedModels.empty() ? nullptr : p_collectedModels.front();
}
