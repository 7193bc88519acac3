// Reads S-PARAMICS car-position files (comma-separated, the 2007 or the
// 2010 column layout named by the header line) and their vehicles file
// into a simulation; vehicle types find host car models through importer
// profiles.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/SimulationImport.h"
#include "model/MicroSimSimulation.h"

enum TParamicsLogTagType {
  tNone, tTimeStramp, tLink, tTagNumber, tBaseType, tVehicleType, tSectionNumber, tPosX, tPosY, tPosZ,
  tBearing, tElevation, tGradient, tAcceleration, tSpeed, tAngularVelocity, tBrake, tRightIndicator,
  tLeftIndicator, tBusboard
};

struct SiasParamicsVehicle {
  int ID = 0;
  std::string name;
  std::string description;
};

// One data line. Times are doubles so that a long run keeps milliseconds.
struct TParamicsLogData {
  double lTime = 0;
  int64_t lVhicleID = 0, lVehicleType = 0, lSectionNum = 0;
  double lPosX = 0, lPosY = 0, lPosZ = 0, lBearingN = 0, lElevation = 0;
  bool lBrake = false, lRightIndi = false, lLeftIndi = false;
};

class SiasParamicsParserClass {
 public:
  static constexpr int kColumns = 19;
  // aVersion: _SIAS_PARAMICS_2007 or _SIAS_PARAMICS_2010. Types go into
  // aProfiles, the plug-in's profile list.
  SiasParamicsParserClass(SimulationFileType aVersion, ProfileListType& aProfiles);

  // Reads the vehicles file when it exists; a missing one leaves the types.
  void setVehicleFile(const std::string& aFileName);
  void ReadVehicleText(std::string_view aText);
  const std::vector<SiasParamicsVehicle>& VehicleTypes() const { return p_vehicleTypeList; }

  // Reads the file into the simulation; nothing when it does not exist.
  // Raises EImportReadError ("This in an invalid file...") for a file
  // without lines or a field that is no number.
  void parse(const std::string& aFileName, SimulationClass& aSimulation);
  Owned<SimulationClass> parse(const std::string& aFileName);
  // The same over bytes already in memory.
  void ParseText(std::string_view aText, SimulationClass& aSimulation);

  bool p_AutoAssignVehicleProfile = true;
  const std::array<TParamicsLogTagType, kColumns>& ColumnTags() const { return p_logTag; }

 private:
  SimulationFileType p_version;
  ProfileListType& p_profiles;
  std::array<TParamicsLogTagType, kColumns> p_logTag{};
  double p_StartTime = 0;
  std::string p_vehcleFile;
  std::vector<SiasParamicsVehicle> p_vehicleTypeList;
  std::vector<IZqModelResource*> p_collectedModels;

  void Read(ImportLines& aLines, uint64_t aLineCount, SimulationClass& aSimulation);
  void ReadHeader(std::string_view aLine);
  TParamicsLogData ReadLine(std::string_view aLine, std::vector<std::string_view>& aFields) const;
  ProfileClass* ImporterProfile(const std::string& aTypeName, int64_t aSection);
  IZqModelResource* ProfileModel(const std::string& aTypeName, const std::string& aModelName);
};
