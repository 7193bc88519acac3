// The play tab: the playlist of simulations on a timeline (one item per
// simulation, in playlist order) and in a table, and the play controls. The
// tab owns the plug-in's one playlist, which it makes the play clock's
// active one; the plug-in object calls UpdateFormPaint after every change of
// the clock so that the timeline's position, the playback time and the
// speed follow it. The editor window shows WholePanel on its play page.
#pragma once

#include <memory>
#include <string>

#include "Korvan/ZqUltimateButton.h"
#include "PlaylistUnit.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "model/MicroSimAnimation.h"
#include "shell/SwarmcastPlayerForWindows.h"

struct IZqProjectForRoad;

class TFormMicroSimPlaylist : public TForm {
 public:
  // Columns of the table.
  enum : int { COL_NAME, COL_START, COL_LENGTH, COL_SCALED_START, COL_SCALED_LENGTH, COL_SCALE, COL_DELETE };
  static constexpr TColor MONEY_GREEN = 0xC0DCC0;
  static constexpr TColor32 PLAYING_BAR = 0xFFA00000;
  static constexpr TColor32 STOPPED_BAR = 0xFF000000;

  // With a project open the tab makes its playlist and timeline; without
  // one (or without the plug-in object) it stays empty and disabled.
  TFormMicroSimPlaylist(TComponent* aOwner, TSwarmcastPlayerForWindows* aSwarmcast);
  ~TFormMicroSimPlaylist() override;

  // ---- for the editor window and the player core
  // A simulation not yet in the playlist joins it with a timeline item.
  void AddToPlayList(SimulationClass* aSimulation);
  // Before the simulation is unloaded: out of the playlist, and stopped.
  void UpdateFromUnload(SimulationClass* aSimulation);
  // Stops and empties the playlist, the table and the timeline.
  void ResetPlayList();
  // ResetPlayList, then the playlist and the clock are let go.
  void FreePlayList();
  // In step with the play clock.
  void UpdateFormPaint();
  // Out of the playlist, under the moving-model lock; aReset puts the
  // simulation's models back.
  void DelFromPlayList(SimulationClass* aSimulation, bool aReset);
  // The enabling of the controls.
  void UpdateControls();

  // The playback time text of a timeline's total duration and position
  // (hundredths of a playlist unit) at aSpeed per cent; empty for speed 0.
  static std::string PlaybackTimeText(int32_t aTotalDuration, int32_t aPosition, double aSpeed);
  // The simulation of a table row.
  SimulationClass* RowSimulation(PVirtualNode aNode) const;

  // The tab's playlist, active on the clock while the tab has it.
  PlayListClass* PlayList = nullptr;
  std::unique_ptr<TPlayListControl> PlayListControl;
  bool tUnitReadOnly = false;

  TPanel* WholePanel;
  TPanel* ToolbarPanel;
  TZqUltimateButton* BtPrevStep;
  TZqUltimateButton* BtPlay;
  TZqUltimateButton* BtPause;
  TZqUltimateButton* BtStop;
  TZqUltimateButton* BtNextStep;
  TZqUltimateButton* BtLoop;
  TZqUltimateButton* btNoTraffic;
  TLabel* SpeedLabel;
  TZqFloatSpinEdit* SpeedSpinEdit;
  TLabel* PlaybackLabel;
  TLabel* PlaybackTimeLabel;
  TPanel* MainPanel;
  TPanel* PlaylistPanel;
  TSplitter* Splitter1;
  TPanel* BottomPanel;
  TPageControl* PageControl1;
  TTabSheet* OverviewSheet;
  TPanel* OverviewPanel;
  TTabSheet* DetailEditingSheet;
  TVirtualStringTree* TreeViewSim;
  TImageList* ImageList;
  TPopupMenu* ScalePopupMenu;
  TPopupMenu* VisiblePopupMenu;

 private:
  TSwarmcastPlayerForWindows* p_swarmcast;
  Owned<PlayListClass> p_ownedPlayList;
  IZqProjectForRoad* project = nullptr;
  AnimationClass* Anim = nullptr;
  std::shared_ptr<IVTEditLink> p_currentEditLink;
  std::string ScaleDisplayText;
  SimulationClass* ScalePopupMenuSimulation = nullptr;
  SimulationClass* VisiblePopupMenuSimulation = nullptr;
  int VisiblePopupMenuControlItemIndex = -1;
  PVirtualNode p_pressedCross = nullptr;
  // Set while the tab writes its speed box from the clock.
  bool p_showingSpeed = false;

  void BuildControls();
  void DetachPlayList();
  void BuildPictures();
  void SetProjectChanged();
  void UpdateAnimationLength();
  void FillTable();
  void WritePlaybackTime();
  void PlayStatusChanged();
  int PlayStatus() const;
  void SetPlayStatus(int aStatus);
  // The simulation's timeline item.
  TPlaylistControlItem* ItemOf(const SimulationClass* aSimulation) const;
  void UpdateItemDuration(const SimulationClass& aSimulation);
  // The scale unit aUnit for the simulation, keeping its scaled start.
  void ApplyTimeScale(SimulationClass& aSimulation, int aUnit);

  void SoloButtonClick(TObject* aItem);
  void TimeButtonClick(TObject* aItem);
  void DeleteButtonClick(TObject* aItem);
  void VisibleMenuChoice(int aChoice);
  void ScaleMenuChoice(int aUnit);
  void TimelinePositionChange();
  void TimelineItemPositionChange(TObject* aItem);

  void TreeGetText(PVirtualNode aNode, TColumnIndex aColumn, std::string& aText) const;
  void TreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void TreeCreateEditor(PVirtualNode aNode, TColumnIndex aColumn, std::shared_ptr<IVTEditLink>& aLink);
  bool CanEdit(TColumnIndex aColumn) const;
  void TreeMouseDown(int aX, int aY);
  void TreeMouseUp(int aX, int aY);
};
