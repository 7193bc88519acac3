/*
 * Runs the playlist window: a toolbar, a timeline and an editable table, which show the same
 * simulations and steer one animation clock. The form owns the playlist and registers it with the
 * clock, and the timeline items and table rows carry bare simulation pointers as their data. An
 * edit changes the simulation first, then the playlist length, then the clock's length, and last
 * the other views. Player changes come back through the status handler and UpdateFormPaint. Rows
 * and items must go before a simulation does, and the playlist must be detached from the clock
 * before the form is freed.
 */
#include "MicroSimPlaylist.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "MicroSimPlayButtons.h"
#include "SwarmcastResIDs.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqEditLinks.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimWindows.h"

namespace {

// Unit numbers run from 0 to 8 and double as menu positions, combo positions and indexes into the
// unit tables, so these must keep one order.
constexpr int TIME_UNITS = 9;
// These are also the positions in the visibility menu and the offsets from its first text.
constexpr int VISIBLE_NORMAL = 0, VISIBLE_INVISIBLE = 1, VISIBLE_SOLO = 2;
// Pictures of the image list.
constexpr int RED_CROSS = 0, GREY_CROSS = 1;

// A 16 × 16 picture of a cross, or of a pin.
Owned<TBitmap> Cross(TColor aColour) {
  auto picture = Create<TBitmap>(16, 16);
  picture->Fill(TRGBA{255, 255, 255, 0});
  // Each of the ten rows sets two neighbouring pixels per stroke, mirrored about the middle: row 3
  // gets columns 3 and 4, and 12 and 11.
  for (int i = 3; i < 13; ++i)
    for (int d = 0; d < 2; ++d) {
      picture->SetPixelColor(i + d, i, aColour);
      picture->SetPixelColor(15 - i - d, i, aColour);
    }
  return picture;
}

Owned<TBitmap> Pin(TColor aColour) {
  auto picture = Create<TBitmap>(16, 16);
  picture->Fill(TRGBA{255, 255, 255, 0});
  // The head is a block of 6 × 6 pixels, and the needle a single column of six below it.
  for (int y = 2; y < 8; ++y)
    for (int x = 5; x < 11; ++x) picture->SetPixelColor(x, y, aColour);
  for (int y = 8; y < 14; ++y) picture->SetPixelColor(7, y, aColour);
  return picture;
}

std::string FormatTimeValue(double aValue, TimeUnitType aUnit) {
  // Shows at most three decimals and drops trailing zeros, so 2.50 gives 2.5 before the unit.
  return FormatFloat("0.###", aValue) + IDS_ABBR_TUNIT(aUnit);
}

}  // namespace

// ------------------------------------------------------------ creation

TFormMicroSimPlaylist::TFormMicroSimPlaylist(TComponent* aOwner, TSwarmcastPlayerForWindows* aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormMicroSimPlaylist");
  SetCaption("MicroSimulation Playlist");
  SetClientWidth(760);
  SetClientHeight(420);
  // Comes before the player is looked at, because the code below fills these controls, and
  // UpdateControls needs them even when there is no player.
  BuildControls();

  IZqApplicationServices* services = p_swarmcast ? p_swarmcast->ApplicationService() : nullptr;
  project = services ? services->GetProject() : nullptr;
  Anim = p_swarmcast ? &p_swarmcast->Animation() : nullptr;
  // Without a project or a clock the window has no playlist and no timeline; the other methods
  // test for that, and the controls stay disabled.
  if (project && Anim) {
    Anim->p_OnPlayStatusChange = [this](TObject*) { PlayStatusChanged(); };
    p_ownedPlayList = Create<PlayListClass>();
    // Set while PlayList is still null, so the box's change handler returns early and neither sets
    // the player's speed nor marks the project as changed.
    SpeedSpinEdit->SetValue(100);
    PlayList = p_ownedPlayList.get();
    Anim->AddPlayList(PlayList);
    Anim->SetActivePlayList(PlayList);
    // The timeline doesn't exist yet at this point, which is why PlayStatusChanged tests for it.
    SetPlayStatus(AnimationClass::Stopped);
    ScaleDisplayText = SwarmcastText(TEXT_SCALE_DISPLAY);

    PlayListControl = std::make_unique<TPlayListControl>(PlaylistPanel);
    TFont font = GetFont();
    font.Style = {fsBold};
    PlayListControl->SetItemFont(font);
    PlayListControl->SetPreviewPaintBoxParent(OverviewPanel);
    PlayListControl->OnPositionChange = [this](TObject*) { TimelinePositionChange(); };
    PlayListControl->OnDurationChange = [this](TObject*) { WritePlaybackTime(); };
    PlayListControl->OnItemPositionChange = [this](TObject* item) { TimelineItemPositionChange(item); };
    WritePlaybackTime();

    // The loop number is captured by value, so each menu item hands its own unit to
    // ScaleMenuChoice.
    for (int i = 0; i < TIME_UNITS; ++i) {
      auto* item = CreateComponent<TMenuItem>(ScalePopupMenu);
      item->SetName("ScalePopupMenuItem" + std::to_string(i + 1));
      item->SetCaption(IDS_UNIT_STRINGS(i));
      item->SetRadioItem(true);
      item->SetGroupIndex(1);
      item->OnClick = [this, i](TObject*) { ScaleMenuChoice(i); };
      ScalePopupMenu->GetItems()->Add(item);
    }
    for (int i = 0; i < 3; ++i) {
      auto* item = CreateComponent<TMenuItem>(VisiblePopupMenu);
      item->SetName("VisiblePopupMenuItem" + std::to_string(i + 1));
      item->SetCaption(SwarmcastText(TEXT_VISIBLE_NORMAL + i));
      item->SetRadioItem(true);
      item->SetGroupIndex(1);
      item->OnClick = [this, i](TObject*) { VisibleMenuChoice(i); };
      VisiblePopupMenu->GetItems()->Add(item);
    }
  }
  UpdateControls();
  UpdateAnimationLength();
  FillTable();
  // Stops before the delete column, which shows a picture and has no heading.
  for (int i = COL_NAME; i <= COL_SCALE; ++i)
    TreeViewSim->GetHeader().GetColumns()[i]->SetText(SwarmcastText(TEXT_COLUMN_SIMULATION + i));
}

