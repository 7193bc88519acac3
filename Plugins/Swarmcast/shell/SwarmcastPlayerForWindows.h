// What the play windows (the play tab, the docked toolbar and the recorder
// dialog) ask of the plug-in object: its play clock and the commands on it,
// the host's services, the lock under which the play step moves models, and
// the end of a traffic recording. The windows get it when they are created;
// nullptr there means the plug-in object is absent and the commands do
// nothing.
#pragma once

#include <mutex>

class AnimationClass;
struct IZqApplicationServices;

class TSwarmcastPlayerForWindows {
 public:
  virtual AnimationClass& Animation() = 0;
  // nullptr outside the host.
  virtual IZqApplicationServices* ApplicationService() = 0;
  virtual std::recursive_mutex& MovingModelCriticalSection() = 0;

  virtual void PlayMicroSimAnimation() = 0;
  virtual void PauseMicroSimAnimation() = 0;
  virtual void StopMicroSimAnimation() = 0;
  virtual void NextStepMicroSimAnimation() = 0;
  virtual void PrevStepMicroSimAnimation() = 0;
  virtual void OpenPlayList() = 0;
  virtual bool IsMicroSimAnimationPlaying() = 0;
  virtual bool IsMicroSimAnimationPaused() = 0;
  // Playlist time units; the speed in per cent.
  virtual double GetPlayTime() = 0;
  virtual void SetPlayTime(double aValue) = 0;
  virtual double GetLength() = 0;
  virtual double GetSpeed() = 0;
  virtual void SetSpeed(double aPercent) = 0;
  virtual bool GetLoop() = 0;
  virtual void SetLoop(bool aValue) = 0;
  virtual void UpdatePlayForms() = 0;

  // Ends the traffic recording through the save dialog (cancelling allowed
  // or not).
  virtual void StopRecording(bool aCanCancelStop) = 0;

 protected:
  ~TSwarmcastPlayerForWindows() = default;
};
