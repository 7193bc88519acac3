/*
 * Runs several simulations off one shared clock, globalPlayTime, counted in the active playlist's
 * unit. UpdateTime moves the clock; Play and PlayTransient read it, pick the visible simulations
 * whose window holds that time and move their elements at each one's own time. PlayListClass works
 * out windows, lengths and steps, while AnimationClass compares the clock with its own p_Length,
 * which SetActivePlayList copies when it switches from one list to another. Status changes go
 * through UpdatePlayStatus, which keeps MicroSimPlayer in step.
 */
#include "model/MicroSimAnimation.h"

#include <algorithm>

#include "model/MicroSimHost.h"

// ------------------------------------------------------------ playlists

SimulationClass* PlayListClass::GetSimulation(int aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? p_Simulations[static_cast<size_t>(aIndex)] : nullptr;
}

void PlayListClass::AddSimulation(TObject* aObject) {
  auto* simulation = dynamic_cast<SimulationClass*>(aObject);
  if (!simulation) return;
  p_Simulations.push_back(simulation);
  p_Unit = GetSmallestTimeUnit();
  UpdateLength();
}

void PlayListClass::RemoveSimulation(TObject* aObject) {
  auto* simulation = dynamic_cast<SimulationClass*>(aObject);
  if (!simulation) return;
  const auto found = std::find(p_Simulations.begin(), p_Simulations.end(), simulation);
  simulation->IsPlaying = false;
  simulation->StopControlSignals();
  if (found != p_Simulations.end()) {
    const int index = static_cast<int>(found - p_Simulations.begin());
    // The solo index names a place in the list: one leaving before it
    // moves the solo simulation down by one.
    if (index == p_Solo)
      p_Solo = -1;
    else if (index < p_Solo)
      --p_Solo;
    p_Simulations.erase(found);
  }
  p_Unit = GetSmallestTimeUnit();
  UpdateLength();
}

bool PlayListClass::Contains(const TObject* aObject) const {
  return std::any_of(p_Simulations.begin(), p_Simulations.end(),
                     [&](const SimulationClass* s) { return static_cast<const TObject*>(s) == aObject; });
}

void PlayListClass::SetSolo(int aIndex) {
  if (aIndex == p_Solo) return;
  // The index is stored unchecked; one past the end makes PlayedSimulations return nothing rather
  // than the whole list.
  p_Solo = aIndex;
  if (aIndex >= 0 && MicroSimPlayer().status != MicroSimPlayerState::Stopped)
    for (SimulationClass* s : p_Simulations)
      if (s->GetVisible()) s->SetVisible(false);
}

// The length is the latest end, not a sum: start 2 with duration 5 and start 0 with duration 4
// give 7. AnimationClass holds a separate p_Length that this does not touch.
void PlayListClass::UpdateLength() {
  double length = 0;
  for (const SimulationClass* s : p_Simulations)
    length = std::max(length, s->GetScaledStart() + s->ToTimeUnit(s->GetDuration()));
  p_Length = length;
}

void PlayListClass::StopPlaying() {
  for (SimulationClass* s : p_Simulations) {
    s->IsPlaying = false;
    s->StopControlSignals();
  }
}

TimeUnitType PlayListClass::GetSmallestTimeUnit() const {
  if (p_Simulations.empty()) return _year;
  TimeUnitType smallest = p_Simulations.front()->GetTimeUnit();
  for (const SimulationClass* s : p_Simulations)
    if (UNIT_TO_SEC_RATIO[s->GetTimeUnit()] < UNIT_TO_SEC_RATIO[smallest]) smallest = s->GetTimeUnit();
  return smallest;
}

// A simulation counts from its start up to, but not at, its end, so between simulations the result
// is 0, which GoToNextStep takes as a gap to jump. The found flag tells "none yet" from a step
// that is itself 0.
double PlayListClass::GetSmallestStep(double aTime) const {
  double smallest = 0;
  bool found = false;
  for (const SimulationClass* s : p_Simulations) {
    const double start = s->GetScaledStart();
    if (start <= aTime && aTime < start + s->ToTimeUnit(s->GetDuration()) && (!found || s->GetScaledStep() < smallest)) {
      smallest = s->GetScaledStep();
      found = true;
    }
  }
  return smallest;
}

