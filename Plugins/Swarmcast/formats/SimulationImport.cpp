#include "formats/SimulationImport.h"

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
  if (whole == p_shown) return;
  p_shown = whole;
  if (p_dialog) p_dialog->Progress(whole);
}

void SplitFields(std::string_view aLine, char aSeparator, std::vector<std::string_view>& aFields) {
  aFields.clear();
  for (;;) {
    size_t at = aLine.find(aSeparator);
    aFields.push_back(aLine.substr(0, at));
    if (at == std::string_view::npos) return;
    aLine.remove_prefix(at + 1);
  }
}
