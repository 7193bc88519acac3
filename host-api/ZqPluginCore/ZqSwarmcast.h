// The traffic-simulation player's control interface, which the player
// plug-in publishes in the host-held global theMicroSimulationPlugin for the
// host and other plug-ins. It counts no references.
#pragma once

#include "Vcl/VclTypes.h"
#include "ZqPluginCore/ZqBase.h"

struct IZqThreeDeeStudio;
struct IZqFBXScene;
struct IZqMicroSimSimulation;

struct ZQ_API IZqSwarmcast : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{E733F0A1-48A5-4EC7-BF8C-A83C3FD9F82A}");
  // The play clock: time and length on the playlist's time line, speed in
  // per cent of the active playlist's (0 without one), loop.
  virtual double GetPlayTime() = 0;
  virtual void SetPlayTime(double value) = 0;
  virtual double GetLength() = 0;
  virtual double GetSpeed() = 0;
  virtual void SetSpeed(double percent) = 0;
  virtual bool GetLoop() = 0;
  virtual void SetLoop(bool value) = 0;
  // True while the player toolbar's speed edit is without the focus.
  virtual bool GetExited() = 0;
  // Whether a profile shows simulated objects with that resource (trailers
  // are not counted).
  virtual bool IsModelUsed(IZqThreeDeeStudio* model) = 0;
  virtual bool IsFBXSceneUsed(IZqFBXScene* scene) = 0;
  virtual bool IsMicroSimAnimationPlaying() = 0;
  virtual bool IsMicroSimAnimationPaused() = 0;
  virtual bool CanPlayMicroSimAnimation() = 0;
  virtual void NextStepMicroSimAnimation() = 0;
  virtual void PauseMicroSimAnimation() = 0;
  virtual void PlayMicroSimAnimation() = 0;
  virtual void PrevStepMicroSimAnimation() = 0;
  virtual void StopMicroSimAnimation() = 0;
  // The editor made and the project's simulations loaded, once.
  virtual void InitAnimation() = 0;
  // The editor shown on its play page, with a project open.
  virtual void OpenPlayList() = 0;
  // Hands the keyboard focus back to the 3D view for a click outside the
  // toolbar (screen point).
  virtual void LoseFocus(const TPoint& point) = 0;
  // Puts the docked toolbar back at the bottom of the 3D view.
  virtual void ResizeToolbar() = 0;
  virtual int GetSimulationCount() = 0;
  // nullptr outside 0 to count - 1.
  virtual IZqMicroSimSimulation* GetSimulation(int index) = 0;
  virtual bool GetAllowRecognizeMicroSimVehicle() = 0;
  virtual bool getWatchFrontCar() = 0;
  virtual void setWatchFrontCar(bool value) = 0;
};

// Set by the player plug-in at load, cleared at unload; read at each use.
extern ZQ_API IZqSwarmcast* theMicroSimulationPlugin;
