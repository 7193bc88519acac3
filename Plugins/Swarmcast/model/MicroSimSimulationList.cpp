/*
 * Owns the loaded simulations and fills the list from files. LoadFromFile settles the format, then
 * takes one of two ways: Import parses VISSIM or S-PARAMICS input into a detached simulation and
 * appends it on success, while ReadXML lets the XML reader work on this list directly and then
 * finishes whatever lies past the earlier count. Both turn a parse exception into a message and a
 * false result. The load methods store the path and the wanted index in members before reading,
 * and Import depends on that stored path.
 */
#include "model/MicroSimSimulationList.h"

#include <algorithm>
#include <filesystem>

#include "SwarmcastResIDs.h"
#include "formats/SiasParamicsParser.h"
#include "formats/VissimParser.h"
#include "ZqCore/ZqStrings.h"
#include "model/MicroSimWindows.h"

SimulationListClass::~SimulationListClass() = default;

// The index must be in range, which is asserted here, whereas DeleteSimulation ignores a bad one.
// The list keeps ownership of the returned object.
SimulationClass* SimulationListClass::GetSimulation(int aIndex) const {
  ZQ_ASSERT(aIndex >= 0 && aIndex < Count());
  return p_List[static_cast<size_t>(aIndex)].get();
}

int SimulationListClass::IndexOf(const SimulationClass* aSimulation) const {
  if (!aSimulation) return -1;
  for (size_t i = 0; i < p_List.size(); ++i)
    if (p_List[i].get() == aSimulation) return static_cast<int>(i);
  return -1;
}

void SimulationListClass::AddSimulation(Owned<SimulationClass> aSimulation) {
  p_List.push_back(std::move(aSimulation));
}

SimulationClass* SimulationListClass::CreateSimulation() {
  auto simulation = Create<SimulationClass>();
  // Count() is taken before the append, so the first simulation created in an empty list is
  // "Simulation - 0".
  simulation->SetName("Simulation - " + IntToStr(Count()));
  AddSimulation(std::move(simulation));
  return p_List.back().get();
}

void SimulationListClass::DeleteSimulation(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return;
  p_List.erase(p_List.begin() + aIndex);
}

Owned<SimulationClass> SimulationListClass::RemoveSimulation(SimulationClass* aSimulation) {
  int index = IndexOf(aSimulation);
  if (index < 0) return nullptr;
  // Ownership is moved out before the erase; erasing first would destroy the simulation the caller
  // is to receive.
  Owned<SimulationClass> simulation = std::move(p_List[static_cast<size_t>(index)]);
  p_List.erase(p_List.begin() + index);
  return simulation;
}

std::string SimulationListClass::UniqueSimulationName(const std::string& aName) const {
  int n = 0;
  for (const auto& other : p_List) {
    const std::string& name = other->GetName();
    if (name == aName) ++n;
    if (name.starts_with(aName) && name.ends_with(")")) ++n;
  }
  return n > 0 ? aName + " (" + IntToStr(n) + ")" : aName;
}

bool SimulationListClass::LoadFromFile(const std::string& aFileName, SimulationFileType aType,
                                       int aIndexInFile) {
  p_LoadSimulationIndexInFile = aIndexInFile;
  fileFullPath = aFileName;
  // Only .xml and .txt can be resolved from the extension, in any letter case. Legion and
  // S-PARAMICS files need their type passed in by the caller.
  if (aType == _UnknownFileFormat) {
    std::string extension = std::filesystem::path(aFileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".xml")
      aType = _Quorvel;
    else if (extension == ".txt")
      aType = _VISSIM_ANITXT;
    else
      return false;
  }
  if (aType == _VISSIM_ANITXT)
    return Import(aType, [&](SimulationClass& s) { VissimParserClass(aFileName, ImportProfiles()).parse(s); });
  if (aType == _SIAS_PARAMICS_2007 || aType == _SIAS_PARAMICS_2010) {
    // A file that is not there imports nothing, and says nothing.
    std::error_code error;
    // The error_code overload reports a failed lookup without throwing. A directory is turned down
    // here too, before a simulation is created.
    if (!std::filesystem::is_regular_file(aFileName, error)) return false;
    return Import(aType, [&](SimulationClass& s) { SiasParamicsParserClass(aType, ImportProfiles()).parse(aFileName, s); });
  }
  if (aType != _Quorvel && aType != _LEGION_XML) return false;
  p_currentFileFormat = aType;
  return ReadXML(aFileName, [&] { XMLReaderClass::ReadFile(aFileName, this); });
}

bool SimulationListClass::LoadFromXMLBytes(std::string_view aBytes, const std::string& aFileName,
                                           int aIndexInFile) {
  p_LoadSimulationIndexInFile = aIndexInFile;
  fileFullPath = aFileName;
  p_currentFileFormat = _Quorvel;
  return ReadXML(aFileName, [&] { XMLReaderClass::ReadString(aBytes, this); });
}

// fileFullPath must be set before the call, because the name is made from it. The simulation joins
// the list only after aParse returns, so a failed parse leaves the list as it was.
template <class Parse>
bool SimulationListClass::Import(SimulationFileType aType, Parse&& aParse) {
  auto simulation = Create<SimulationClass>();
  simulation->SetName(UniqueSimulationName(std::filesystem::path(fileFullPath).filename().string()));
  try {
    aParse(*simulation);
  } catch (const std::exception& e) {
    MicroSimWindows().ShowMessage(SwarmcastText(TEXT_INVALID_FILE) + "\n" + e.what(), TMicroSimMessage::Error);
    return false;
  }
  simulation->SetFileFormat(aType);
  AddSimulation(std::move(simulation));
  return true;
}

// New simulations are recognised by position: with 2 held before and 3 read, indices 2 to 4 are
// processed. This relies on the read only appending.
template <class Read>
bool SimulationListClass::ReadXML(const std::string& aFileName, Read&& aRead) {
  p_CountBeforeRead = Count();
  try {
    aRead();
  } catch (const std::exception& e) {
    // Simulations appended before the error stay in the list with their path set, but they skip
    // the preparation steps below.
    for (int i = p_CountBeforeRead; i < Count(); ++i) p_List[static_cast<size_t>(i)]->SetFileFullPath(aFileName);
    MicroSimWindows().ShowMessage(SwarmcastText(TEXT_INVALID_FILE) + "\n" + e.what(),
                                  TMicroSimMessage::Error);
    return false;
  }
  for (int i = p_CountBeforeRead; i < Count(); ++i) {
    SimulationClass& simulation = *p_List[static_cast<size_t>(i)];
    simulation.MergeFrames();
    // The format is asked of each simulation. For Legion, TrimTimes comes before UpdateValues and
    // GenerateDirectionVectors after it, so keep this order.
    if (simulation.GetFileFormat() == _LEGION_XML) simulation.TrimTimes();
    simulation.UpdateValues();
    if (simulation.GetFileFormat() == _LEGION_XML) simulation.GenerateDirectionVectors();
    simulation.SetFileFullPath(aFileName);
  }
  // A read that ends without an error but appends nothing also counts as a failure, with no
  // message shown.
  return Count() > p_CountBeforeRead;
}

void SimulationListClass::SaveToFile(const std::string& aFileName) {
  fileFullPath = aFileName;
  // Nothing is caught here, so a write error reaches the caller instead of being shown as a
  // message.
  XMLWriterClass::WriteFile(aFileName, this);
}
