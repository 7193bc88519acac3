// Records the host's own traffic into a simulation of the native format:
// every logged vehicle and character becomes a moving element whose states
// are thinned where it drives straight at an even speed, every signal of the
// project a fixed element with a state at each change of its lamps.
// Stopping writes the simulation in frames of 10 seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZqPluginCore/ZqLogServer.h"
#include "model/MicroSimSimulationList.h"

// One logged object: its element and what thinning needs of its last states.
class ElementRecordClass : public TObject {
 public:
  MovingElementClass* p_element = nullptr;
  double p_accumulatedDeflection = 0, p_accumulatedAngleDiff = 0, p_accumulatedSpeedDiff = 0,
         p_accumulatedDistance = 0;
  double p_speed1 = 0, p_speed2 = 0, p_speed3 = 0;  // oldest first
  int p_anim = 0;                                   // the last animation number written
  GLPointType p_position1, p_position2, p_position3;
  double p_yaw1 = 0, p_yaw2 = 0, p_yaw3 = 0;

  MovingElementClass* element() const { return p_element; }
};

// One signal of the project and the light set it last recorded.
class ElementTrafficRecordClass : public TObject {
 public:
  FixedElementClass* p_element = nullptr;
  uint32_t p_state = 0;  // ZqLight bits
  // The host instance, found once when the recording starts.
  IZqModelInstance* p_instance = nullptr;

  FixedElementClass* element() const { return p_element; }
  uint32_t state() const { return p_state; }
};

struct TRecordingStats {
  int64_t VehicleCount = 0;
  int64_t VehicleStateCount = 0;
  int64_t CharacterCount = 0;
  int64_t CharacterStateCount = 0;
  int64_t TrafficLightsCount = 0;
  int64_t TrafficLightsStateCount = 0;
};

class TrafficRecorderClass : public TObject {
 public:
  TrafficRecorderClass();
  ~TrafficRecorderClass() override;

  // Starts a recording in a new simulation; a recording that was stopped and
  // could not be saved is discarded first.
  void StartRecording();
  void PauseRecording() { p_recordingPause = true; }
  void UnPauseRecording() { p_recordingPause = false; }
  // Ends the recording and, with a file name, saves it. False when the file
  // could not be written: the recording is then kept (HasUnsavedRecording)
  // until SaveRecording succeeds or DiscardRecording frees it, and the
  // host's log names the file and the reason.
  bool StopRecording(const std::string& aFilename);
  void StopRecordingWithoutSaving() { StopRecording(""); }
  // Saves a stopped recording that could not be written; false as above.
  bool SaveRecording(const std::string& aFilename);
  void DiscardRecording();
  bool HasUnsavedRecording() const { return !p_recording && p_currentSimulation; }
  // Why the last save failed; empty after a successful one.
  const std::string& LastSaveError() const { return p_lastSaveError; }

  // The names of a light set's members (ZqLight bits), in bit order,
  // separated by ","; empty for an empty set.
  static std::string LightStateToString(uint32_t aFlags);

  bool recording() const { return p_recording; }
  bool paused() const { return p_recordingPause; }
  double currentTime() const { return p_currentTime; }
  const TRecordingStats& RecordingStats() const { return FRecordingStats; }
  bool optimizeOutputSize() const { return p_optimizeOutputSize; }
  void SetOptimizeOutputSize(bool aValue) { p_optimizeOutputSize = aValue; }
  bool vehicleRecord() const { return p_vehicleRecord; }
  void SetVehicleRecord(bool aValue) { p_vehicleRecord = aValue; }
  bool signalRecord() const { return p_signalRecord; }
  void SetSignalRecord(bool aValue) { p_signalRecord = aValue; }
  bool characterRecord() const { return p_characterRecord; }
  void SetCharacterRecord(bool aValue) { p_characterRecord = aValue; }
  bool recordnameauto() const { return p_recordnameauto; }
  void SetRecordnameauto(bool aValue) { p_recordnameauto = aValue; }
  const std::string& recordname() const { return p_recordname; }
  void SetRecordname(const std::string& aValue) { p_recordname = aValue; }
  std::function<void(TObject* aSender)> OnChange;

  // The simulation being recorded (or stopped and not yet saved); nullptr otherwise.
  SimulationClass* GetCurrentSimulation() const { return p_currentSimulation; }
  // The simulation's name when saved to aFilename with automatic naming:
  // the file name after its last "/" or "\", cut before its last "." (empty
  // without a ".").
  static std::string AutomaticName(const std::string& aFilename);

  // Host callbacks: the per-step move of transient objects, and the log
  // server's per-object callback.
  void Move(double dt);
  void OnLog(double aLogTime, IZqObject* aObject, const TLogInstanceIdInformation& aInfo);

 private:
  std::unordered_map<int, std::unique_ptr<ElementRecordClass>> p_elementRecords;
  SimulationListClass p_simulations;
  SimulationClass* p_currentSimulation = nullptr;
  std::vector<std::unique_ptr<ElementTrafficRecordClass>> p_trafficLightList;
  bool p_recording = false;
  bool p_recordingPause = false;
  double p_maxAngleDiff = 0.06981317007977318;  // 4 degrees
  double p_maxSpeedDiff = 0.2777777777777778;   // 1 km/h in m/s
  double p_minDistance = 1.0;
  double p_maxDeflectionArc = 0.05;
  bool p_optimizeOutputSize = true;
  bool p_vehicleRecord = true, p_signalRecord = true, p_characterRecord = true;
  double p_currentTime = 0;
  bool p_recordnameauto = false;
  std::string p_recordname;
  TRecordingStats FRecordingStats;
  std::string p_lastSaveError;

  void FillTrafficLightList();
  void RecordTrafficLights();
  void ClearElementRecord();
  void Changed();
  ElementRecordClass* NewElementRecord(int aID, IZqObject* aObject);
  // Drops the oldest of the last three states unless a rule keeps it; true when dropped.
  bool Thin(ElementRecordClass& aRecord);
};

// The plug-in's one recorder.
TrafficRecorderClass& TheTrafficRecorder();
