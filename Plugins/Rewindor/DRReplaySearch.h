// The recording search: the recordings (".rr" in any case) found in a
// folder, what each tells of itself (from its appendix, or else from its
// automatic name), and the sort and filter state of the table's columns:
// each column's distinct values as keys that a filter checks or unchecks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DRRecordedSections.h"

class DriveRecorderSettingsClass;

class DRReplaySearchOptionClass {
 public:
  enum class FolderType : uint8_t { _soAutoSaveFolder, _soOtherFolder };

  FolderType TypeOfFolder() const { return p_TypeOfFolder; }
  void SetTypeOfFolder(FolderType aType) {
    if (aType != p_TypeOfFolder) p_TypeOfFolder = aType;
  }
  bool ConsiderSubfolders() const { return p_ConsiderSubfolders; }
  void SetConsiderSubfolders(bool aValue) {
    if (aValue != p_ConsiderSubfolders) p_ConsiderSubfolders = aValue;
  }
  const std::string& OtherFolder() const { return p_OtherFolder; }
  void SetOtherFolder(const std::string& aFolder) {
    if (aFolder != p_OtherFolder) p_OtherFolder = aFolder;
  }
  DriveRecorderSettingsClass* Settings() const { return p_Settings; }
  void SetSettings(DriveRecorderSettingsClass* aSettings) { p_Settings = aSettings; }
  // The folder to search; raises EZqError "Invalid TypeOfFolder property."
  // for a type that names none.
  std::string SearchFolder() const;

 private:
  FolderType p_TypeOfFolder = FolderType::_soAutoSaveFolder;
  bool p_ConsiderSubfolders = true;
  std::string p_OtherFolder;
  DriveRecorderSettingsClass* p_Settings = nullptr;
};

class DRUniqueKeyClass;

// One found file; its values are read on the first request.
class DRRecDataProxyClass {
 public:
  explicit DRRecDataProxyClass(std::string aFileName) : p_Filename(std::move(aFileName)) {}

  const std::string& FileName() const { return p_Filename; }
  bool GetValid();
  double GetDateTime();
  double GetRecTime();
  const std::string& GetProjectName();
  const std::string& GetScenarioName();
  DRAppendixFieldSet GetFields();

  // The file's key of a column; nullptr before the keys are built.
  DRUniqueKeyClass* GetKey(int aColumn) const;
  void SetKey(int aColumn, DRUniqueKeyClass* aKey) { p_Keys[aColumn] = aKey; }
  // Takes what an automatic file name (without folder) tells.
  bool PopulateBy(const std::string& aName);
  // Shown under the filters: with aAnd every key is not unchecked, without
  // it some key is not (or the file has none).
  bool isSelectable(bool aAnd) const;

 private:
  void PreRead();

  std::string p_Filename;
  DRAppendixClass p_Appendix;
  bool p_Valid = false;
  bool p_PreRead = false;
  std::map<int, DRUniqueKeyClass*> p_Keys;
};

using DRRecDataProxyListClass = std::vector<std::unique_ptr<DRRecDataProxyClass>>;

class DRReplaySearchClass {
 public:
  // Empties the list and fills it with the recordings of the option's
  // folder, depth first, in the order the folders list them. Directory
  // links are not followed, so a loop of them cannot recur. A folder that
  // does not exist gives an empty list.
  static void Execute(const DRReplaySearchOptionClass& aOption, DRRecDataProxyListClass& aList);
};

// ---------------------------------------------------------------- keys

class DRUniqueKeyClass {
 public:
  enum class CheckStateType : uint8_t { _Unchecked, _Checked, _Mixed };
  virtual ~DRUniqueKeyClass() = default;

  // "[None]" for a key without value.
  virtual std::string GetCaption() const = 0;
  virtual std::unique_ptr<DRUniqueKeyClass> Duplicate() const = 0;

  bool Visible = true;
  CheckStateType CheckState = CheckStateType::_Checked;
  bool hasKey = true;
};

class DRUniqueDateTimeKeyClass : public DRUniqueKeyClass {
 public:
  double Value = 0;
};

