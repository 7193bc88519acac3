/*
 * Finds recordings in a folder and groups them by date, time, project or scenario so that a list
 * of them can be filtered and sorted. Execute fills the list with one proxy per file, and a proxy
 * reads its file when first asked for a value. A column then builds one key per distinct caption
 * and links each file to its key; isSelectable judges a file by the check states of those keys.
 * The columns own the keys and the files only point at them, so once keys are cleared the files
 * must be linked again.
 */
#include "DRReplaySearch.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "DRAutoSave.h"
#include "DRStreamManager.h"
#include "DriveRecorderSettings.h"
#include "RewindorResIDs.h"
#include "ZqCore/ZqStrings.h"

std::string DRReplaySearchOptionClass::SearchFolder() const {
  switch (p_TypeOfFolder) {
    case FolderType::_soAutoSaveFolder:
      // Without settings the folder is empty, and Execute then leaves the list empty.
      return p_Settings ? p_Settings->UnsureAutoSaveFolder() : std::string();
    case FolderType::_soOtherFolder:
      return p_OtherFolder;
  }
  // Reached only when the property holds a value outside the two cases.
  throw EZqError("Invalid TypeOfFolder property.");
}

// ---------------------------------------------------------------- files

void DRRecDataProxyClass::PreRead() {
  if (p_PreRead) return;
  // Set before the read, so a file that fails is not read again by the next getter.
  p_PreRead = true;
  DRStreamFileRecord record;
  record.FileName = p_Filename;
  try {
    p_Valid = DRStreamManagerClass::PreLoad(record, false);
  } catch (const EZqError&) {
    // The file stays in the list, marked invalid, so one unreadable recording does not end the
    // work on the others. Exceptions of other types pass on to the getter's caller.
    p_Valid = false;
  }
  p_Appendix = record.Appendix;
  // The name is consulted only when the appendix gave no field at all, so values from the two
  // sources never mix.
  if (p_Appendix.Fields().Empty()) PopulateBy(std::filesystem::path(p_Filename).filename().string());
}

bool DRRecDataProxyClass::GetValid() {
  PreRead();
  return p_Valid;
}
double DRRecDataProxyClass::GetDateTime() {
  PreRead();
  return p_Appendix.DateTime();
}
double DRRecDataProxyClass::GetRecTime() {
  PreRead();
  return p_Appendix.RecTime();
}
const std::string& DRRecDataProxyClass::GetProjectName() {
  PreRead();
  return p_Appendix.ProjectName();
}
const std::string& DRRecDataProxyClass::GetScenarioName() {
  PreRead();
  return p_Appendix.ScenarioName();
}
DRAppendixFieldSet DRRecDataProxyClass::GetFields() {
  PreRead();
  return p_Appendix.Fields();
}

// Gives nullptr both for a column that never linked this file and for one that found no matching
// key.
DRUniqueKeyClass* DRRecDataProxyClass::GetKey(int aColumn) const {
  auto it = p_Keys.find(aColumn);
  return it == p_Keys.end() ? nullptr : it->second;
}

bool DRRecDataProxyClass::PopulateBy(const std::string& aName) {
  DRAutomaticNameType name;
  if (!DRReadAutomaticName(aName, name)) return false;
  if (name.HasDateTime) {
    p_Appendix.SetDateTime(name.DateTime);
    // The name supplies no recording time; -1 keeps this apart from a time of 0.
    p_Appendix.SetRecTime(-1);
  }
  if (name.HasProject) p_Appendix.SetProjectName(name.Project);
  if (name.HasScenario) p_Appendix.SetScenarioName(name.Scenario);
  return true;
}

