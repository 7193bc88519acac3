// Writes a collected log as one CSV file: UTF-8 with a byte-order mark,
// the header first, every line ending in CR LF.
#pragma once

#include <string>

#include "Vcl/Strings.h"

class keltdsLogProcessClass : public TObject {
 public:
  // Appends the text as the last line (the header is added when written).
  void PushLog(const std::string& aText, TStrings& aLog, const std::string& aHeader);
  // ExportCurrentLog.
  std::string StopLog(const std::string& aFileName, const std::string& aHeader, TStrings& aLog);
  // Nothing when the log holds no line. Else makes the file's folder, then
  // writes the header (unless empty) and the lines and empties the log.
  // An existing file is never replaced: the name gets "_2", "_3", ...
  // before its extension. Answers the file written ("" for none). Raises
  // EFCreateError naming the file when it cannot be written; the log then
  // stays as it was.
  std::string ExportCurrentLog(const std::string& aFileName, const std::string& aHeader, TStrings& aLog);
};
