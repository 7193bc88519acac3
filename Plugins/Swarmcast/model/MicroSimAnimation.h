// Playlists and the play clock: simulations played together, each from its
// own start on the playlist's time line and at its own time scale, and the
// one clock that plays, pauses, stops, loops and steps the active playlist.
#pragma once

#include <functional>
#include <vector>

#include "model/MicroSimSimulation.h"
#include "model/MicroSimUtils.h"

class PlayListClass : public TObject {
 public:
  // Not owned: the simulation list owns them.
  std::vector<SimulationClass*> p_Simulations;
  double p_Length = 0;
  TimeUnitType p_Unit = _nanosecond;  // until the first simulation is added
  double p_Speed = 1.0;               // playlist time units per second
  int p_Solo = -1;                    // the simulation played alone, -1 for none

  int Count() const { return static_cast<int>(p_Simulations.size()); }
  SimulationClass* GetSimulation(int aIndex) const;
  // Only a simulation is taken; anything else is ignored.
  void AddSimulation(TObject* aObject);
  // The simulation stops playing and its signals go back to the host; the
  // solo index keeps naming the same simulation, or none when it leaves.
  void RemoveSimulation(TObject* aObject);
  bool Contains(const TObject* aObject) const;
  // A solo set while the clock is not stopped hides every visible
  // simulation; the caller shows the solo one again.
  void SetSolo(int aIndex);
  void UpdateLength();
  void StopPlaying();
  // _year when empty.
  TimeUnitType GetSmallestTimeUnit() const;
  // The smallest scaled step of the simulations running at aTime; 0 when none.
  double GetSmallestStep(double aTime) const;
  // The smallest scaled start after aTime; 0 when none.
  double GetFirstTimeStart(double aTime) const;
  void UpdateTimeUnit(TimeUnitType aUnit);
  double ConvertToTimeUnit(double aValue, TimeUnitType aUnit, bool aToPlaylist) const;
};

// Whether playlist time aTime lies in the simulation's window, and its own
// time there.
bool InTimeWindow(const SimulationClass& aSimulation, double aTime);
double SimulationTimeAt(const SimulationClass& aSimulation, double aTime);

class AnimationClass : public TObject {
 public:
  static constexpr int Playing = 0, Paused = 1, Stopped = 2;

  // The known playlists; not owned.
  std::vector<PlayListClass*> p_Playlists;
  double p_Speed = 0;
  double p_Step = 0;  // the last step size used by stepping
  double p_Length = 0;
  bool p_Loop = false;
  PlayListClass* p_ActivePlayList = nullptr;
  std::function<void(TObject* aSender)> p_OnPlayStatusChange;
  // The moving elements' host models are gone since the last play.
  bool alreadyStopped = true;

  int GetPlayStatus() const { return p_playStatus; }
  PlayListClass* GetActivePlayList() const { return p_ActivePlayList; }

  // A playlist is required.
  void AddPlayList(PlayListClass* aPlayList);
  void SetActivePlayList(PlayListClass* aPlayList);
  // Nothing without an active playlist.
  void UpdatePlayStatus(int aStatus);
  // Advances the play time by a host step while playing.
  void UpdateTime(double aSeconds);
  // The non-transient and the transient host steps.
  void Play();
  void PlayTransient();
  void DeleteAnimationTransient();
  // Forgets the playlists (without freeing them).
  void Reset();
  void GoToNextStep();
  void GoToPreviousStep();
  // An index outside the known playlists is a programming error.
  PlayListClass* GetPlayList(int aIndex) const;
  void SetPlayList(int aIndex, PlayListClass* aPlayList);
  int numberOfPlayLists() const { return static_cast<int>(p_Playlists.size()); }

 private:
  int p_playStatus = Stopped;

  // The simulations a step plays: the solo one alone when set.
  std::vector<SimulationClass*> PlayedSimulations() const;
  void ResetSimulations();
};
