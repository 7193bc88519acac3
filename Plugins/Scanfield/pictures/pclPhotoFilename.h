// The photo files of a camera rig's streams, found by scanning the folders
// its configuration file names: per stream, photo number -> file name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ZqPluginCore/ZqBase.h"

class pclPhotoStreamClass;
class pclMessageClass;

class pclPhotoFilenameTableClass : public TObject {
 public:
  // EZqError "Already exist PhotoIndex" when the number is in the table.
  void AddFilename(int32_t aNumber, const std::string& aFilename);
  // False, with an empty name, when the number is not in the table.
  bool FindFilename(int32_t aNumber, std::string& aFilename) const;
  int Count() const { return static_cast<int>(p_Table.size()); }

 private:
  std::map<int32_t, std::string> p_Table;
};

class pclPhotoFilenameSetClass : public TObject {
 public:
  // Scans the comma text of folders for "*.jpg" files (letter case
  // ignored) and keeps the table under the stream, replacing one it had.
  // A relative folder lies below aBaseFolder, the configuration file's
  // folder; a drive or network-share folder is not searched and goes to
  // aMessages (when given) instead. A file's number is the integer between
  // the first '_' and the first '.' of its name (from the start without a
  // '_'); its file name is the folder as written, a backslash and the name.
  // Folders and links to folders are never entered. EZqError when a number
  // is not an integer or is there twice; the set then keeps no table for
  // the stream.
  void Add(const pclPhotoStreamClass* aStream, const std::string& aBaseFolder, const std::string& aFolders,
           pclMessageClass* aMessages = nullptr);
  // nullptr when the stream has none.
  pclPhotoFilenameTableClass* GetFilenameTable(const pclPhotoStreamClass* aStream) const;

 private:
  std::map<const pclPhotoStreamClass*, Owned<pclPhotoFilenameTableClass>> p_Items;
};

// The photo number a file name carries; EZqError when it carries none.
int32_t pclPhotoNumberOf(const std::string& aFilename);

// Text 2801 for a path the files name on a drive or network share.
void pclReportForeignPath(pclMessageClass* aMessages, const std::string& aPath);
