// The windows Swarmcast works with until its editor, player and recorder
// windows are built: messages go to the host's message boxes, the toolbar
// is a plain panel with its speed edit on a form of its own, the play tab
// is a playlist of its own made with the editor and active on the clock,
// its no-traffic button up, and the rest is noted, so that the plug-in's
// calls can be followed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimWindows.h"
#include "shell/SwarmcastForWindows.h"

class TSwarmcastStandInWindows : public TMicroSimWindows {
 public:
  // Without the plug-in object the play tab keeps its playlist off any clock.
  explicit TSwarmcastStandInWindows(TSwarmcastForWindows* aSwarmcast = nullptr) : p_swarmcastObject(aSwarmcast) {}
  ~TSwarmcastStandInWindows() override;

  void ShowMessage(const std::string& aText, TMicroSimMessage aKind) override;
  void TrafficStarted() override { Note("TrafficStarted"); }
  void TrafficStopped() override { Note("TrafficStopped"); }
  void UpdateLists(IZqUnknown*) override { Note("UpdateLists"); }
  void UpdateSimulationList(IZqUnknown*) override { Note("UpdateSimulationList"); }
  bool PlaylistWindowExists() override { return p_playList != nullptr; }
  bool NoTrafficButtonDown() override { return p_noTraffic; }
  PlayListClass* PlayList() override { return p_playList.get(); }
  void AddToPlayList(SimulationClass* aSimulation) override;
  int PlaylistItemColor(const SimulationClass* aSimulation) override;
  void SetPlaylistItemColor(const SimulationClass* aSimulation, int aIndex) override;
  void SetPlaylistItemDuration(const SimulationClass* aSimulation, int32_t aDuration) override;
  void UpdatePlaylistPaint() override { Note("UpdatePlaylistPaint"); }
  void UpdateToolbarControls() override { Note("UpdateToolbarControls"); }
  void UpdateRecorderControls() override { Note("UpdateRecorderControls"); }

  void CreateEditor() override;
  bool EditorExists() override { return p_editor; }
  void ShowEditor() override;
  bool EditorShowing() override { return p_editorShowing; }
  void SetEditorPage(int aPage) override;
  void CloseEditor() override;
  void FreeEditor() override;
  void CreateRecorderDialog() override;
  bool RecorderDialogExists() override { return p_recorder; }
  void ShowRecorderDialog() override { Note("ShowRecorderDialog"); }
  void HideRecorderDialog() override { Note("HideRecorderDialog"); }
  void FreeRecorderDialog() override;
  void CreateToolbar() override;
  TWinControl* ToolbarPanel() override { return p_toolbarPanel; }
  TWinControl* ToolbarWindow() override { return p_toolbar.get(); }
  void FreeToolbar() override;
  bool SpeedEditFocused() override { return p_speedEdit && p_speedEdit->Focused(); }

  // What was asked of the windows, in order, by operation name.
  const std::vector<std::string>& Calls() const { return p_calls; }
  int EditorPage() const { return p_editorPage; }
  virtual TEdit* SpeedEdit() const { return p_speedEdit; }
  // The play tab's no-traffic button, for the tests and the tour.
  virtual void SetNoTrafficButtonDown(bool aDown) { p_noTraffic = aDown; }
  // A timeline item: its colour index and duration (hundredths).
  struct TPlaylistItem {
    int color = 0;
    int32_t duration = 0;
  };
  // The item of the simulation; nullptr without one.
  virtual const TPlaylistItem* PlaylistItem(const SimulationClass* aSimulation) const;

 protected:
  void Note(const std::string& aCall) { p_calls.push_back(aCall); }

 private:
  TSwarmcastForWindows* p_swarmcastObject;
  std::vector<std::string> p_calls;
  bool p_editor = false, p_editorShowing = false, p_recorder = false;
  int p_editorPage = 0;
  Owned<TForm> p_toolbar;
  TPanel* p_toolbarPanel = nullptr;
  TEdit* p_speedEdit = nullptr;

  Owned<PlayListClass> p_playList;
  // The clock the playlist is active on, taken when the editor is made.
  AnimationClass* p_animation = nullptr;
  std::map<const SimulationClass*, TPlaylistItem> p_items;
  bool p_noTraffic = false;

  void MakePlayList();
  void FreePlayList();
};