TFormMicroSimPlaylist::~TFormMicroSimPlaylist() {
  // First the clock lets go of the playlist and of the handler that captures this form. The edit
  // is then cancelled while the tree still exists, and the timeline goes before the panels it was
  // built on.
  DetachPlayList();
  TreeViewSim->CancelEditNode();
  p_currentEditLink.reset();
  PlayListControl.reset();
}

void TFormMicroSimPlaylist::BuildControls() {
  WholePanel = CreateControl<TPanel>(this, this, "WholePanel", 0, 0, 760, 420);
  WholePanel->SetAlign(alClient);
  WholePanel->SetBevelOuter(bvNone);
  ToolbarPanel = CreateControl<TPanel>(this, WholePanel, "ToolbarPanel", 0, 0, 760, 40);
  ToolbarPanel->SetAlign(alTop);
  ToolbarPanel->SetColor(clHighlight);
  using T = TFormMicroSimPlaylist;
  // Play and pause share group 1, so pressing one releases the other. Loop and no-traffic have
  // groups of their own and toggle independently; group 0 makes plain buttons.
  CreatePlayButtons<T>(*this, ToolbarPanel, {akLeft, akTop},
                       {{&T::BtPrevStep, "BtPrevStep", 5, 0, "Previous step"},
                        {&T::BtPlay, "BtPlay", 39, 1, SwarmcastText(TEXT_PLAY)},
                        {&T::BtPause, "BtPause", 73, 1, SwarmcastText(TEXT_PAUSE)},
                        {&T::BtStop, "BtStop", 107, 0, SwarmcastText(TEXT_STOP_PLAY)},
                        {&T::BtNextStep, "BtNextStep", 141, 0, "Next step"},
                        {&T::BtLoop, "BtLoop", 175, 2, SwarmcastText(TEXT_LOOP)},
                        {&T::btNoTraffic, "btNoTraffic", 209, 83, SwarmcastText(TEXT_NO_TRAFFIC)}});
  SpeedLabel = CreateControl<TLabel>(this, ToolbarPanel, "SpeedLabel", 250, 13, 50, 13);
  SpeedLabel->SetAlignment(taRightJustify);
  SpeedLabel->SetCaption(SwarmcastText(TEXT_SPEED));
  SpeedSpinEdit = CreateControl<TZqFloatSpinEdit>(this, ToolbarPanel, "SpeedSpinEdit", 305, 10, 74, 21);
  SpeedSpinEdit->SetDecimals(0);
  SpeedSpinEdit->SetIncrement(10);
  SpeedSpinEdit->SetMaxValue(10000);
  SpeedSpinEdit->SetEnforceRange(true);
  SpeedSpinEdit->SetSuffix("%");
  SpeedSpinEdit->SetValue(100);
  SpeedSpinEdit->SetHint("Change Playback's Speed");
  SpeedSpinEdit->SetShowHint(true);
  PlaybackLabel = CreateControl<TLabel>(this, ToolbarPanel, "PlaybackLabel", 385, 13, 80, 13);
  PlaybackLabel->SetAlignment(taRightJustify);
  PlaybackLabel->SetCaption(SwarmcastText(TEXT_PLAYBACK_TIME));
  PlaybackTimeLabel = CreateControl<TLabel>(this, ToolbarPanel, "PlaybackTimeLabel", 470, 13, 314, 13);
  // The text changes with the clock, and a fixed width keeps the label from resizing with it.
  PlaybackTimeLabel->SetAutoSize(false);

  BottomPanel = CreateControl<TPanel>(this, WholePanel, "BottomPanel", 0, 299, 760, 121);
  // The panel and then the splitter are docked at the bottom, which puts the splitter above the
  // panel it resizes; the main panel takes what is left.
  BottomPanel->SetAlign(alBottom);
  Splitter1 = CreateControl<TSplitter>(this, WholePanel, "Splitter1", 0, 295, 760, 4);
  Splitter1->SetAlign(alBottom);
  MainPanel = CreateControl<TPanel>(this, WholePanel, "MainPanel", 0, 40, 760, 255);
  MainPanel->SetAlign(alClient);
  PlaylistPanel = CreateControl<TPanel>(this, MainPanel, "PlaylistPanel", 4, 4, 752, 247);
  PlaylistPanel->SetAlign(alClient);
  PlaylistPanel->SetBevelOuter(bvNone);

  PageControl1 = CreateControl<TPageControl>(this, BottomPanel, "PageControl1", 4, 4, 752, 113);
  PageControl1->SetAlign(alClient);
  OverviewSheet = CreateComponent<TTabSheet>(this);
  OverviewSheet->SetName("OverviewSheet");
  OverviewSheet->SetPageControl(PageControl1);
  OverviewSheet->SetCaption(SwarmcastText(TEXT_OVERVIEW));
  OverviewPanel = CreateControl<TPanel>(this, OverviewSheet, "OverviewPanel", 0, 0, 744, 85);
  OverviewPanel->SetAlign(alClient);
  OverviewPanel->SetBevelOuter(bvNone);
  DetailEditingSheet = CreateComponent<TTabSheet>(this);
  DetailEditingSheet->SetName("DetailEditingSheet");
  DetailEditingSheet->SetPageControl(PageControl1);
  DetailEditingSheet->SetCaption(SwarmcastText(TEXT_DETAILED_EDITING));
  PageControl1->SetActivePage(DetailEditingSheet);

  // The tree takes its image list below, so the pictures have to be made first.
  BuildPictures();
  TreeViewSim = CreateControl<TVirtualStringTree>(this, DetailEditingSheet, "TreeViewSim", 0, 0, 744, 85);
  TreeViewSim->SetAlign(alClient);
  TreeViewSim->SetImages(ImageList);
  TVirtualTreeOptions& options = TreeViewSim->GetTreeOptions();
  options.MiscOptions = {toEditable, toGridExtensions, toEditOnClick};
  options.PaintOptions = {toShowHorzGridLines, toShowVertGridLines, toFullVertGridLines};
  options.SelectionOptions = {toExtendedFocus};
  TVTHeader& header = TreeViewSim->GetHeader();
  header.SetOptions({hoColumnResize, hoDrag, hoVisible});
  // Indexed by column number from the name column to the delete column; a new column needs a width
  // here as well.
  const int widths[] = {160, 70, 70, 110, 110, 140, 40};
  for (int i = COL_NAME; i <= COL_DELETE; ++i) {
    TVirtualTreeColumn* column = header.GetColumns().Add();
    column->SetWidth(widths[i]);
  }
  header.GetColumns()[COL_DELETE]->SetAlignment(taCenter);
  TreeViewSim->OnGetText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column, TVSTTextType,
                                  std::string& text) { TreeGetText(node, column, text); };
  TreeViewSim->OnNewText = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                  const std::string& text) { TreeNewText(node, column, text); };
  // The tree asks here before it opens an editor, so CanEdit is the one rule for both clicks and
  // the focus handler below.
  TreeViewSim->OnEditing = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex column, bool& allowed) {
    allowed = CanEdit(column);
  };
  TreeViewSim->OnCreateEditor = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                       std::shared_ptr<IVTEditLink>& link) { TreeCreateEditor(node, column, link); };
  // The form shares the open editor's link; both ways of ending an edit let it go.
  TreeViewSim->OnEdited = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { p_currentEditLink.reset(); };
  TreeViewSim->OnEditCancelled = [this](TBaseVirtualTree*, TColumnIndex) { p_currentEditLink.reset(); };
  TreeViewSim->OnFocusChanged = [this](TBaseVirtualTree*, PVirtualNode node, TColumnIndex column) {
    // The focus can also move to no row, and then there is nothing to select or edit.
    if (!node) return;
    TreeViewSim->SetSelected(node, true);
    // Moving the focus to an editable cell opens its editor at once, unless another edit is still
    // running.
    if (CanEdit(column) && !TreeViewSim->IsEditing()) TreeViewSim->EditNode(node, column);
  };
  TreeViewSim->OnGetImageIndex = [this](TBaseVirtualTree*, PVirtualNode node, TVTImageKind kind, TColumnIndex column,
                                        bool&, int& index) {
    if (column != COL_DELETE || kind == ikState || kind == ikOverlay) return;
    // An unselected row shows the red cross. The selected row shows the grey one, which turns red
    // while the mouse button is held on it.
    index = TreeViewSim->GetSelected(node) && p_pressedCross != node ? GREY_CROSS : RED_CROSS;
  };
  TreeViewSim->OnBeforeCellPaint = [this](TBaseVirtualTree*, TZqCanvas& canvas, PVirtualNode, TColumnIndex column,
                                          const TRect& rect) {
    // Green marks the value cells that can't be edited. The scale column joins them while the
    // player isn't stopped, in step with CanEdit.
    const bool green = column == COL_NAME || column == COL_LENGTH || column == COL_SCALED_START ||
                       column == COL_SCALED_LENGTH || (column == COL_SCALE && tUnitReadOnly);
    if (!green) return;
    canvas.GetBrush().Color = MONEY_GREEN;
    canvas.GetBrush().Style = bsSolid;
    canvas.FillRect(rect);
  };
  TreeViewSim->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { TreeMouseDown(x, y); };
  TreeViewSim->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) { TreeMouseUp(x, y); };

  ScalePopupMenu = CreateComponent<TPopupMenu>(this);
  ScalePopupMenu->SetName("ScalePopupMenu");
  VisiblePopupMenu = CreateComponent<TPopupMenu>(this);
  VisiblePopupMenu->SetName("VisiblePopupMenu");

  BtPlay->OnClick = [this](TObject*) {
    if (!p_swarmcast) return;
    p_swarmcast->PlayMicroSimAnimation();
    // Reads the state back from the player, so the button shows what really happened and not
    // merely that it was clicked.
    UpdateControls();
  };
  BtPause->OnClick = [this](TObject*) {
    if (!p_swarmcast) return;
    p_swarmcast->PauseMicroSimAnimation();
    SetPlayStatus(AnimationClass::Paused);
  };
  BtStop->OnClick = [this](TObject*) {
    if (!p_swarmcast) return;
    p_swarmcast->StopMicroSimAnimation();
    UpdateControls();
  };
  BtPrevStep->OnClick = [this](TObject*) {
    if (p_swarmcast) p_swarmcast->PrevStepMicroSimAnimation();
  };
  BtNextStep->OnClick = [this](TObject*) {
    if (p_swarmcast) p_swarmcast->NextStepMicroSimAnimation();
  };
  BtLoop->OnClick = [this](TObject*) {
    if (p_swarmcast) p_swarmcast->SetLoop(BtLoop->GetDown());
    SetProjectChanged();
  };
  // The player core reads the button at its next refresh.
  btNoTraffic->OnClick = [this](TObject*) { SetProjectChanged(); };
  SpeedSpinEdit->OnChange = [this](TObject*) {
    // UpdateFormPaint writes the player's own speed into the box under p_showingSpeed; without
    // this test that would be sent back as a user's change and mark the project.
    if (p_showingSpeed || !PlayList || !p_swarmcast) return;
    p_swarmcast->SetSpeed(SpeedSpinEdit->GetValue());
    WritePlaybackTime();
    SetProjectChanged();
  };
}

