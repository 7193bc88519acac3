// Reads VISSIM animation exports (ANI.TXT: comma-separated lines of time
// marks, vehicles, pedestrians and signals) into a simulation.
#pragma once

#include <string>
#include <string_view>

#include "formats/SimulationImport.h"
#include "model/MicroSimSimulation.h"

class VissimParserClass {
 public:
  // Types go into aProfiles, the plug-in's profile list.
  VissimParserClass(std::string aFilePath, ProfileListType& aProfiles)
      : p_filePath(std::move(aFilePath)), p_profiles(aProfiles) {}

  // Reads the file into the simulation; raises EImportReadError ("This in an
  // invalid file...") for an empty or unreadable file or a bad number, and
  // EZqError when the file cannot be opened.
  void parse(SimulationClass& aSimulation);
  Owned<SimulationClass> parse();
  // The same over bytes already in memory.
  void ParseText(std::string_view aText, SimulationClass& aSimulation);

 private:
  std::string p_filePath;
  ProfileListType& p_profiles;

  // aSize: the file's bytes, for the progress.
  void Read(ImportLines& aLines, uint64_t aSize, SimulationClass& aSimulation);
};
