// The digital instrument cluster of the Vessa boxes, on a serial port
// through its vendor library: numbered display values.
#pragma once

#include <cstdint>
#include <string>

// Owns the library handle and frees it on destruction. Copying is therefore deleted: two copies
// would unload the same handle twice.
class DigitalClusterClass {
 public:
  static constexpr const char* DLL_NAME = "Cluster_Serial.dll";
  static constexpr const char* DLL_OPEN = "NEREVO_Cluster_OPEN";
  static constexpr const char* DLL_CLOSE = "NEREVO_Cluster_CLOSE";
  static constexpr const char* DLL_SET_DATA = "NEREVO_SetCluster_Exp";
  // The lamps fill indices 0 to 4 without a gap. ResetValues loops from the panel lamp to the high
  // beam lamp, so a lamp numbered outside that range would stay lit after a reset.
  static constexpr int32_t LAMP_PANEL_INDEX = 0;
  static constexpr int32_t LAMP_SEATBELT_INDEX = 1;
  static constexpr int32_t LAMP_HANDBRAKE_INDEX = 2;
  static constexpr int32_t LAMP_ECO_INDEX = 3;
  static constexpr int32_t LAMP_HIGH_BEAM_INDEX = 4;
  static constexpr int32_t RPM_INDEX = 5;
  static constexpr int32_t SPEED_INDEX = 6;
  static constexpr int32_t GEAR_INDEX = 7;
  static constexpr int32_t INDICATOR_INDEX = 8;
  static constexpr int32_t INDICATOR_BLINK_SPEED_GAIN = 9;
  // SetSpeed and SetRPM clamp to these limits: a speed of 300 is sent as 250, and -5 as 0.
  static constexpr int32_t MIN_SPEED = 0, MAX_SPEED = 250;
  static constexpr int32_t MIN_RPM = 0, MAX_RPM = 7000;
  static constexpr int32_t DEFAULT_INDICATOR_BLINK_SPEED_GAIN = 2;

  DigitalClusterClass() = default;
  ~DigitalClusterClass();  // unloads, without closing the cluster
  DigitalClusterClass(const DigitalClusterClass&) = delete;
  DigitalClusterClass& operator=(const DigitalClusterClass&) = delete;

  void LoadDll();
  void UnloadDLL();
  // Closes first; 1 when the cluster opened (its values then reset).
  int32_t Open(const std::string& port);
  void Close();
  // Passes the value on unclamped.
  int32_t SetData(int32_t index, int32_t value);
  void SetSpeed(int32_t value);
  void SetRPM(int32_t value);
  void ResetValues();

  bool IsOpened() const { return p_opened; }
  bool IsLoaded() const { return libraryHandle != nullptr; }

 private:
  void* libraryHandle = nullptr;
  int32_t (*dllOpen)(const char* port) = nullptr;
  void (*dllClose)() = nullptr;
  int32_t (*dllSetData)(int32_t index, int32_t value) = nullptr;
  // True after an Open that returned 1, until Close; it decides whether Close resets the values
  // first.
  bool p_opened = false;
};