void TFormMicroSimPlaylist::BuildPictures() {
  ImageList = CreateComponent<TImageList>(this);
  ImageList->SetName("ImageList");
  // The order of adding gives the picture numbers, so red must come first and grey second to match
  // the constants.
  ImageList->Add(*Cross(clRed));
  ImageList->Add(*Cross(clGray));
  ImageList->Add(*Pin(clRed));
}

// ------------------------------------------------------------ helpers

std::string TFormMicroSimPlaylist::PlaybackTimeText(int32_t aTotalDuration, int32_t aPosition, double aSpeed) {
  // A zero speed would divide by zero below; the empty text tells WritePlaybackTime to leave the
  // label as it is.
  if (aSpeed == 0) return "";
  // Durations come in hundredths of a second and the speed in percent: 6000 at 200 gives 60 / 2 =
  // 30 seconds of real playing time.
  const double total = aTotalDuration / 100.0 / (aSpeed / 100);
  const double now = aPosition / 100.0 / (aSpeed / 100);
  if (total == 0) return "00:00 / 00:00";
  // A row applies to totals strictly above its limit in seconds. Both times are counted in the
  // base unit and then split into a major and a minor part.
  struct TRow {
    double above;
    TimeUnitType base, major, minor;
    int64_t majorDiv;     // major = n div majorDiv
    int64_t minorMod;     // minor = (n mod minorMod) div minorDiv
    int64_t minorDiv;
  };
  // Ordered from the longest limit down, since the first match wins. A total of 90 seconds takes
  // the row above 60: 90 / 60 gives 1 minute and 90 % 60 gives 30 seconds. Exactly 60 seconds
  // falls to the next row and shows as 60 seconds and 0 milliseconds.
  static const TRow rows[] = {
      {31536000, _day, _year, _month, 365, 365, 30}, {2592000, _day, _month, _day, 30, 30, 1},
      {86400, _hour, _day, _hour, 24, 24, 1},        {3600, _minute, _hour, _minute, 60, 60, 1},
      {60, _second, _minute, _second, 60, 60, 1},     {1, _millisecond, _second, _millisecond, 1000, 1000, 1},
      {0.001, _microsecond, _millisecond, _microsecond, 1000, 1000, 1},
      {0.000001, _nanosecond, _microsecond, _nanosecond, 1000, 1000, 1}};
  auto count = [](double aSeconds, TimeUnitType aBase) {
    // Rounds to the nearest count, because plain truncation could lose a whole unit to a tiny
    // floating-point error.
    return static_cast<int64_t>(std::nearbyint(aSeconds / UNIT_TO_SEC_RATIO[aBase]));
  };
  char text[160];
  for (const TRow& row : rows) {
    if (!(total > row.above)) continue;
    // The position uses the row chosen by the total, so both halves of the text have the same
    // units.
    const int64_t n = count(now, row.base), m = count(total, row.base);
    // Held as strings so that the character pointers stay valid through the formatting call.
    const std::string major = IDS_CHAR_TUNIT(row.major), minor = IDS_CHAR_TUNIT(row.minor);
    std::snprintf(text, sizeof text, "%" PRId64 "%s %" PRId64 "%s / %" PRId64 "%s %" PRId64 "%s", n / row.majorDiv,
                  major.c_str(), n % row.minorMod / row.minorDiv, minor.c_str(), m / row.majorDiv, major.c_str(),
                  m % row.minorMod / row.minorDiv, minor.c_str());
    return text;
  }
  // Reached when no row fits, that is for totals of a microsecond or less; there is no smaller
  // unit to split off.
  const std::string ns = IDS_CHAR_TUNIT(_nanosecond);
  std::snprintf(text, sizeof text, "%" PRId64 "%s / %" PRId64 "%s", count(now, _nanosecond), ns.c_str(),
                count(total, _nanosecond), ns.c_str());
  return text;
}