// With aAnd one unchecked key rules the file out; without it one key that is not unchecked lets it
// in. A file whose date is checked and whose project is unchecked is thus selectable only without
// aAnd. Null keys are skipped in both modes.
bool DRRecDataProxyClass::isSelectable(bool aAnd) const {
  using State = DRUniqueKeyClass::CheckStateType;
  if (aAnd) {
    for (const auto& [column, key] : p_Keys)
      if (key && key->CheckState == State::_Unchecked) return false;
    return true;
  }
  // No column has linked a key, so there is nothing to filter by; the loop below would end in
  // false and drop the file.
  if (p_Keys.empty()) return true;
  for (const auto& [column, key] : p_Keys)
    if (key && key->CheckState != State::_Unchecked) return true;
  return false;
}

void DRReplaySearchClass::Execute(const DRReplaySearchOptionClass& aOption, DRRecDataProxyListClass& aList) {
  namespace fs = std::filesystem;
  // Cleared before the folder is tested, so a missing folder gives an empty list and not the
  // previous result.
  aList.clear();
  const std::string folder = aOption.SearchFolder();
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return;
  // Depth first: a sub-folder is searched where it stands in its folder.
  auto search = [&](auto& self, const fs::path& aFolder) -> void {
    // Entries are gathered first and the iterator is gone before any sub-folder is entered, so
    // only one folder is open at a time, however deep the tree.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error))
      entries.push_back(*it);
    // A folder that fails to open or breaks off ends just its own loop; the entries gathered so
    // far are still used.
    error.clear();
    for (const fs::directory_entry& entry : entries) {
      std::error_code kind;
      // Asked first because the other tests follow links: a link to a parent folder would pass as
      // a folder and send the search round in circles.
      if (entry.is_symlink(kind)) {
        if (entry.is_regular_file(kind) && LowerExtension(entry.path().filename().string()) == ".rr")
          aList.push_back(std::make_unique<DRRecDataProxyClass>(entry.path().string()));
        continue;  // a link to a folder is not entered
      }
      if (entry.is_directory(kind)) {
        // A folder whose name ends in .rr also lands here, so it is not listed as a recording.
        if (aOption.ConsiderSubfolders()) self(self, entry.path());
      } else if (LowerExtension(entry.path().filename().string()) == ".rr") {
        aList.push_back(std::make_unique<DRRecDataProxyClass>(entry.path().string()));
      }
    }
  };
  // A lambda cannot name itself, so it receives itself as its first argument.
  search(search, fs::path(folder));
}

// ---------------------------------------------------------------- keys

namespace {

const std::string& NoneCaption() {
  // Made on the first call and kept, so a text that changes later does not show up here.
  static const std::string none = [] {
    std::string text = RewindorText(136);
    return text.empty() ? std::string("[None]") : text;
  }();
  return none;
}

}  // namespace

std::string DRUniqueDateKeyClass::GetCaption() const { return hasKey ? DRFormatFileDate(Value) : NoneCaption(); }

// The caption is also what keys are matched by: files whose times format alike share one key,
// whatever their dates.
std::string DRUniqueTimeKeyClass::GetCaption() const { return hasKey ? DRFormatTimeOfDay(Value) : NoneCaption(); }

std::string DRUniqueStringKeyClass::GetCaption() const { return hasKey ? Value : NoneCaption(); }

// ---------------------------------------------------------------- columns

void DRRecDataColumnOptionClass::Assign(const DRRecDataColumnOptionClass& aOther) {
  p_SortDirection = aOther.p_SortDirection;
  p_SubString = aOther.p_SubString;
  ClearKeys();
  // Copies, because each column owns its keys. The column index is not taken over, and files
  // linked to the former keys need UpdateLink before their keys are used.
  for (const auto& key : aOther.p_Keys) AddKey(key->Duplicate());
}

void DRRecDataColumnOptionClass::ClearKeys() {
  // The dictionary points into p_Keys, so it is emptied first.
  p_KeyDic.clear();
  p_Keys.clear();
}