double PlayListClass::GetFirstTimeStart(double aTime) const {
  double first = 0;
  bool found = false;
  for (const SimulationClass* s : p_Simulations) {
    const double start = s->GetScaledStart();
    if (start > aTime && (!found || start < first)) {
      first = start;
      found = true;
    }
  }
  return first;
}

void PlayListClass::UpdateTimeUnit(TimeUnitType aUnit) {
  // Must run while p_Unit is still the old unit, since ConvertToTimeUnit divides by its ratio.
  if (aUnit != p_Unit && globalPlayTime > 0) globalPlayTime = ConvertToTimeUnit(globalPlayTime, aUnit, false);
  p_Unit = aUnit;
}

double PlayListClass::ConvertToTimeUnit(double aValue, TimeUnitType aUnit, bool aToPlaylist) const {
  // The factor is how many playlist units make one aUnit: with ratios 60 for aUnit and 1 for
  // p_Unit, 2 becomes 120 in the playlist and 120 comes back as 2.
  const double f = aUnit == p_Unit ? 1.0 : UNIT_TO_SEC_RATIO[aUnit] / UNIT_TO_SEC_RATIO[p_Unit];
  return aToPlaylist ? aValue * f : aValue / f;
}

// Both ends count, unlike in GetSmallestStep, so the last moment of a shorter simulation can still
// be played while the list runs on.
bool InTimeWindow(const SimulationClass& aSimulation, double aTime) {
  const double start = aSimulation.GetScaledStart();
  return start <= aTime && aTime <= start + aSimulation.ToTimeUnit(aSimulation.GetDuration());
}

double SimulationTimeAt(const SimulationClass& aSimulation, double aTime) {
  return aSimulation.ToRealTime(aTime - aSimulation.GetScaledStart());
}

// ------------------------------------------------------------ the clock

void AnimationClass::AddPlayList(PlayListClass* aPlayList) {
  ZQ_ASSERT(aPlayList != nullptr);
  p_Playlists.push_back(aPlayList);
}

void AnimationClass::SetActivePlayList(PlayListClass* aPlayList) {
  if (!p_ActivePlayList) {
    // The window adds it and keeps the length with it.
    p_ActivePlayList = aPlayList;
  } else if (aPlayList == p_ActivePlayList) {
    return;
  } else if (aPlayList) {
    if (std::find(p_Playlists.begin(), p_Playlists.end(), aPlayList) == p_Playlists.end())
      p_Playlists.push_back(aPlayList);
    p_Length = aPlayList->p_Length;
    p_ActivePlayList = aPlayList;
  } else {
    p_Length = 0;
    p_ActivePlayList = nullptr;
  }
}

void AnimationClass::ResetSimulations() {
  // Callers check for an active playlist first. All its simulations are reset, including those a
  // solo leaves out.
  for (SimulationClass* s : p_ActivePlayList->p_Simulations) s->ResetTime();
}

void AnimationClass::UpdatePlayStatus(int aStatus) {
  if (!p_ActivePlayList) return;
  if (aStatus != p_playStatus) {
    // Both statuses are set before the reset, the host call and the callback run, so code reached
    // from there reads the new one. Playing after Paused keeps the time; only a start from Stopped
    // resets.
    const int previous = p_playStatus;
    p_playStatus = aStatus;
    MicroSimPlayer().status = aStatus;
    if (aStatus == Playing) {
      if (previous == Stopped && MicroSimPlayer().plugin) ResetSimulations();
      HostStartSimulation();
    } else if (aStatus == Stopped) {
      p_ActivePlayList->StopPlaying();
      ResetSimulations();
      globalPlayTime = 0;
    }
    if (p_OnPlayStatusChange) p_OnPlayStatusChange(this);
  }
  // Runs even when the status did not change; it arms DeleteAnimationTransient, which then does
  // its work once.
  if (aStatus != Stopped) alreadyStopped = false;
}

void AnimationClass::UpdateTime(double aSeconds) {
  // The last step may carry the clock past the end: with length 10, time 9.9 and speed 2, a step
  // of 0.1 s gives 10.1, and the next Play takes the run as over.
  if (p_playStatus == Playing && p_ActivePlayList && p_Length > globalPlayTime)
    globalPlayTime += aSeconds * p_ActivePlayList->p_Speed;
}