SimulationClass* TFormMicroSimPlaylist::RowSimulation(PVirtualNode aNode) const {
  // The node stores only the pointer that FillTable gave it, so rows must be cleared before their
  // simulation can go away.
  return aNode ? *TreeViewSim->GetNodeData<SimulationClass*>(aNode) : nullptr;
}

void TFormMicroSimPlaylist::SetProjectChanged() {
  if (IZqApplicationServices* services = p_swarmcast ? p_swarmcast->ApplicationService() : nullptr)
    services->SetProjectChanged(true);
}

// With no clock, as after FreePlayList, the window counts as stopped.
int TFormMicroSimPlaylist::PlayStatus() const { return Anim ? Anim->GetPlayStatus() : AnimationClass::Stopped; }

void TFormMicroSimPlaylist::SetPlayStatus(int aStatus) {
  if (Anim) Anim->UpdatePlayStatus(aStatus);
}

void TFormMicroSimPlaylist::UpdateAnimationLength() {
  // The clock keeps its own copy of the length, so this must follow each change of the playlist's
  // length.
  if (Anim && PlayList) Anim->p_Length = PlayList->p_Length;
}

TPlaylistControlItem* TFormMicroSimPlaylist::ItemOf(const SimulationClass* aSimulation) const {
  // Finds the item by the simulation pointer stored as its data; null when there is no timeline or
  // no such item.
  return PlayListControl ? PlayListControl->FindControlByData(aSimulation) : nullptr;
}