DRUniqueKeyClass& DRRecDataColumnOptionClass::AddKey(std::unique_ptr<DRUniqueKeyClass> aKey) {
  // Taken before aKey is moved from; the move hands over ownership and leaves the key at its
  // address, so the pointer in the dictionary holds.
  DRUniqueKeyClass& key = *aKey;
  p_KeyDic.emplace(key.GetCaption(), &key);
  p_Keys.push_back(std::move(aKey));
  return key;
}

// Builds a throwaway key for the file and looks up its caption, so the match and the grouping
// follow the displayed text, not the exact value.
bool DRRecDataColumnOptionClass::FindKey(DRRecDataProxyClass& aFile, DRUniqueKeyClass*& aKey) {
  std::unique_ptr<DRUniqueKeyClass> probe = GetUniqueKeyClass();
  SetKeyProperty(*probe, aFile);
  auto it = p_KeyDic.find(probe->GetCaption());
  aKey = it == p_KeyDic.end() ? nullptr : it->second;
  return aKey != nullptr;
}

// Files with the projects A, B, A yield two keys, in the order first met, and the first and third
// file share one.
void DRRecDataColumnOptionClass::BuildKeys(DRRecDataProxyListClass& aList) {
  ClearKeys();
  for (auto& file : aList) {
    DRUniqueKeyClass* key = nullptr;
    if (!FindKey(*file, key)) {
      std::unique_ptr<DRUniqueKeyClass> made = GetUniqueKeyClass();
      SetKeyProperty(*made, *file);
      key = &AddKey(std::move(made));
    }
    file->SetKey(p_ColumnIdx, key);
  }
}

// Keeps the keys and their check states and renews only the links. A file without a match gets
// nullptr, which isSelectable passes over.
void DRRecDataColumnOptionClass::UpdateLink(DRRecDataProxyListClass& aList) {
  for (auto& file : aList) {
    DRUniqueKeyClass* key = nullptr;
    FindKey(*file, key);
    file->SetKey(p_ColumnIdx, key);
  }
}

void DRRecDataColumnOptionClass::UpdateKeysBySubStr() {
  for (auto& key : p_Keys) {
    key->Visible = p_SubString.empty() || key->GetCaption().find(p_SubString) != std::string::npos;
    // Check states set before are overwritten, so a key hidden by the text also stops selecting
    // its files.
    key->CheckState = key->Visible ? DRUniqueKeyClass::CheckStateType::_Checked
                                   : DRUniqueKeyClass::CheckStateType::_Unchecked;
  }
}

// Check states stay as they are, so a key can be visible again and still unchecked.
void DRRecDataColumnOptionClass::ShowAllKeys() {
  for (auto& key : p_Keys) key->Visible = true;
}

// True for a column without keys.
bool DRRecDataColumnOptionClass::isAllChecked() const {
  for (const auto& key : p_Keys)
    if (key->CheckState != DRUniqueKeyClass::CheckStateType::_Checked) return false;
  return true;
}

int DRRecDataColumnOptionClass::Compare(DRRecDataProxyClass& aFile1, DRRecDataProxyClass& aFile2) {
  const bool known1 = Known(aFile1), known2 = Known(aFile2);
  // Files lacking the value go after those that have it, and two such files count as equal, which
  // keeps the order consistent for a sort. The sort direction plays no part here.
  if (known1 != known2) return known1 ? -1 : 1;
  if (!known1) return 0;
  return DoCompare(aFile1, aFile2);
}

namespace {

// Needed because a cast to int would turn a difference of 0.5, half a day, into 0 and make the
// files equal.
int Sign(double aValue) { return aValue < 0 ? -1 : (aValue > 0 ? 1 : 0); }

class DRDateTimeColumnOption : public DRRecDataColumnOptionClass {
 public:
  using DRRecDataColumnOptionClass::DRRecDataColumnOptionClass;

