#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formats/LegionFileRepair.h"

// The repair only adds lines: taking every inserted end tag out again must
// give back the input, and a repaired text with an activity holds the tag.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  std::istringstream check(text);
  const bool hasEnd = LegionHasEntityEndTag(check);
  std::istringstream in(text);
  std::ostringstream out;
  RepairLegionLines(in, out);
  const std::string repaired = out.str();
  std::string restored;
  size_t at = 0;
  for (;;) {
    const size_t activity = repaired.find("</ACTIVITY>", at);
    if (activity == std::string::npos) break;
    const size_t lineEnd = repaired.find('\n', activity);
    if (lineEnd == std::string::npos) std::abort();
    const size_t tagEnd = lineEnd + 1 + std::string("\t\t</ENTITY>").size();
    if (repaired.compare(lineEnd + 1, tagEnd - lineEnd - 1, "\t\t</ENTITY>") != 0) std::abort();
    // The activity line as it was; the inserted line (and its '\r') goes.
    size_t skipTo = tagEnd;
    if (skipTo < repaired.size() && repaired[skipTo] == '\r') ++skipTo;
    const bool lastLine = skipTo == repaired.size();
    restored += repaired.substr(at, lastLine ? lineEnd - at : lineEnd + 1 - at);
    at = lastLine ? skipTo : skipTo + 1;
  }
  restored += repaired.substr(std::min(at, repaired.size()));
  if (restored != text) std::abort();
  if (repaired.find("</ACTIVITY>") != std::string::npos && repaired.find("</ENTITY>") == std::string::npos) std::abort();
  if (hasEnd != (text.find("</ENTITY>") != std::string::npos)) std::abort();
  return 0;
}