void TFormMicroSimPlaylist::UpdateItemDuration(const SimulationClass& aSimulation) {
  // The timeline shows scaled time, so the duration is divided by the scale: 120 at a scale of 60
  // is drawn as 2.
  if (TPlaylistControlItem* item = ItemOf(&aSimulation))
    item->SetDuration(TimelineValue(aSimulation.GetDuration() / aSimulation.GetTimeScale()));
}

// The scale is the chosen unit over the simulation's own unit, both in seconds: minutes over
// seconds gives 60 / 1 = 60. PlayList must not be null here; both callers test it.
void TFormMicroSimPlaylist::ApplyTimeScale(SimulationClass& aSimulation, int aUnit) {
  // Read before the scale changes and put back afterwards, so that a new unit changes the length
  // but leaves the start on the timeline where it was.
  const double scaledStart = aSimulation.GetScaledStart();
  aSimulation.SetTimeScale(UNIT_TO_SEC_RATIO[aUnit] / UNIT_TO_SEC_RATIO[aSimulation.GetTimeUnit()]);
  aSimulation.UpdateScaledTimeUnit();
  aSimulation.SetScaledStart(scaledStart);
  // The playlist's length comes first, because the next call copies it to the clock.
  PlayList->UpdateLength();
  UpdateAnimationLength();
}

// ------------------------------------------------------------ enabling and the clock

void TFormMicroSimPlaylist::UpdateControls() {
  // An empty playlist disables the playing controls and the table alike.
  const bool filled = p_swarmcast && PlayList && PlayList->Count() > 0;
  for (TControl* control : std::initializer_list<TControl*>{BtPlay, BtStop, BtPause, BtLoop, SpeedSpinEdit,
                                                            TreeViewSim})
    control->SetEnabled(filled);
  const double time = p_swarmcast ? p_swarmcast->GetPlayTime() : 0;
  // Stepping forward needs time left before the end, and stepping back needs time already played.
  BtNextStep->SetEnabled(filled && Anim && Anim->p_Length > time);
  BtPrevStep->SetEnabled(filled && time > 0);
  // With nothing to play, the toggle buttons keep the state they have.
  if (!filled) return;
  BtLoop->SetDown(p_swarmcast->GetLoop());
  BtPlay->SetDown(p_swarmcast->IsMicroSimAnimationPlaying());
  BtPause->SetDown(p_swarmcast->IsMicroSimAnimationPaused());
}

void TFormMicroSimPlaylist::PlayStatusChanged() {
  const bool filled = PlayList && PlayList->Count() > 0;
  // Called by the clock when its status changes, whoever caused it, so the buttons and the bar
  // colour follow the player as well as this window.
  switch (PlayStatus()) {
    case AnimationClass::Playing:
      if (!filled) break;
      BtPlay->SetDown(true);
      if (PlayListControl) PlayListControl->SetPositionBarColor(PLAYING_BAR);
      break;
    case AnimationClass::Paused:
      if (!filled) break;
      BtPause->SetDown(true);
      if (PlayListControl) PlayListControl->SetPositionBarColor(STOPPED_BAR);
      break;
    // Stopping releases both buttons and takes the position bar back to the start, even when the
    // playlist is empty.
    default:
      BtPlay->SetDown(false);
      BtPause->SetDown(false);
      if (PlayListControl) {
        PlayListControl->SetPosition(0);
        PlayListControl->SetPositionBarColor(STOPPED_BAR);
      }
  }
}

void TFormMicroSimPlaylist::UpdateFormPaint() {
  // Paused counts as read-only too: the unit can change only while the player is stopped.
  const bool readOnly = PlayStatus() != AnimationClass::Stopped;
  // Acts only when the state flips, so a repeated refresh doesn't repaint the table or disturb an
  // open editor.
  if (readOnly != tUnitReadOnly) {
    tUnitReadOnly = readOnly;
    if (readOnly && TreeViewSim->IsEditing()) TreeViewSim->EndEditNode();
    TreeViewSim->Invalidate();
    if (PlayListControl) PlayListControl->UpdateControl();
  }
  if (!PlayListControl || !p_swarmcast) return;
  const double length = p_swarmcast->GetLength();
  // The play time may lie past the end, and the bar is held at the length.
  PlayListControl->SetPosition(TimelineValue(std::min(p_swarmcast->GetPlayTime(), length)));
  WritePlaybackTime();
  if (p_swarmcast->GetSpeed() != SpeedSpinEdit->GetValue()) {
    // Marks the change as coming from the player, so the box's handler ignores it. The scope guard
    // clears the mark even if setting the value throws.
    p_showingSpeed = true;
    const TZqScopeExit shown([this] { p_showingSpeed = false; });
    SpeedSpinEdit->SetValue(p_swarmcast->GetSpeed());
    // The text goes by the box's speed.
    WritePlaybackTime();
  }
}

void TFormMicroSimPlaylist::WritePlaybackTime() {
  if (PlayListControl) {
    const std::string text = PlaybackTimeText(PlayListControl->TotalDuration(), PlayListControl->GetPosition(),
                                              SpeedSpinEdit->GetValue());
    // An empty text means a speed of zero, and the last caption stays.
    if (!text.empty()) PlaybackTimeLabel->SetCaption(text);
  }
  // Runs with or without a timeline, since the step buttons depend on the play time.
  UpdateControls();
}

