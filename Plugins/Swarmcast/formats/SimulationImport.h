// What the importers of outside simulators' files share: the profile list
// their types go into, the reading error, number fields and the progress
// they report.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "model/MicroSimElements.h"

class TZqProgressDlg;

using ProfileListType = std::vector<Owned<ProfileClass>>;

// The first profile of that exact name; nullptr when there is none.
ProfileClass* FindProfile(const ProfileListType& aProfiles, std::string_view aName);
// That profile, made and appended when missing.
ProfileClass* FindOrAddProfile(ProfileListType& aProfiles, const std::string& aName);

// A file an importer cannot read.
class EImportReadError : public EZqError {
 public:
  EImportReadError() : EZqError("This in an invalid file...") {}
};

// A finite decimal number or integer; anything else raises EImportReadError.
double ImportNumber(std::string_view aText);
int64_t ImportInteger(std::string_view aText);

// The host's progress dialog, told only when the whole percent changes, so
// a file of any size gives at most about a hundred updates.
class ImportProgress {
 public:
  ImportProgress();
  void Report(double aPercent);

 private:
  TZqProgressDlg* p_dialog;
  int p_shown = -1;
};

// The text between the commas, one view per field.
void SplitFields(std::string_view aLine, char aSeparator, std::vector<std::string_view>& aFields);

// The lines of a file or of bytes in memory, one at a time and without their
// line ends ("\n" or "\r\n"); a last line end starts no further line. A file
// is read as it goes, never held whole.
class ImportLines {
 public:
  explicit ImportLines(std::string_view aText) : p_text(aText) {}
  explicit ImportLines(std::istream& aStream) : p_stream(&aStream) {}
  // False after the last line; the view lasts until the next call.
  bool Next(std::string_view& aLine);
  // Bytes read so far, line ends included.
  uint64_t Consumed() const { return p_consumed; }

 private:
  std::string_view p_text;
  std::istream* p_stream = nullptr;
  std::string p_buffer;
  uint64_t p_consumed = 0;
};

// How many lines ImportLines gives; a stream is read through and rewound.
uint64_t CountImportLines(std::string_view aText);
uint64_t CountImportLines(std::istream& aStream);
