// The recorder's six states: what each may move to, what entering and
// leaving it does, and the one way a state change happens.
#pragma once

#include <memory>

#include "DRRecorderLink.h"
#include "DRTypes.h"

using DRStateSetType = DRSet<DRStateType>;

// What the states ask of the recorder that holds them.
struct DRStateOwnerIntf {
  virtual ~DRStateOwnerIntf() = default;
  // The replay length in seconds.
  virtual double GetTimeLength() = 0;
  virtual void Rec() = 0;
  virtual void RefindHostResources() = 0;
  virtual void DisableSoundsDuringReplayPause() = 0;
  virtual void EnableSoundsAfterReplayPause() = 0;
};

class DRAbstractStateClass {
 public:
  explicit DRAbstractStateClass(DRStateOwnerIntf& aOwner) : p_Owner(aOwner) {}
  virtual ~DRAbstractStateClass() = default;
  DRAbstractStateClass(const DRAbstractStateClass&) = delete;
  DRAbstractStateClass& operator=(const DRAbstractStateClass&) = delete;

  virtual DRStateType GetState() const = 0;
  virtual DRStateSetType GetMovableStateSet() const = 0;
  virtual void EnterState(DRStateType /*aPrevious*/) {}
  virtual void ExitState(DRStateType /*aNext*/) {}
  bool CanMove(DRStateType aState) const;
  void SimulationStartDriving() { DoSimulationStartDriving(); }

 protected:
  virtual void DoSimulationStartDriving() {}
  DRStateOwnerIntf& p_Owner;
};

// A new state object of that type.
std::unique_ptr<DRAbstractStateClass> DRMakeState(DRStateType aState, DRStateOwnerIntf& aOwner);

// Moves aCurrent to aState when it lists it among its movable states; a
// refused or repeated change does nothing and gives false. Without a current
// state only _stStop may be first: else EZqError "The first state is only
// DRStopStateClass.". The old state's ExitState runs, then the new one's
// EnterState.
bool DRChangeState(std::unique_ptr<DRAbstractStateClass>& aCurrent, DRStateType aState, DRStateOwnerIntf& aOwner);

inline bool DRIsRecordingState(DRStateType s) {
  return s == DRStateType::_stRecording || s == DRStateType::_stPauseRecording;
}
inline bool DRIsReplayState(DRStateType s) {
  return s == DRStateType::_stPlaying || s == DRStateType::_stPausePlaying;
}