// ------------------------------------------------------------ the playlist

void TFormMicroSimPlaylist::AddToPlayList(SimulationClass* aSimulation) {
  // A simulation already in the list is left as it is, so adding it twice makes no second row or
  // item.
  if (!PlayList || !aSimulation) return;
  const int remembered = PlayStatus();
  if (!PlayList->Contains(aSimulation)) {
    // Playing is paused while the list and the views are changed; the last line of the method
    // brings the earlier status back.
    if (remembered == AnimationClass::Playing) SetPlayStatus(AnimationClass::Paused);
    PlayList->AddSimulation(aSimulation);
    TPlaylistControlItem* item = PlayListControl->NewItem();
    item->SetName(aSimulation->GetName());
    item->SetStart(TimelineValue(aSimulation->GetScaledStart()));
    item->SetDuration(TimelineValue(aSimulation->GetDuration() / aSimulation->GetTimeScale()));
    // This pointer is what ItemOf searches for and what the button handlers cast back to a
    // simulation.
    item->SetData(aSimulation);
    item->SetEnabled(aSimulation->GetVisible());
    item->NewCustomButton("solo", "solo_disabled", [this](TObject* sender) { SoloButtonClick(sender); },
                          [](TObject*, bool&) {});
    // The time button is allowed only while stopped, the same rule as for the scale column of the
    // table.
    item->NewCustomButton("time", "time_disabled", [this](TObject* sender) { TimeButtonClick(sender); },
                          [this](TObject*, bool& allowed) { allowed = PlayStatus() == AnimationClass::Stopped; });
    item->NewCustomButton("delete", "", [this](TObject* sender) { DeleteButtonClick(sender); },
                          [](TObject*, bool&) {});
    item->UpdateControl();
    PlayListControl->FitToWidth();
    UpdateControls();
    UpdateAnimationLength();
    FillTable();
    if (p_swarmcast) p_swarmcast->UpdatePlayForms();
    SetProjectChanged();
  }
  if (PlayStatus() != remembered) SetPlayStatus(remembered);
}

void TFormMicroSimPlaylist::DelFromPlayList(SimulationClass* aSimulation, bool aReset) {
  if (!PlayList || !aSimulation || !PlayList->Contains(aSimulation)) return;
  // Starts out empty and takes the player's lock only if there is a player. The mutex is
  // recursive, so a thread that already holds it can come in again.
  std::unique_lock<std::recursive_mutex> lock;
  if (p_swarmcast) lock = std::unique_lock<std::recursive_mutex>(p_swarmcast->MovingModelCriticalSection());
  const int remembered = PlayStatus();
  // Whatever fails below, the lock goes and the status comes back.
  const TZqScopeExit restore([&] {
    // The lock is released before the status is set, so what the status change sets off runs
    // without it. An emptied list ends as stopped, whatever the status was before.
    if (lock.owns_lock()) lock.unlock();
    if (PlayStatus() != remembered) SetPlayStatus(remembered);
    if (PlayList && PlayList->Count() == 0) SetPlayStatus(AnimationClass::Stopped);
  });
  // The rows hold the simulation's pointer, so the edit and the rows go before the simulation is
  // reset or removed; FillTable rebuilds them from what remains.
  TreeViewSim->CancelEditNode();
  TreeViewSim->Clear();
  p_pressedCross = nullptr;
  if (aReset) aSimulation->Reset();
  if (remembered == AnimationClass::Playing) SetPlayStatus(AnimationClass::Paused);
  PlayList->RemoveSimulation(aSimulation);
  // The item is found by the simulation's pointer and freed; that pointer serves only as a key
  // here.
  if (TPlaylistControlItem* item = ItemOf(aSimulation)) TObjectFree{}(item);
  UpdateControls();
  UpdateAnimationLength();
  FillTable();
  if (p_swarmcast) p_swarmcast->UpdatePlayForms();
  SetProjectChanged();
}

void TFormMicroSimPlaylist::UpdateFromUnload(SimulationClass* aSimulation) {
  if (!PlayList || !PlayList->Contains(aSimulation)) return;
  DelFromPlayList(aSimulation, false);
  // DelFromPlayList restores the earlier status when other simulations remain, so stopping has to
  // come after it.
  if (PlayStatus() != AnimationClass::Stopped) SetPlayStatus(AnimationClass::Stopped);
}

void TFormMicroSimPlaylist::ResetPlayList() {
  // The clock is stopped before the list under it is emptied.
  if (PlayStatus() != AnimationClass::Stopped && p_swarmcast) SetPlayStatus(AnimationClass::Stopped);
  TreeViewSim->CancelEditNode();
  p_currentEditLink.reset();
  TreeViewSim->Clear();
  p_pressedCross = nullptr;
  if (PlayList) {
    // The list holds bare pointers, so clearing it frees no simulation.
    PlayList->p_Simulations.clear();
    PlayList->UpdateLength();
  }
  if (PlayListControl) PlayListControl->Clear();
  if (p_swarmcast) p_swarmcast->UpdatePlayForms();
  UpdateControls();
}

void TFormMicroSimPlaylist::FreePlayList() {
  // Resetting and detaching both need PlayList and Anim, so the pointers are cleared last. The
  // playlist object itself stays with its owner until the form goes, and later calls find null and
  // do nothing.
  ResetPlayList();
  DetachPlayList();
  PlayList = nullptr;
  Anim = nullptr;
}

