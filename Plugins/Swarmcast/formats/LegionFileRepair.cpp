/*
 * Looks for an entity end tag in Legion files and rewrites them line by line with one added after
 * each line that ends an activity. The repair does not look for tags already there, so run the
 * check first and repair only when it finds none. The file functions wrap the stream ones and
 * replace their error by one that names the path.
 */
#include "formats/LegionFileRepair.h"

#include <fstream>

#include "ZqCore/ZqFiles.h"
#include "ZqPluginCore/ZqBase.h"

namespace {

constexpr const char* kEntityEnd = "</ENTITY>";
constexpr const char* kActivityEnd = "</ACTIVITY>";

void CheckRead(const std::istream& aIn, const std::string& aWhat) {
  // Running out of lines sets the end and fail bits but not the bad bit, so this tells a read
  // failure from the normal end of a getline loop.
  if (aIn.bad()) throw EZqError("Cannot read " + aWhat);
}

std::ifstream OpenForReading(const std::string& aPath) {
  // Binary mode keeps each "\r" in the line, which RepairLegionLines needs to repeat the file's
  // own line ends.
  std::ifstream in(aPath, std::ios::binary);
  if (!in) throw EZqError("Cannot open \"" + aPath + "\"");
  return in;
}

}  // namespace

bool LegionHasEntityEndTag(std::istream& aIn) {
  for (std::string line; std::getline(aIn, line);)
    if (line.find(kEntityEnd) != std::string::npos) return true;
  CheckRead(aIn, "the Legion file");
  return false;
}

void RepairLegionLines(std::istream& aIn, std::ostream& aOut) {
  for (std::string line; std::getline(aIn, line);) {
    // getline stops at a line end unless the text ended first.
    const bool lineEnd = !aIn.eof();
    aOut << line;
    if (line.find(kActivityEnd) != std::string::npos) {
      // The new line ends as the activity's did (a "\r\n" file stays one).
      const bool carriageReturn = !line.empty() && line.back() == '\r';
      aOut << '\n' << "\t\t" << kEntityEnd << (carriageReturn ? "\r" : "");
    }
    // If the last line has no line end, none is added, even when an end tag was just written after
    // it.
    if (lineEnd) aOut << '\n';
  }
  CheckRead(aIn, "the Legion file");
}

bool LegionFileHasEntityEndTag(const std::string& aPath) {
  std::ifstream in = OpenForReading(aPath);
  try {
    return LegionHasEntityEndTag(in);
  } catch (const EZqError&) {
    throw EZqError("Cannot read \"" + aPath + "\"");
  }
}

void RepairLegionFile(const std::string& aPath) {
  std::ifstream in = OpenForReading(aPath);
  ZqWriteFileAtomically(aPath, [&](TZqFileWriter& aWriter) {
    std::ostream& out = aWriter.Stream();
    try {
      RepairLegionLines(in, out);
    } catch (const EZqError&) {
      throw EZqError("Cannot read \"" + aPath + "\"");
    }
    out.flush();
  });
}
