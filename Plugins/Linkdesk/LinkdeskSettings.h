// Linkdesk's settings in the host's settings store, section "Linkdesk"
// (subsection "Linkdesk", but "DataPath" under an empty one), and the data
// folder named by the registry key "Core".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TLinkdeskSettings {
  std::string Name = "Default";
  std::string IPaddress = "127.0.0.1";
  bool Server = false;
  std::string ChatPort = "47111";
  std::string FilePort = "47112";
  std::string DSPort = "47113";
  int LogOnSound = 3;
  int LogOffSound = 2;
  bool SaveLog = false;
  int ChatSize = 3;
  bool ChatPinned = false;
  int IntervalofLandscape = 100;
  bool RecvOption_EyeLight = false;
  bool RecvOption_SunPosition = false;
  bool RecvOption_All = false;
  bool Interpolate = false;
  std::string DefaultVehicle;
  std::string DefaultScenario;
  std::string DataPath;  // the log base folder; never written

  // Every value from the store (the defaults where one is missing).
  static TLinkdeskSettings Read();
  // What the chat window writes when it closes.
  void WriteWindow() const;
  // What the options dialog writes on OK.
  void WriteOptions() const;
  void WriteInterpolate() const;
  void WriteLandscapeInterval() const;
  // "RecvOption_EyeLight" and "RecvOption_SunPosition", and "RecvOption_All" when all.
  void WriteRecvOptions(bool all) const;
  // The vehicle and scenario network driving starts with.
  void WriteDefaults() const;
};

// A port text as a number from 0 to 65535; none when it is not one.
std::optional<uint16_t> ParsePort(const std::string& text);

// The value "DataPath" of the registry key REGISTRY_ROOT\Core; empty when
// there is none.
std::string GetTerravoxDataDir();
