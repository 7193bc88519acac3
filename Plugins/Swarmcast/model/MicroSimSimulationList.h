// The simulations the plug-in holds, and the loading and saving of files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/MicroSimSimulation.h"

class SimulationListClass : public TXMLObject {
 public:
  SimulationListClass() : TXMLObject("Simulations") {}
  ~SimulationListClass() override;

  std::vector<Owned<SimulationClass>> p_List;
  int p_LoadSimulationIndexInFile = -1;  // -1: every simulation of the file
  int p_CurrentSimulationIndexInFile = 0;
  SimulationFileType p_currentFileFormat = _UnknownFileFormat;
  std::string fileFullPath;
  int p_CountBeforeRead = 0;  // simulations held when the read began
  // Where imported VISSIM and S-PARAMICS types get their profiles: the
  // plug-in's list once it is set, the list's own until then.
  void SetImportProfiles(std::vector<Owned<ProfileClass>>* aProfiles) { p_ImportProfiles = aProfiles; }
  std::vector<Owned<ProfileClass>>& ImportProfiles() { return p_ImportProfiles ? *p_ImportProfiles : p_OwnProfiles; }

  int Count() const { return static_cast<int>(p_List.size()); }
  SimulationClass* GetSimulation(int aIndex) const;
  int IndexOf(const SimulationClass* aSimulation) const;
  void AddSimulation(Owned<SimulationClass> aSimulation);
  SimulationClass* CreateSimulation();
  void DeleteSimulation(int aIndex);
  // Hands the simulation back without freeing it; nullptr when absent.
  Owned<SimulationClass> RemoveSimulation(SimulationClass* aSimulation);
  void ClearAndFree() { p_List.clear(); }
  // aName, or aName followed by " (n)" when the list holds it already.
  std::string UniqueSimulationName(const std::string& aName) const;

  // Reads one file; an unreadable file shows "Invalid file" and keeps what
  // was appended before the error. True when a simulation was appended.
  bool LoadFromFile(const std::string& aFileName, SimulationFileType aType, int aIndexInFile);
  // As LoadFromFile for an XML file whose bytes are already in memory;
  // aFileName names the simulations and locates their pictures.
  bool LoadFromXMLBytes(std::string_view aBytes, const std::string& aFileName, int aIndexInFile);
  // Raises ESAXWriteError when the file cannot be written.
  void SaveToFile(const std::string& aFileName);

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;

 private:
  std::vector<Owned<ProfileClass>>* p_ImportProfiles = nullptr;
  std::vector<Owned<ProfileClass>> p_OwnProfiles;
  // Runs an importer into a new simulation; a failed one is deleted.
  template <class Parse>
  bool Import(SimulationFileType aType, Parse&& aParse);
  // Runs the XML read, then prepares what it appended.
  template <class Read>
  bool ReadXML(const std::string& aFileName, Read&& aRead);
};