std::vector<SimulationClass*> AnimationClass::PlayedSimulations() const {
  const PlayListClass& list = *p_ActivePlayList;
  if (list.p_Solo >= 0) {
    if (SimulationClass* solo = list.GetSimulation(list.p_Solo)) return {solo};
    return {};
  }
  return list.p_Simulations;
}

void AnimationClass::Play() {
  // Paused goes on from here, so a time set by stepping is shown at the next call; a pause at the
  // very end loops or stops.
  if (p_playStatus == Stopped) return;
  if (p_ActivePlayList && p_Length > globalPlayTime) {
    const double t = globalPlayTime;
    for (SimulationClass* s : PlayedSimulations())
      if (s->GetVisible() && InTimeWindow(*s, t)) {
        s->IsPlaying = true;
        s->MoveElements(SimulationTimeAt(*s, t));
      }
    return;
  }
  if (p_ActivePlayList && p_Loop) {
    ResetSimulations();
    globalPlayTime = 0;
    return;
  }
  if (MicroSimPluginObject* plugin = MicroSimPlayer().plugin)
    plugin->StopMicroSimAnimation();
  else
    UpdatePlayStatus(Stopped);
}

void AnimationClass::PlayTransient() {
  if (p_playStatus == Stopped || !p_ActivePlayList) return;
  if (p_Length > globalPlayTime) {
    const double t = globalPlayTime;
    for (SimulationClass* s : PlayedSimulations()) {
      if (!s->GetVisible()) continue;
      if (InTimeWindow(*s, t)) {
        s->IsPlaying = true;
        s->MoveTransientElements(SimulationTimeAt(*s, t));
      } else if (s->IsPlaying) {
        // IsPlaying marks a simulation that was in its window, so its models are hidden once on
        // leaving, not at each step.
        s->IsPlaying = false;
        s->SetInvisibleModels();
      }
    }
    return;
  }
  // Without loop the non-transient step stops the clock.
  if (p_Loop) {
    ResetSimulations();
    globalPlayTime = 0;
  }
}

void AnimationClass::DeleteAnimationTransient() {
  if (alreadyStopped) return;
  if (MicroSimPlayer().plugin && p_ActivePlayList)
    for (SimulationClass* s : p_ActivePlayList->p_Simulations) s->DeleteElements();
  alreadyStopped = true;
}

void AnimationClass::Reset() {
  p_Speed = p_Step = p_Length = 0;
  p_Loop = false;
  p_ActivePlayList = nullptr;
  p_Playlists.clear();
}

void AnimationClass::GoToNextStep() {
  if (!p_ActivePlayList) return;
  const double s = p_ActivePlayList->GetSmallestStep(globalPlayTime);
  p_Step = s;
  if (!(p_Length > globalPlayTime)) return;
  // With length 10, time 9.5 and step 1 the clock stops at 10 instead of 10.5. With simulations
  // over 0 to 3 and 5 to 8, time 3 has step 0 and jumps to 5.
  if (globalPlayTime + s >= p_Length)
    globalPlayTime = p_Length;
  else if (s > 0)
    globalPlayTime += s;
  else
    globalPlayTime = p_ActivePlayList->GetFirstTimeStart(globalPlayTime);
}

void AnimationClass::GoToPreviousStep() {
  if (!p_ActivePlayList) return;
  const double s = p_ActivePlayList->GetSmallestStep(globalPlayTime);
  p_Step = s;
  if (!(globalPlayTime > 0)) return;
  // A step that would reach or pass 0 ends at 0 with a reset, as with time 0.5 and step 1.
  if (globalPlayTime - s > 0 && s > 0) {
    globalPlayTime -= s;
  } else {
    ResetSimulations();
    globalPlayTime = 0;
  }
}

PlayListClass* AnimationClass::GetPlayList(int aIndex) const {
  ZQ_ASSERT(aIndex >= 0 && aIndex < numberOfPlayLists());
  return p_Playlists[static_cast<size_t>(aIndex)];
}

void AnimationClass::SetPlayList(int aIndex, PlayListClass* aPlayList) {
  ZQ_ASSERT(aIndex >= 0 && aIndex < numberOfPlayLists());
  // Only the list entry changes; p_ActivePlayList and p_Length stay as they are, even if the
  // replaced playlist was the active one.
  p_Playlists[static_cast<size_t>(aIndex)] = aPlayList;
}
