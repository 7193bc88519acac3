// The windows the core calls while the plug-in is loaded: the information
// window, the play tab (shown as a window of its own until the editor
// window takes its panel), the docked toolbar and the recorder dialog are
// real; the rest of the editor is still the stand-in's.
#pragma once

#include "MicroSimObjectTracking.h"
#include "MicroSimSettings.h"
#include "MicroSimPlaylist.h"
#include "MicroSimToolbar.h"
#include "MicromSimInformationWindow.h"
#include "TrafficRecorderSettings.h"
#include "shell/SwarmcastForWindows.h"
#include "shell/SwarmcastPlayerForWindows.h"
#include "shell/SwarmcastStandInWindows.h"

class TSwarmcastWindows : public TSwarmcastStandInWindows {
 public:
  // aPlayer nullptr: the play windows have no plug-in object to command.
  explicit TSwarmcastWindows(TSwarmcastForWindows& aSwarmcast, TSwarmcastPlayerForWindows* aPlayer = nullptr)
      : TSwarmcastStandInWindows(&aSwarmcast), p_swarmcast(aSwarmcast), p_player(aPlayer) {}
  ~TSwarmcastWindows() override;

  void SetInformationBitmap(const TBitmap* aBitmap) override;
  void ShowInformationWindow() override;
  void CloseInformationWindow() override;
  bool IsInformationWindowVisible() override;

  bool PlaylistWindowExists() override { return p_playTab != nullptr; }
  bool NoTrafficButtonDown() override { return p_playTab && p_playTab->btNoTraffic->GetDown(); }
  PlayListClass* PlayList() override { return p_playTab ? p_playTab->PlayList : nullptr; }
  void AddToPlayList(SimulationClass* aSimulation) override;
  int PlaylistItemColor(const SimulationClass* aSimulation) override;
  void SetPlaylistItemColor(const SimulationClass* aSimulation, int aIndex) override;
  void SetPlaylistItemDuration(const SimulationClass* aSimulation, int32_t aDuration) override;
  void SetNoTrafficButtonDown(bool aDown) override;
  const TPlaylistItem* PlaylistItem(const SimulationClass* aSimulation) const override;
  void UpdatePlaylistPaint() override;
  void UpdateToolbarControls() override;
  void UpdateRecorderControls() override;
  void CreateEditor() override;
  bool EditorExists() override { return p_playTab != nullptr; }
  void ShowEditor() override;
  bool EditorShowing() override;
  void SetEditorPage(int aPage) override;
  void CloseEditor() override;
  void FreeEditor() override;
  void EnabledEdit() override;
  void UpdateSimulationList(IZqUnknown* aRemovedHostObject) override;
  void UpdateLists(IZqUnknown* aRemovedHostObject) override;
  void TrafficStarted() override;
  void TrafficStopped() override;
  void CreateRecorderDialog() override;
  void ShowRecorderDialog() override;
  void HideRecorderDialog() override;
  void FreeRecorderDialog() override;
  void CreateToolbar() override;
  TWinControl* ToolbarPanel() override { return p_toolbar ? p_toolbar->ToolbarPanel : nullptr; }
  TWinControl* ToolbarWindow() override { return p_toolbar.get(); }
  void FreeToolbar() override;
  bool SpeedEditFocused() override { return p_toolbar && p_toolbar->EditSpeed->Focused(); }
  TEdit* SpeedEdit() const override { return p_toolbar ? p_toolbar->EditSpeed : nullptr; }

  // Made on first need; nullptr before.
  TFormInformationWindow* InformationWindow() const { return p_information.get(); }
  TFormMicroSimPlaylist* PlayTab() const { return p_playTab.get(); }
  // The editor window holding the play tab; nullptr before, or when the
  // plug-in object is not Swarmcast's own (the tab then shows alone).
  TFormMicroSimSettings* Editor() const { return p_editor.get(); }
  TFormMicroSimToolbar* Toolbar() const { return p_toolbar.get(); }
  TFormTrafficRecorderSettings* RecorderDialog() const { return p_recorder.get(); }
  // Nothing of the plug-in opens it yet; made on first call.
  TFormMicroSimObjectTracking& ObjectTrackingWindow();

 private:
  TSwarmcastForWindows& p_swarmcast;
  TSwarmcastPlayerForWindows* p_player;
  Owned<TFormInformationWindow> p_information;
  Owned<TFormMicroSimObjectTracking> p_tracking;
  Owned<TFormMicroSimPlaylist> p_playTab;
  // Goes before the play tab, handing its panel back.
  Owned<TFormMicroSimSettings> p_editor;
  Owned<TFormMicroSimToolbar> p_toolbar;
  Owned<TFormTrafficRecorderSettings> p_recorder;
  mutable TPlaylistItem p_shownItem;

  TFormInformationWindow& Information();
  TPlaylistControlItem* ItemOf(const SimulationClass* aSimulation) const;
};
