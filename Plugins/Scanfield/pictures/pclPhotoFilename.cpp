/*
 * Builds, for each photo stream, a table from photo number to file name by scanning the stream's
 * folders for JPEG files. Add lists each folder, takes the number out of each file name and stores
 * the name under it; GetFilenameTable then gives out the finished table for lookups.
 */
#include "pictures/pclPhotoFilename.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqStrings.h"
#include "core/CPPPluginResIDs.h"
#include "core/pclMessage.h"
#include "pictures/pclConfiguratinFile.h"

namespace fs = std::filesystem;

namespace {

// The "*.jpg" entries of a folder that are not folders, by name.
std::vector<std::string> PhotoFilesIn(const fs::path& aFolder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened yields no names, and an error on the way ends the list early;
  // neither raises.
  for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    if (fs::is_directory(it->symlink_status(statusError)) || fs::is_directory(it->status(statusError))) continue;
    std::string name = it->path().filename().string();
    if (LowerExtension(name) == ".jpg") names.push_back(std::move(name));
  }
  // Directory order is unspecified; sorting makes the order of insertion, and so the file that
  // fails first, repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void pclPhotoFilenameTableClass::AddFilename(int32_t aNumber, const std::string& aFilename) {
  // try_emplace leaves the first entry untouched when the number is taken.
  if (!p_Table.try_emplace(aNumber, aFilename).second) throw EZqError("Already exist PhotoIndex");
}

bool pclPhotoFilenameTableClass::FindFilename(int32_t aNumber, std::string& aFilename) const {
  auto it = p_Table.find(aNumber);
  aFilename = it == p_Table.end() ? std::string() : it->second;
  return it != p_Table.end();
}

// Takes what lies between the first underscore and the first dot: "cam_42.jpg" gives 42, "7.jpg"
// gives 7, while "a_1_2.jpg" raises on "1_2".
int32_t pclPhotoNumberOf(const std::string& aFilename) {
  const size_t underscore = aFilename.find('_');
  const size_t start = underscore == std::string::npos ? 0 : underscore + 1;
  const size_t dot = aFilename.find('.');
  const std::string digits = dot == std::string::npos || dot < start ? std::string()
                                                                     : aFilename.substr(start, dot - start);
  int32_t number = 0;
  if (!TryStrToInt(digits, number))
    throw EZqError("'" + digits + "' of the photo file " + aFilename + " is not a valid integer value");
  return number;
}

void pclReportForeignPath(pclMessageClass* aMessages, const std::string& aPath) {
  if (aMessages) aMessages->Add(pclMsgDlgType::mtError, pclFormatTexts(CPPPluginRes.GetString(2801), {aPath}));
}

void pclPhotoFilenameSetClass::Add(const pclPhotoStreamClass* aStream, const std::string& aBaseFolder,
                                   const std::string& aFolders, pclMessageClass* aMessages) {
  // The old table goes first and the new one is stored last, so an exception on a bad or repeated
  // number leaves the stream without a table. Numbers must be unique across all its folders.
  p_Items.erase(aStream);
  Owned<pclPhotoFilenameTableClass> table = Create<pclPhotoFilenameTableClass>();
  for (const std::string& folder : ZqSplitCommaText(aFolders)) {
    if (pclIsForeignPath(folder)) {
      pclReportForeignPath(aMessages, folder);
      continue;
    }
    for (const std::string& name : PhotoFilesIn(pclResolvePath(aBaseFolder, folder)))
      table->AddFilename(pclPhotoNumberOf(name), folder + "\\" + name);
  }
  p_Items.emplace(aStream, std::move(table));
}

// The set keeps ownership; the pointer dies when Add runs again for the same stream.
pclPhotoFilenameTableClass* pclPhotoFilenameSetClass::GetFilenameTable(const pclPhotoStreamClass* aStream) const {
  auto it = p_Items.find(aStream);
  return it == p_Items.end() ? nullptr : it->second.get();
}
