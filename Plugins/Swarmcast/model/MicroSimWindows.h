// What the core asks of the editor and player windows. The core holds one
// such object; until the windows exist it is a silent stand-in, and the
// windows put themselves in its place when created.
#pragma once

#include <string>

class TBitmap;
class SimulationClass;
struct IZqUnknown;

enum class TMicroSimMessage { Information, Warning, Error };

class TMicroSimWindows {
 public:
  virtual ~TMicroSimWindows() = default;

  // A message box with an OK button.
  virtual void ShowMessage(const std::string& aText, TMicroSimMessage aKind) {
    (void)aText, (void)aKind;
  }
  // The information window's picture (not owned; nullptr shows nothing).
  virtual void SetInformationBitmap(const TBitmap* aBitmap) { (void)aBitmap; }
  virtual void ShowInformationWindow() {}
  virtual void CloseInformationWindow() {}
  virtual bool IsInformationWindowVisible() { return false; }
  // The editor window's reactions to host traffic and to removed host objects.
  virtual void TrafficStarted() {}
  virtual void TrafficStopped() {}
  virtual void UpdateLists(IZqUnknown* aRemovedHostObject) { (void)aRemovedHostObject; }
  virtual void UpdateSimulationList(IZqUnknown* aRemovedHostObject) { (void)aRemovedHostObject; }
  virtual void EnabledEdit() {}
  // The play windows.
  virtual void AddToPlayList(SimulationClass* aSimulation) { (void)aSimulation; }
  virtual void UpdatePlaylistPaint() {}
  virtual void UpdateToolbarControls() {}
  virtual void UpdateRecorderControls() {}
};

// The windows in force; never nullptr.
TMicroSimWindows& MicroSimWindows();
// Puts aWindows in force (nullptr restores the silent stand-in); the caller
// keeps ownership and restores the previous one before freeing it.
TMicroSimWindows* SetMicroSimWindows(TMicroSimWindows* aWindows);