class DRUniqueDateKeyClass : public DRUniqueDateTimeKeyClass {
 public:
  std::string GetCaption() const override;
  std::unique_ptr<DRUniqueKeyClass> Duplicate() const override { return std::make_unique<DRUniqueDateKeyClass>(*this); }
};

class DRUniqueTimeKeyClass : public DRUniqueDateTimeKeyClass {
 public:
  std::string GetCaption() const override;
  std::unique_ptr<DRUniqueKeyClass> Duplicate() const override { return std::make_unique<DRUniqueTimeKeyClass>(*this); }
};

class DRUniqueStringKeyClass : public DRUniqueKeyClass {
 public:
  std::string GetCaption() const override;
  std::unique_ptr<DRUniqueKeyClass> Duplicate() const override {
    return std::make_unique<DRUniqueStringKeyClass>(*this);
  }
  std::string Value;
};

// ---------------------------------------------------------------- columns

enum class DRSortDirection : uint8_t { _sdAscending, _sdDescending };

// The sort and filter state of one filter column.
class DRRecDataColumnOptionClass {
 public:
  explicit DRRecDataColumnOptionClass(int aColumnIdx) : p_ColumnIdx(aColumnIdx) {}
  virtual ~DRRecDataColumnOptionClass() = default;
  DRRecDataColumnOptionClass(const DRRecDataColumnOptionClass&) = delete;
  DRRecDataColumnOptionClass& operator=(const DRRecDataColumnOptionClass&) = delete;

  // The direction, the filter text and copies of the keys.
  void Assign(const DRRecDataColumnOptionClass& aOther);
  int ColumnIdx() const { return p_ColumnIdx; }
  DRSortDirection SortDirection() const { return p_SortDirection; }
  void SetSortDirection(DRSortDirection aDirection) { p_SortDirection = aDirection; }
  const std::string& SubString() const { return p_SubString; }
  void SetSubString(const std::string& aText) { p_SubString = aText; }

  int GetNumberOfKeys() const { return static_cast<int>(p_Keys.size()); }
  // From 1.
  DRUniqueKeyClass& GetKey(int aIndex) const { return *p_Keys.at(static_cast<size_t>(aIndex - 1)); }
  void ClearKeys();
  DRUniqueKeyClass& AddKey(std::unique_ptr<DRUniqueKeyClass> aKey);
  // The key whose caption is the file's value of this column.
  bool FindKey(DRRecDataProxyClass& aFile, DRUniqueKeyClass*& aKey);
  // One key per distinct caption over the list; each file gets its key.
  void BuildKeys(DRRecDataProxyListClass& aList);
  // Each file gets the key of its caption again (after Assign).
  void UpdateLink(DRRecDataProxyListClass& aList);
  // Keys whose caption holds the filter text (case-sensitive) are shown
  // and checked, the others hidden and unchecked.
  void UpdateKeysBySubStr();
  void ShowAllKeys();
  bool isAllChecked() const;
  // Files with the value first, then the column's order; negative when
  // aFile1 comes first in ascending order.
  int Compare(DRRecDataProxyClass& aFile1, DRRecDataProxyClass& aFile2);

 protected:
  virtual std::unique_ptr<DRUniqueKeyClass> GetUniqueKeyClass() const = 0;
  virtual void SetKeyProperty(DRUniqueKeyClass& aKey, DRRecDataProxyClass& aFile) const = 0;
  virtual int DoCompare(DRRecDataProxyClass& aFile1, DRRecDataProxyClass& aFile2) const = 0;
  virtual bool Known(DRRecDataProxyClass& aFile) const = 0;

 private:
  int p_ColumnIdx;
  DRSortDirection p_SortDirection = DRSortDirection::_sdAscending;
  std::string p_SubString;
  std::vector<std::unique_ptr<DRUniqueKeyClass>> p_Keys;
  std::map<std::string, DRUniqueKeyClass*> p_KeyDic;
};

// The option of a filter column (2 Date, 3 Time, 4 RD File, 5 Scenario);
// raises EZqError "Not yet support filter for this column." for another.
std::unique_ptr<DRRecDataColumnOptionClass> DRMakeColumnOption(int aColumn);

// The table's filter columns.
inline constexpr int DR_FIRST_FILTER_COLUMN = 2;
inline constexpr int DR_LAST_FILTER_COLUMN = 5;