 protected:
  void SetKeyProperty(DRUniqueKeyClass& aKey, DRRecDataProxyClass& aFile) const override {
    // Valid as long as GetUniqueKeyClass of the derived column makes a date-time key.
    auto& key = static_cast<DRUniqueDateTimeKeyClass&>(aKey);
    key.hasKey = Known(aFile);
    key.Value = aFile.GetDateTime();
  }
  bool Known(DRRecDataProxyClass& aFile) const override {
    return aFile.GetFields().Contains(DRAppendixFieldType::_drafDATETIME);
  }
};

class DRDateColumnOptionClass : public DRDateTimeColumnOption {
 public:
  using DRDateTimeColumnOption::DRDateTimeColumnOption;

 protected:
  std::unique_ptr<DRUniqueKeyClass> GetUniqueKeyClass() const override {
    return std::make_unique<DRUniqueDateKeyClass>();
  }
  int DoCompare(DRRecDataProxyClass& a, DRRecDataProxyClass& b) const override {
    // Compares the whole value, so files of the same day still come in order of their time.
    return Sign(a.GetDateTime() - b.GetDateTime());
  }
};

class DRTimeColumnOptionClass : public DRDateTimeColumnOption {
 public:
  using DRDateTimeColumnOption::DRDateTimeColumnOption;

 protected:
  std::unique_ptr<DRUniqueKeyClass> GetUniqueKeyClass() const override {
    return std::make_unique<DRUniqueTimeKeyClass>();
  }
  int DoCompare(DRRecDataProxyClass& a, DRRecDataProxyClass& b) const override {
    // Drops the day: 45000.75 gives 0.75 and 45001.25 gives 0.25, so the later date sorts first.
    const double ta = a.GetDateTime() - std::floor(a.GetDateTime());
    const double tb = b.GetDateTime() - std::floor(b.GetDateTime());
    return Sign(ta - tb);
  }
};

class DRNameColumnOption : public DRRecDataColumnOptionClass {
 public:
  // The getter comes in as a member pointer, so one class serves both project and scenario;
  // calling it also triggers the read of the file.
  DRNameColumnOption(int aColumn, DRAppendixFieldType aField, const std::string& (DRRecDataProxyClass::*aValue)())
      : DRRecDataColumnOptionClass(aColumn), p_Field(aField), p_Value(aValue) {}

 protected:
  std::unique_ptr<DRUniqueKeyClass> GetUniqueKeyClass() const override {
    return std::make_unique<DRUniqueStringKeyClass>();
  }
  void SetKeyProperty(DRUniqueKeyClass& aKey, DRRecDataProxyClass& aFile) const override {
    auto& key = static_cast<DRUniqueStringKeyClass&>(aKey);
    key.hasKey = Known(aFile);
    key.Value = (aFile.*p_Value)();
  }
  bool Known(DRRecDataProxyClass& aFile) const override { return aFile.GetFields().Contains(p_Field); }
  int DoCompare(DRRecDataProxyClass& a, DRRecDataProxyClass& b) const override {
    return CompareText((a.*p_Value)(), (b.*p_Value)());
  }

 private:
  DRAppendixFieldType p_Field;
  const std::string& (DRRecDataProxyClass::*p_Value)();
};

}  // namespace

// The column classes are local to this unit, so other code obtains them here. The numbers must
// match the indexes under which files store their keys.
std::unique_ptr<DRRecDataColumnOptionClass> DRMakeColumnOption(int aColumn) {
  switch (aColumn) {
    case 2:
      return std::make_unique<DRDateColumnOptionClass>(aColumn);
    case 3:
      return std::make_unique<DRTimeColumnOptionClass>(aColumn);
    case 4:
      return std::make_unique<DRNameColumnOption>(aColumn, DRAppendixFieldType::_drafPROJECTNAME,
                                                  &DRRecDataProxyClass::GetProjectName);
    case 5:
      return std::make_unique<DRNameColumnOption>(aColumn, DRAppendixFieldType::_drafSCENARIONAME,
                                                  &DRRecDataProxyClass::GetScenarioName);
    default:
      throw EZqError("Not yet support filter for this column.");
  }
}