// The clock must not keep a playlist or a handler that go with the tab.
void TFormMicroSimPlaylist::DetachPlayList() {
  // After FreePlayList both are null, so the destructor's call passes through here without effect.
  if (!Anim || !PlayList) return;
  Anim->p_OnPlayStatusChange = nullptr;
  std::erase(Anim->p_Playlists, PlayList);
  // Another playlist may have become the active one, and that one is left alone.
  if (Anim->p_ActivePlayList == PlayList) Anim->p_ActivePlayList = nullptr;
}

// ------------------------------------------------------------ the timeline

void TFormMicroSimPlaylist::TimelinePositionChange() {
  // The timeline counts in hundredths, the player in whole units: a position of 1250 sets the play
  // time to 12.5.
  if (PlayList && p_swarmcast) p_swarmcast->SetPlayTime(PlayListControl->GetPosition() / 100.0);
  WritePlaybackTime();
}

void TFormMicroSimPlaylist::TimelineItemPositionChange(TObject* aItem) {
  auto* item = dynamic_cast<TPlaylistControlItem*>(aItem);
  if (!PlayList || !item) return;
  auto* simulation = static_cast<SimulationClass*>(item->GetData());
  simulation->SetScaledStart(item->GetStart() / 100.0);
  // Moving an item can change where the playlist ends, so its length and the clock's follow before
  // the table is rebuilt.
  PlayList->UpdateLength();
  UpdateAnimationLength();
  FillTable();
  SetProjectChanged();
}

void TFormMicroSimPlaylist::SoloButtonClick(TObject* aItem) {
  auto* item = dynamic_cast<TPlaylistControlItem*>(aItem);
  if (!item || !PlayList) return;
  // The menu answers through VisibleMenuChoice, which gets only the chosen entry, so the
  // simulation and its item number are remembered here.
  VisiblePopupMenuSimulation = static_cast<SimulationClass*>(item->GetData());
  VisiblePopupMenuControlItemIndex = PlayListControl->IndexOfItem(item);
  const int index = VisiblePopupMenuControlItemIndex;
  // Solo goes before the hidden state. A solo number below zero means that no item is solo, and
  // then only the visibility decides.
  const int checked = PlayList->p_Solo >= 0 && PlayList->p_Solo == index ? VISIBLE_SOLO
                      : !VisiblePopupMenuSimulation->GetVisible()         ? VISIBLE_INVISIBLE
                                                                          : VISIBLE_NORMAL;
  VisiblePopupMenu->GetItems()->GetItem(checked)->SetChecked(true);
  const TPoint at = Mouse->GetCursorPos();
  VisiblePopupMenu->Popup(at.X, at.Y);
}

void TFormMicroSimPlaylist::VisibleMenuChoice(int aChoice) {
  SimulationClass* simulation = VisiblePopupMenuSimulation;
  // The simulation may have left the playlist since the menu was opened; the pointer is only
  // compared, not followed, until this has passed.
  if (!simulation || !PlayList || !PlayList->Contains(simulation)) return;
  const int index = VisiblePopupMenuControlItemIndex;
  TPlaylistControlItem* own = PlayListControl->GetItem(index);
  auto forOthers = [&](bool aShow) {
    for (int i = 0; i < PlayListControl->ItemCount(); ++i) {
      if (i == index) continue;
      TPlaylistControlItem* other = PlayListControl->GetItem(i);
      static_cast<SimulationClass*>(other->GetData())->SetVisible(aShow);
      other->SetEnabled(aShow);
    }
  };
  auto showOwn = [&] {
    simulation->SetVisible(true);
    if (own) own->SetEnabled(true);
  };
  switch (aChoice) {
    case VISIBLE_SOLO:
      if (PlayList->p_Solo == index) break;
      // The chosen item is shown even if it was hidden before, and the others are hidden with
      // their items greyed.
      PlayList->SetSolo(index);
      showOwn();
      forOthers(false);
      break;
    case VISIBLE_NORMAL:
      if (PlayList->p_Solo >= 0) {
        // Back to normal on the solo item shows the others again, including those hidden before
        // the solo. On a different item it shows only that one. Either way the solo ends.
        if (PlayList->p_Solo == index)
          forOthers(true);
        else
          showOwn();
        PlayList->SetSolo(-1);
      } else {
        showOwn();
      }
      break;
    default:
      simulation->SetVisible(false);
      if (own) own->SetEnabled(false);
  }
}

void TFormMicroSimPlaylist::TimeButtonClick(TObject* aItem) {
  auto* item = dynamic_cast<TPlaylistControlItem*>(aItem);
  // Tested again on the click, since the unit mustn't change while playing or paused.
  if (!item || PlayStatus() != AnimationClass::Stopped) return;
  ScalePopupMenuSimulation = static_cast<SimulationClass*>(item->GetData());
  // The unit number is the menu position, so the current unit is ticked directly.
  ScalePopupMenu->GetItems()->GetItem(ScalePopupMenuSimulation->GetScaledTimeUnit())->SetChecked(true);
  const TPoint at = Mouse->GetCursorPos();
  ScalePopupMenu->Popup(at.X, at.Y);
  SetProjectChanged();
}

void TFormMicroSimPlaylist::ScaleMenuChoice(int aUnit) {
  SimulationClass* simulation = ScalePopupMenuSimulation;
  if (!simulation || !PlayList || !PlayList->Contains(simulation)) return;
  // The scale comes first, because the table and the item's duration are both worked out from it.
  ApplyTimeScale(*simulation, aUnit);
  FillTable();
  UpdateItemDuration(*simulation);
  SetProjectChanged();
}

// A delete button frees its own item: nothing of the click may run after.
void TFormMicroSimPlaylist::DeleteButtonClick(TObject* aItem) {
  auto* item = dynamic_cast<TPlaylistControlItem*>(aItem);
  // The pointer is taken out of the item before the call, which frees the item.
  if (item) DelFromPlayList(static_cast<SimulationClass*>(item->GetData()), true);
}

