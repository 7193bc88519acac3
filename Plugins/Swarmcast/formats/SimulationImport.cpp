/*
 * Cuts an importer's input into lines, lines into fields and fields into checked numbers, and
 * finds or makes the profile for a type name. ImportLines yields a view and SplitFields cuts
 * further views out of it without copying, so a line's fields end with the next call to Next. The
 * number functions throw instead of returning a default, so a bad value ends the import unless the
 * caller catches it.
 */
#include "formats/SimulationImport.h"

#include <algorithm>
#include <cmath>

#include "Korvan/ZqProgressDlg.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqServices.h"

ProfileClass* FindProfile(const ProfileListType& aProfiles, std::string_view aName) {
  for (const auto& profile : aProfiles)
    if (profile->name == aName) return profile.get();
  return nullptr;
}

ProfileClass* FindOrAddProfile(ProfileListType& aProfiles, const std::string& aName) {
  if (ProfileClass* profile = FindProfile(aProfiles, aName)) return profile;
  auto profile = Create<ProfileClass>();
  profile->name = aName;
  aProfiles.push_back(std::move(profile));
  return aProfiles.back().get();
}

double ImportNumber(std::string_view aText) {
  double value = 0;
  if (!TryStrToFloat(aText, value) || !std::isfinite(value)) throw EImportReadError();
  return value;
}

int64_t ImportInteger(std::string_view aText) {
  int64_t value = 0;
  if (!TryStrToInt64(aText, value)) throw EImportReadError();
  return value;
}

ImportProgress::ImportProgress()
    : p_dialog(theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr) {}

void ImportProgress::Report(double aPercent) {
  const int whole = static_cast<int>(std::clamp(aPercent, 0.0, 100.0));
  // p_shown starts at -1, so even a first report of 0 gets through; 41.2 followed by 41.9 reaches
  // the dialog once, as 41.
  if (whole == p_shown) return;
  p_shown = whole;
  if (p_dialog) p_dialog->Progress(whole);
}

void SplitFields(std::string_view aLine, char aSeparator, std::vector<std::string_view>& aFields) {
  aFields.clear();
  // An empty line still gives one empty field, so callers can read aFields[0] unchecked.
  for (;;) {
    size_t at = aLine.find(aSeparator);
    aFields.push_back(aLine.substr(0, at));
    if (at == std::string_view::npos) return;
    aLine.remove_prefix(at + 1);
  }
}

bool ImportLines::Next(std::string_view& aLine) {
  if (p_stream) {
    if (!std::getline(*p_stream, p_buffer)) return false;
    // getline drops the '\n', so it is counted back in, except for a last line that ran into the
    // end of the file without one.
    p_consumed += p_buffer.size() + (p_stream->eof() ? 0 : 1);
    aLine = p_buffer;
  } else {
    if (p_consumed >= p_text.size()) return false;
    const size_t start = p_consumed;
    size_t end = p_text.find('\n', start);
    if (end == std::string_view::npos) end = p_text.size();
    aLine = p_text.substr(start, end - start);
    p_consumed = std::min<uint64_t>(end + 1, p_text.size());
  }
  if (!aLine.empty() && aLine.back() == '\r') aLine.remove_suffix(1);
  return true;
}

uint64_t CountImportLines(std::string_view aText) {
  if (aText.empty()) return 0;
  return static_cast<uint64_t>(std::count(aText.begin(), aText.end(), '\n')) + (aText.back() == '\n' ? 0 : 1);
}

uint64_t CountImportLines(std::istream& aStream) {
  uint64_t lines = 0;
  char last = '\n';
  std::string chunk(1 << 16, '\0');
  // The last, short block fails the read yet still delivers bytes, hence the gcount test.
  while (aStream.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || aStream.gcount() > 0) {
    const auto got = static_cast<size_t>(aStream.gcount());
    lines += static_cast<uint64_t>(std::count(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got), '\n'));
    last = chunk[got - 1];
  }
  if (last != '\n') ++lines;
  // Reading to the end leaves the fail bit set, and seekg does nothing until it is cleared.
  aStream.clear();
  aStream.seekg(0);
  return lines;
}
