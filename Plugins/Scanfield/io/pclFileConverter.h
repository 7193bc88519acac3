// Batch conversion of point files of any readable kind to PCB files: each
// source is read into a temporary cloud of the model, written out beside
// it or into one chosen folder, and removed from the model again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "io/pclCloudFile.h"

// Where the converter makes its temporary clouds: the point-cloud model.
class pclCloudMakerClass {
 public:
  // A new cloud with the settings' import format.
  virtual pclCloudFileClass* AppendCloudFile() = 0;
  // Removes and frees a cloud made by AppendCloudFile.
  virtual void DeleteCloudFile(pclCloudFileClass* aCloud) = 0;

 protected:
  ~pclCloudMakerClass() = default;
};

enum class pclConvOutputFolderMethodType : uint8_t { _pclOM_SameAsInputFileFolder, _pclOM_SpecifyOutputFolder };

class pclFileConverterClass : public TObject {
 public:
  // The model is not owned and must be given.
  explicit pclFileConverterClass(pclCloudMakerClass* aModel);

  void AddSrcFilename(const std::string& aFilename) { p_SrcFilenames.push_back(aFilename); }
  void Clear() { p_SrcFilenames.clear(); }
  int GetNumberOfNodes() const { return static_cast<int>(p_SrcFilenames.size()); }
  // i from 1; pclListIndexError outside.
  const std::string& GetSrcFilename(int i) const;

  pclConvOutputFolderMethodType GetFolderMethod() const { return p_FolderMethod; }
  void SetFolderMethod(pclConvOutputFolderMethodType aValue) {
    if (p_FolderMethod != aValue) p_FolderMethod = aValue;
  }
  const std::string& GetOutputDirectry() const { return p_OutputDirectry; }
  void SetOutputDirectry(const std::string& aValue) {
    if (p_OutputDirectry != aValue) p_OutputDirectry = aValue;
  }

  // The PCB file a source is written to.
  std::string OutputFilename(const std::string& aSource) const;

  // Converts every source in turn under the host's progress dialog
  // ("Convert", two sections a file). A source that cannot be read is
  // said among the messages and skipped. A file that cannot be written
  // ends the run with EZqError; its temporary cloud is removed and the
  // dialog finished all the same. True when every source was converted.
  bool Execute();
  // Why the sources that did not convert did not, for the window to show:
  // the file's name after the reason. Cleared by each Execute.
  const std::vector<std::string>& Messages() const { return p_Messages; }

 private:
  pclCloudMakerClass* p_Model;
  std::vector<std::string> p_SrcFilenames;
  std::vector<std::string> p_Messages;
  pclConvOutputFolderMethodType p_FolderMethod = pclConvOutputFolderMethodType::_pclOM_SameAsInputFileFolder;
  std::string p_OutputDirectry;
};
