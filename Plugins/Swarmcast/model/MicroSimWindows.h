// What the core asks of the editor and player windows. The core holds one
// such object; until the windows exist it is a silent stand-in, and the
// windows put themselves in its place when created.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

class PlayListClass;
class TBitmap;
class TWinControl;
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
  // The play tab, made and freed with the editor window.
  virtual bool PlaylistWindowExists() { return false; }
  // Down: the host's own traffic generation is off while the playlist plays.
  virtual bool NoTrafficButtonDown() { return false; }
  // The tab's playlist, which it makes the clock's active one; nullptr
  // without the tab.
  virtual PlayListClass* PlayList() { return nullptr; }
  // Adds the simulation with a timeline item unless it is in the playlist.
  virtual void AddToPlayList(SimulationClass* aSimulation) { (void)aSimulation; }
  // The colour index of the simulation's timeline item; 0 without one.
  virtual int PlaylistItemColor(const SimulationClass* aSimulation) {
    (void)aSimulation;
    return 0;
  }
  // Both do nothing for a simulation without a timeline item; durations are
  // timeline values (TimelineValue).
  virtual void SetPlaylistItemColor(const SimulationClass* aSimulation, int aIndex) { (void)aSimulation, (void)aIndex; }
  virtual void SetPlaylistItemDuration(const SimulationClass* aSimulation, int32_t aDuration) {
    (void)aSimulation, (void)aDuration;
  }
  // Brings the tab's timeline position and time text in step with the clock.
  virtual void UpdatePlaylistPaint() {}
  virtual void UpdateToolbarControls() {}
  virtual void UpdateRecorderControls() {}
  // The editor and player window, made with the application as owner when
  // it does not exist; its pages 0 to 3 (2: "Play simulations").
  virtual void CreateEditor() {}
  virtual bool EditorExists() { return false; }
  virtual void ShowEditor() {}
  virtual bool EditorShowing() { return false; }
  virtual void SetEditorPage(int aPage) { (void)aPage; }
  virtual void CloseEditor() {}
  virtual void FreeEditor() {}
  // The recorder dialog, made when it does not exist.
  virtual void CreateRecorderDialog() {}
  virtual bool RecorderDialogExists() { return false; }
  virtual void ShowRecorderDialog() {}
  virtual void HideRecorderDialog() {}
  virtual void FreeRecorderDialog() {}
  // The player toolbar's window, made when it does not exist; its panel,
  // which the plug-in docks into the 3D view, and the window itself, which
  // takes the panel back (both nullptr without the window).
  virtual void CreateToolbar() {}
  virtual TWinControl* ToolbarPanel() { return nullptr; }
  virtual TWinControl* ToolbarWindow() { return nullptr; }
  virtual void FreeToolbar() {}
  // Whether the toolbar's speed edit has the keyboard focus.
  virtual bool SpeedEditFocused() { return false; }
};

// The windows in force; never nullptr.
TMicroSimWindows& MicroSimWindows();
// Puts aWindows in force (nullptr restores the silent stand-in); the caller
// keeps ownership and restores the previous one before freeing it.
TMicroSimWindows* SetMicroSimWindows(TMicroSimWindows* aWindows);

// A playlist time as the timeline keeps it: hundredths, nearest (halves to
// even), held within 32 bits.
inline int32_t TimelineValue(double aTime) {
  const double hundredths = std::nearbyint(aTime * 100);
  if (std::isnan(hundredths)) return 0;
  if (hundredths >= 2147483647.0) return INT32_MAX;
  if (hundredths <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(hundredths);
}
