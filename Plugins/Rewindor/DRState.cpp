/*
 * Gives the recorder its behaviour as one small object per state, held by the owner through a
 * single pointer. DRChangeState replaces that object after asking it whether the move is allowed,
 * then tells the old one and the new one about the change. The states keep no data beyond the
 * reference to their owner, so a fresh object is made at each change and the owner must outlive
 * it.
 */
#include "DRState.h"

namespace {

using enum DRStateType;

class DRStopStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stStop; }
  // A replay needs recorded time.
  DRStateSetType GetMovableStateSet() const override {
    DRStateSetType set{_stRecording, _stRecordInSyncWithDriving};
    if (p_Owner.GetTimeLength() > 0) set.Include(_stPlaying);
    return set;
  }
};

class DRRecordingStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stRecording; }
  DRStateSetType GetMovableStateSet() const override { return {_stStop, _stPauseRecording}; }
};

class DRRecordInSyncWithDrivingStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stRecordInSyncWithDriving; }
  DRStateSetType GetMovableStateSet() const override { return {_stStop, _stRecording}; }

 protected:
  // The base class ignores this event, so the start of driving leads to Rec() only while this
  // state is current. _stRecording is in the movable set above, which lets a change to it pass.
  void DoSimulationStartDriving() override { p_Owner.Rec(); }
};

class DRPauseRecordingStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stPauseRecording; }
  DRStateSetType GetMovableStateSet() const override { return {_stStop, _stRecording}; }
};

class DRReplayingStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stPlaying; }
  DRStateSetType GetMovableStateSet() const override { return {_stStop, _stPausePlaying}; }
  // The host's resources may have changed since the data were loaded.
  void EnterState(DRStateType aPrevious) override {
    // Resuming from _stPausePlaying skips this, so the lookup runs once per replay and not after
    // each pause.
    if (aPrevious == _stStop) p_Owner.RefindHostResources();
  }
};

class DRPausePlayingStateClass final : public DRAbstractStateClass {
 public:
  using DRAbstractStateClass::DRAbstractStateClass;
  DRStateType GetState() const override { return _stPausePlaying; }
  DRStateSetType GetMovableStateSet() const override { return {_stStop, _stPlaying}; }
  // Paired with ExitState, which runs for a move to _stStop as well as to _stPlaying, so the
  // sounds do not stay disabled when a paused replay is stopped.
  void EnterState(DRStateType) override { p_Owner.DisableSoundsDuringReplayPause(); }
  void ExitState(DRStateType) override { p_Owner.EnableSoundsAfterReplayPause(); }
};

}  // namespace

bool DRAbstractStateClass::CanMove(DRStateType aState) const {
  // The bound is tested first, so a larger value is refused without reaching the set.
  return static_cast<int>(aState) <= 7 && GetMovableStateSet().Contains(aState);
}

std::unique_ptr<DRAbstractStateClass> DRMakeState(DRStateType aState, DRStateOwnerIntf& aOwner) {
  switch (aState) {
    case _stRecording: return std::make_unique<DRRecordingStateClass>(aOwner);
    case _stRecordInSyncWithDriving: return std::make_unique<DRRecordInSyncWithDrivingStateClass>(aOwner);
    case _stPauseRecording: return std::make_unique<DRPauseRecordingStateClass>(aOwner);
    case _stPlaying: return std::make_unique<DRReplayingStateClass>(aOwner);
    case _stPausePlaying: return std::make_unique<DRPausePlayingStateClass>(aOwner);
    case _stStop: break;
  }
  // Reached for _stStop and also for a value outside the enumeration.
  return std::make_unique<DRStopStateClass>(aOwner);
}

bool DRChangeState(std::unique_ptr<DRAbstractStateClass>& aCurrent, DRStateType aState, DRStateOwnerIntf& aOwner) {
  if (!aCurrent) {
    if (aState != _stStop) throw EZqError("The first state is only DRStopStateClass.");
  } else if (aCurrent->GetState() == aState || !aCurrent->CanMove(aState)) {
    return false;
  }
  // Made before anything is changed: if this throws, aCurrent still holds the old state.
  std::unique_ptr<DRAbstractStateClass> next = DRMakeState(aState, aOwner);
  const DRStateType old = aCurrent ? aCurrent->GetState() : _stStop;
  // After the swap next owns the old state, or null at the first change, when ExitState is
  // skipped. Both callbacks therefore run with aCurrent already being the new state, and the old
  // object lives until the function returns.
  std::swap(aCurrent, next);
  if (next) next->ExitState(aState);
  aCurrent->EnterState(old);
  return true;
}