// ------------------------------------------------------------ the table

void TFormMicroSimPlaylist::FillTable() {
  // Clearing the tree invalidates its nodes, so the open edit and the remembered cross must not
  // outlive them.
  TreeViewSim->CancelEditNode();
  p_pressedCross = nullptr;
  TreeViewSim->BeginUpdate();
  TreeViewSim->Clear();
  if (PlayList)
    for (SimulationClass* simulation : PlayList->p_Simulations) TreeViewSim->AddChild(nullptr, simulation);
  TreeViewSim->EndUpdate();
}

bool TFormMicroSimPlaylist::CanEdit(TColumnIndex aColumn) const {
  // The start can be edited at any time, the scale only while the player is stopped.
  return aColumn == COL_START || (aColumn == COL_SCALE && !tUnitReadOnly);
}

void TFormMicroSimPlaylist::TreeGetText(PVirtualNode aNode, TColumnIndex aColumn, std::string& aText) const {
  const SimulationClass* s = RowSimulation(aNode);
  if (!s) return;
  switch (aColumn) {
    case COL_NAME: aText = s->GetName(); break;
    // Start and length are shown in the simulation's own unit, the scaled pair in the chosen one:
    // a length of 120 seconds at a scale of 60 reads as 2 minutes.
    case COL_START: aText = FormatTimeValue(s->GetTimeStart(), s->GetTimeUnit()); break;
    case COL_LENGTH: aText = FormatTimeValue(s->GetDuration(), s->GetTimeUnit()); break;
    case COL_SCALED_START: aText = FormatTimeValue(s->GetScaledStart(), s->GetScaledTimeUnit()); break;
    case COL_SCALED_LENGTH:
      aText = FormatTimeValue(s->GetDuration() / s->GetTimeScale(), s->GetScaledTimeUnit());
      break;
    case COL_SCALE: aText = ScaleDisplayText + IDS_UNIT_STRINGS(s->GetScaledTimeUnit()); break;
    default: aText.clear();
  }
}

void TFormMicroSimPlaylist::TreeCreateEditor(PVirtualNode aNode, TColumnIndex aColumn,
                                             std::shared_ptr<IVTEditLink>& aLink) {
  SimulationClass* s = RowSimulation(aNode);
  if (!s) return;
  if (aColumn == COL_START) {
    aLink = std::make_shared<TZqRealEditLink>(3, 0, 1e300 - s->GetDuration(), true, 1,
                                              IDS_ABBR_TUNIT(s->GetTimeUnit()));
  } else if (aColumn == COL_SCALE) {
    auto combo = std::make_shared<TComboEditLink>();
    // Added in unit order, so the unit number can serve as the initial item.
    for (int i = 0; i < TIME_UNITS; ++i) combo->GetPickList().Add(IDS_UNIT_STRINGS(i));
    combo->SetDropDownCount(TIME_UNITS);
    combo->SetDroppedDown(true);
    combo->SetInitialItemIndex(s->GetScaledTimeUnit());
    aLink = combo;
  }
  // Kept so that the form can drop the editor itself when the playlist is reset or the form goes.
  p_currentEditLink = aLink;
}

void TFormMicroSimPlaylist::TreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText) {
  SimulationClass* s = RowSimulation(aNode);
  if (!s || !PlayList) return;
  if (aColumn == COL_START) {
    double value = 0;
    // Text that isn't a number leaves the start as it was.
    if (!TryStrToFloat(aText, value)) return;
    s->SetTimeStart(value);
    PlayList->UpdateLength();
    UpdateAnimationLength();
    SetProjectChanged();
    // The item is placed by the scaled start, read after the new start has been set.
    if (TPlaylistControlItem* item = ItemOf(s)) item->SetStart(TimelineValue(s->GetScaledStart()));
  } else if (aColumn == COL_SCALE) {
    // Begins with the current unit, so a text that matches no name changes nothing about the unit.
    int unit = s->GetScaledTimeUnit();
    for (int i = 0; i < TIME_UNITS; ++i)
      if (IDS_UNIT_STRINGS(i) == aText) unit = i;
    ApplyTimeScale(*s, unit);
    SetProjectChanged();
    UpdateItemDuration(*s);
    // A repaint is enough, since the rows stay the same; FillTable would cancel the edit and clear
    // the node that this call is about.
    TreeViewSim->Invalidate();
  }
}

void TFormMicroSimPlaylist::TreeMouseDown(int aX, int aY) {
  PVirtualNode node = TreeViewSim->GetNodeAt(aX, aY);
  // Remembers the row whose cross was pressed; a press elsewhere forgets it. Nothing is deleted
  // before the button is released.
  p_pressedCross = node && TreeViewSim->GetColumnAt(aX) == COL_DELETE ? node : nullptr;
  TreeViewSim->Invalidate();
}

void TFormMicroSimPlaylist::TreeMouseUp(int aX, int aY) {
  PVirtualNode pressed = p_pressedCross;
  // Forgotten first, so a release elsewhere also ends the press and the cross is redrawn.
  p_pressedCross = nullptr;
  TreeViewSim->Invalidate();
  // Deletes only when the release is on the same row's cross, so dragging off it calls the
  // deletion off.
  if (!pressed || TreeViewSim->GetColumnAt(aX) != COL_DELETE || TreeViewSim->GetNodeAt(aX, aY) != pressed) return;
  // The simulation is looked up before the call, which clears the tree and with it the pressed
  // node.
  DelFromPlayList(RowSimulation(pressed), true);
}
