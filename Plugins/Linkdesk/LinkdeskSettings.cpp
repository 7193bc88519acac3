/*
 * Moves the settings between a plain struct and the host's store. Read fills a whole struct at
 * once, while each Write method stores just its own group of keys, so one dialog does not
 * overwrite what another has saved. The store is looked up anew on each call and must exist by
 * then, or Store throws. The two functions at the end stand apart from it: one checks a port text,
 * the other reads the registry.
 */
#include "LinkdeskSettings.h"

#include <charconv>

#include "ZqPluginControls/Environment.h"

namespace {

constexpr const char* SECTION = "Linkdesk";
constexpr const char* SUB = "Linkdesk";

GlobalEnvironmentClass& Store() {
  if (!globalEnvironment) throw EZqError("The host has no settings store");
  return *globalEnvironment;
}

}  // namespace

TLinkdeskSettings TLinkdeskSettings::Read() {
  GlobalEnvironmentClass& e = Store();
  TLinkdeskSettings s;
  // The three helpers pass the member's present value as the default, so the initialisers in the
  // struct are the only place where these defaults are set.
  auto text = [&](const char* key, std::string& value) { value = e.ReadStringFrom(SECTION, SUB, key, value); };
  auto number = [&](const char* key, int& value) { value = e.ReadIntegerFrom(SECTION, SUB, key, value); };
  auto flag = [&](const char* key, bool& value) { value = e.ReadBoolFrom(SECTION, SUB, key, value); };
  text("Name", s.Name);
  text("IPaddress", s.IPaddress);
  flag("Server", s.Server);
  text("ChatPort", s.ChatPort);
  text("FilePort", s.FilePort);
  text("DSPort", s.DSPort);
  number("LogOnSound", s.LogOnSound);
  number("LogOffSound", s.LogOffSound);
  flag("SaveLog", s.SaveLog);
  number("ChatSize", s.ChatSize);
  flag("ChatPinned", s.ChatPinned);
  number("IntervalofLandscape", s.IntervalofLandscape);
  flag("RecvOption_EyeLight", s.RecvOption_EyeLight);
  flag("RecvOption_SunPosition", s.RecvOption_SunPosition);
  flag("RecvOption_All", s.RecvOption_All);
  flag("Interpolate", s.Interpolate);
  text("DefaultVehicle", s.DefaultVehicle);
  text("DefaultScenario", s.DefaultScenario);
  // The one value read outside the subsection, and with its own default.
  s.DataPath = e.ReadStringFrom(SECTION, "", "DataPath", "");
  return s;
}

void TLinkdeskSettings::WriteWindow() const {
  GlobalEnvironmentClass& e = Store();
  e.WriteStringTo(SECTION, SUB, "Name", Name);
  e.WriteStringTo(SECTION, SUB, "IPaddress", IPaddress);
  e.WriteBoolTo(SECTION, SUB, "Server", Server);
  e.WriteIntegerTo(SECTION, SUB, "ChatSize", ChatSize);
  e.WriteBoolTo(SECTION, SUB, "ChatPinned", ChatPinned);
}

void TLinkdeskSettings::WriteOptions() const {
  GlobalEnvironmentClass& e = Store();
  // The ports are stored as typed, without a check; ParsePort is what turns such a text into a
  // number.
  e.WriteStringTo(SECTION, SUB, "ChatPort", ChatPort);
  e.WriteStringTo(SECTION, SUB, "FilePort", FilePort);
  e.WriteStringTo(SECTION, SUB, "DSPort", DSPort);
  e.WriteIntegerTo(SECTION, SUB, "LogOnSound", LogOnSound);
  e.WriteIntegerTo(SECTION, SUB, "LogOffSound", LogOffSound);
  e.WriteBoolTo(SECTION, SUB, "SaveLog", SaveLog);
}

void TLinkdeskSettings::WriteInterpolate() const { Store().WriteBoolTo(SECTION, SUB, "Interpolate", Interpolate); }

void TLinkdeskSettings::WriteLandscapeInterval() const {
  Store().WriteIntegerTo(SECTION, SUB, "IntervalofLandscape", IntervalofLandscape);
}

void TLinkdeskSettings::WriteRecvOptions(bool all) const {
  GlobalEnvironmentClass& e = Store();
  e.WriteBoolTo(SECTION, SUB, "RecvOption_EyeLight", RecvOption_EyeLight);
  e.WriteBoolTo(SECTION, SUB, "RecvOption_SunPosition", RecvOption_SunPosition);
  // Without all, the stored value stays as it was, even if the member differs from it.
  if (all) e.WriteBoolTo(SECTION, SUB, "RecvOption_All", RecvOption_All);
}

void TLinkdeskSettings::WriteDefaults() const {
  GlobalEnvironmentClass& e = Store();
  e.WriteStringTo(SECTION, SUB, "DefaultVehicle", DefaultVehicle);
  e.WriteStringTo(SECTION, SUB, "DefaultScenario", DefaultScenario);
}

std::optional<uint16_t> ParsePort(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [p, error] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: "47111" gives 47111, while "80a" stops before the end, "-1" and
  // " 80" do not start with a digit, and "70000" is above the range. A number too large for
  // unsigned comes back as an error.
  if (text.empty() || error != std::errc() || p != end || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::string GetTerravoxDataDir() {
  return TZqRegistryKey(REGISTRY_ROOT + "\\Core").ReadString("DataPath", "");
}
