/*
 * Runs the modal cabin menus, worked by keys, by controller buttons or by the standing rig's
 * steering. A shared base form builds a title and a grid from a layout and turns each input into
 * previous, next, choose or cancel, while the derived forms supply the rows and the result.
 * Showing a menu stops the plug-in's controller timer and starts the form's own; closing it
 * reverses this and stores the result, so the result can be read once ShowModal returns. A global
 * pointer per form lets other code find it, and the form's destructor clears it.
 */
#include "HelmdeckCabinMenus.h"

#include <mutex>

#include "HelmdeckResIDs.h"
#include "InputOutputThread.h"
#include "Vcl/Graphics.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Timers.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

TFormSimSelect* FormSimSelect = nullptr;
TFormScenarioListSelection* FormScenarioListSelection = nullptr;
TFormRoadSelect* FormRoadSelect = nullptr;
TFormDriveDirSelect* FormDriveDirSelect = nullptr;
TFormCarSelect* FormCarSelect = nullptr;
TFormPauseMenu* FormPauseMenu = nullptr;

namespace {

// Relies on the Nerevo kinds lying side by side in DSType; a kind added outside this range would
// not count as one.
bool IsNerevo(DSType kind) { return kind >= Nerevo_StandardDS && kind <= Nerevo_MotionPlatform; }
// Without the plug-in object the kind is a game controller, so the rig branches below are skipped.
DSType CurrentKind() { return ZqHelmdeck ? ZqHelmdeck->GetCurrentDSType() : gameControllerDS; }

// Points from a font height in pixels, at 96 pixels an inch.
int PointsOfPixels(int pixels) { return (pixels * 72 + 48) / 96; }

// A picture file, none when it cannot be read.
bool LoadPicture(const std::string& file, TPicture& picture) {
  if (file.empty()) return false;
  // An unreadable file must not break off the painting of a cell, so the exception becomes a plain
  // false.
  try {
    picture.LoadFromFile(file);
  } catch (const std::exception&) {
    return false;
  }
  // A picture without width or height counts as unreadable too.
  return picture.GetWidth() != 0 && picture.GetHeight() != 0;
}

}  // namespace

// Keeps the project's order, so grid row 0 is the first match. The list is built anew at each
// call, and its models stay the project's.
std::vector<IZqThreeDeeStudio*> CabinMenuVehicleModels(IZqProjectForRoad* project) {
  std::vector<IZqThreeDeeStudio*> models;
  if (!project) return models;
  for (int i = 1; i <= project->GetModelResourceCount(); ++i)
    if (IZqThreeDeeStudio* model = project->GetModelResource(i))
      if (model->GetModelType() == 2 || model->GetModelType() == 4) models.push_back(model);
  return models;
}

// ------------------------------------------------------------ the family

TCabinMenuForm::TCabinMenuForm(TComponent* owner, const TCabinMenuLayout& layout) : TForm(owner), p_layout(layout) {
  // The constructor makes only the controls and the handlers. Rows wait for FormShow, because a
  // virtual call from a base constructor does not reach the derived form.
  SetName(layout.name);
  SetBorderStyle(bsNone);
  SetColor(clGray);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(layout.clientWidth);
  SetClientHeight(layout.clientHeight);
  LabelTitle = CreateControl<TLabel>(this, this, "LabelTitle", 4, 4, layout.clientWidth - 8, layout.titleHeight + 6);
  TFont title = LabelTitle->GetFont();
  title.Name = "Arial";
  // Adding 48 before the division rounds to the nearest point: 29 pixels give (2088 + 48) / 96 =
  // 22, where plain truncation would give 21.
  title.Size = PointsOfPixels(layout.titleHeight);
  title.Style = {fsBold, fsItalic};
  title.Color = clBlue;
  LabelTitle->SetFont(title);
  // The grid hangs 4 pixels above the lower edge: a client height of 263 with a grid of 203 puts
  // its top at 56.
  DrawGrid1 = CreateControl<TDrawGrid>(this, this, "DrawGrid1", 4, layout.clientHeight - layout.gridHeight - 4,
                                       layout.gridWidth, layout.gridHeight);
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(0);
  DrawGrid1->SetColCount(1);
  // DrawGrid1DrawCell paints the whole cell, background and focus mark included.
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetDefaultRowHeight(layout.rowHeight);
  DrawGrid1->SetDefaultColWidth(layout.colWidth);
  DrawGrid1->SetScrollBars(layout.scrollBar ? ssVertical : ssNone);
  DrawGrid1->OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
    DrawGrid1DrawCell(col, row, rect, state);
  };
  DrawGrid1->OnKeyPress = [this](TObject*, char& key) { DrawGrid1KeyPress(key); };
  OnCreate = [this](TObject*) { FormCreate(); };
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  OnDestroy = [this](TObject*) { FormDestroy(); };
}

// Asked again at each use, because the project can change while a menu is open. Null when the
// plug-in object, its services or the project is absent.
IZqProjectForRoad* TCabinMenuForm::Project() {
  return ZqHelmdeck && ZqHelmdeck->Services() ? ZqOpenProject(ZqHelmdeck->Services()) : nullptr;
}

void TCabinMenuForm::FormCreate() {
  // The form has a Nerevo simulation of its own, so button events from it go to the menu and not
  // to the plug-in.
  ZqNerevoSimulation1 = Create<TZqNerevoSimulation>(ZqHelmdeck.get());
  ZqNerevoSimulation1->OnButtonUp = [this](TObject*, NerevoSimButtonType b) { ZqNerevoSimulation1ButtonUp(b); };
  if (ZqNerevoSimulation1->GetCurrentDSType() == standingDS) {
    ZqNerevoSimulation1->OnSteeringMoveMenu = [this](TObject*, NerevoSimSteeringMenuType where) {
      ZqNerevoSimulation1SteeringMoveMenu(where);
    };
    // Starting from the middle, the first turn to either side counts as a move.
    lastSteeringPos = nerevo_middle;
  }
  nerevoSimTimer = Create<TTimer>(nullptr);
  // Both timers start switched off; FormShow starts the one that fits the controller in use.
  nerevoSimTimer->SetEnabled(false);
  nerevoSimTimer->SetInterval(10);
  nerevoSimTimer->OnTimer = [this](TObject* sender) {
    if (ZqNerevoSimulation1) ZqNerevoSimulation1->OnNerevoSimulation(sender);
  };
  halvarSimTimer = Create<TTimer>(nullptr);
  halvarSimTimer->SetEnabled(false);
  halvarSimTimer->SetInterval(10);
}

void TCabinMenuForm::FormShow() {
  TZqHelmdeck* helmdeck = ZqHelmdeck.get();
  const DSType kind = CurrentKind();
  if (helmdeck && IsNerevo(kind)) {
    TTimer* timer = helmdeck->GetNerevoSimTimer();
    // Remembers whether the plug-in's timer was running, so FormClose restores that state. Under
    // SelectTrack it is already off, stays off after the menu, and is started again by
    // SelectTrack's own scope exit.
    mainTimer = timer && timer->GetEnabled();
    if (timer) timer->SetEnabled(false);
    if (TZqNerevoSimulation* rig = helmdeck->GetNerevoSimulation()) rig->ResetValue();
    nerevoSimTimer->SetEnabled(true);
  } else if (helmdeck && kind == halvar_XPSimulator) {
    TTimer* timer = helmdeck->GetHalvarSimTimer();
    mainTimer = timer && timer->GetEnabled();
    if (timer) timer->SetEnabled(false);
    TZqHalvarSimulation* halvar = helmdeck->GetHalvarSimulation();
    halvar->ResetValue();
    // Unlike the Nerevo case, the plug-in's single halvar object is borrowed. Its button handler
    // points at this menu until FormClose hands it back.
    halvarSimTimer->OnTimer = [halvar](TObject* sender) { halvar->OnHalvarSimulation(sender); };
    halvar->OnButtonUp = [this](HalvarDSButtonType button) { ZqHalvarSimulation1ButtonUp(button); };
    halvarSimTimer->SetEnabled(true);
  }
  LabelTitle->SetCaption(HelmdeckText(p_layout.titleText) + " ");
  // The rows are set before the repaint, which then draws the right number of cells.
  ShowRows();
  if (DrawGrid1->CanFocus()) SetActiveControl(DrawGrid1);
  DrawGrid1->Repaint();
}

void TCabinMenuForm::FormClose() {
  TZqHelmdeck* helmdeck = ZqHelmdeck.get();
  const DSType kind = CurrentKind();
  if (IsNerevo(kind)) {
    // A button still held must not reach the plug-in's controller.
    if (ResetsInputOnClose() && InputOutputThread) {
      // The lock covers the reset, because the input thread shares these members.
      std::lock_guard lock(InputOutputThread->myMembersCriticalSection);
      InitInputMembers(IO_inputMembers);
    }
    nerevoSimTimer->SetEnabled(false);
  } else if (kind == halvar_XPSimulator) {
    halvarSimTimer->SetEnabled(false);
    if (ClearsHalvarHandler()) halvarSimTimer->OnTimer = nullptr;
  }
  // Comes before the return below, so the result is stored even without the plug-in object. Any
  // modal result other than mrOk counts as a cancel.
  SetResult(GetModalResult() == mrOk);
  if (!helmdeck) return;
  if (IsNerevo(kind)) {
    if (TTimer* timer = helmdeck->GetNerevoSimTimer()) timer->SetEnabled(mainTimer);
  } else if (kind == halvar_XPSimulator) {
    // Gives the buttons back to the plug-in; otherwise the halvar object would go on calling a
    // form that may be freed.
    if (TZqHalvarSimulation* halvar = helmdeck->ExistingHalvarSimulation())
      halvar->OnButtonUp = [helmdeck](HalvarDSButtonType button) { helmdeck->ZqHalvarSimulation1ButtonUp(button); };
    if (TTimer* timer = helmdeck->GetHalvarSimTimer()) timer->SetEnabled(mainTimer);
  }
}

void TCabinMenuForm::FormDestroy() {
  // The timers go before the simulation, because the Nerevo timer's handler uses it.
  nerevoSimTimer.reset();
  halvarSimTimer.reset();
  ZqNerevoSimulation1.reset();
}

void TCabinMenuForm::DrawGrid1DrawCell(int, int row, const TRect& rect, TGridDrawState state) {
  TZqCanvas* canvas = DrawGrid1->GetCanvas();
  if (!canvas) return;
  // A derived form may paint the whole cell itself. DrawAfterText runs either way, because the
  // scenario and car menus record their selection there.
  if (DrawInstead(row, rect)) {
    DrawAfterText(row, rect, state);
    return;
  }
  canvas->GetFont().Size = p_layout.fontSize;
  canvas->GetBrush().Style = bsSolid;
  canvas->GetBrush().Color = clBlack;
  canvas->FillRect(rect);
  canvas->GetFont().Color = RowGrey(row) ? clGray : clWhite;
  const bool focused = state.Contains(gdFocused);
  // The focused row gets a filled block from 10 to 40 pixels and a frame from there to 10 pixels
  // before the right edge. FrameRect draws with the brush, so both have the same colour.
  if (focused) {
    const int m = p_layout.focusMargin;
    canvas->GetBrush().Color = clSkyBlue;
    canvas->FillRect({rect.Left + 10, rect.Top + m, rect.Left + 40, rect.Bottom - m});
    canvas->FrameRect({rect.Left + 40, rect.Top + m, rect.Right - 10, rect.Bottom - m});
  }
  const std::string text = RowText(row);
  // With a clear brush the text does not paint a background of its own over the cell.
  canvas->GetBrush().Style = bsClear;
  // Centres the text in height: in a row of 50, text 38 pixels high starts 6 pixels down.
  canvas->TextOut(rect.Left + 50, rect.Top + (p_layout.rowHeight - canvas->TextHeight(text)) / 2, text);
  DrawAfterText(row, rect, state);
}

void TCabinMenuForm::Choose() {
  // Setting the modal result ends ShowModal; when the row cannot be chosen, the menu simply stays
  // open.
  if (CanChoose()) SetModalResult(mrOk);
}
void TCabinMenuForm::Cancel() { SetModalResult(mrCancel); }

void TCabinMenuForm::Previous() {
  const int count = DrawGrid1->GetRowCount();
  // With one row there is nowhere to go, and with none the remainder below would divide by zero.
  if (count < 2) return;
  // Adding count keeps the value from going negative: from row 0 of 4, (0 + 4 - 1) % 4 gives row
  // 3.
  DrawGrid1->SetRow((DrawGrid1->GetRow() + count - 1) % count);
  // More than cosmetic: painting is also what updates the selection in the scenario and car menus.
  DrawGrid1->Repaint();
}

void TCabinMenuForm::Next() {
  const int count = DrawGrid1->GetRowCount();
  if (count < 2) return;
  // Wraps at the end: from row 3 of 4, 4 % 4 gives row 0.
  DrawGrid1->SetRow((DrawGrid1->GetRow() + 1) % count);
  DrawGrid1->Repaint();
}

void TCabinMenuForm::DrawGrid1KeyPress(char& key) {
  if (!TakesKeys()) return;
  // 27 is Escape and 13 is Enter; the digits 8 and 2 lie on the up and down keys of a numeric
  // keypad.
  if (key == 27) Cancel();
  else if (key == 13) Choose();
  else if (key == '8') Previous();
  else if (key == '2') Next();
}

void TCabinMenuForm::ZqNerevoSimulation1ButtonUp(NerevoSimButtonType button) {
  // The form outlives its display, so an event that arrives while it is hidden is ignored.
  if (!GetVisible() || !ZqNerevoSimulation1) return;
  // On the standing rig START and STOP choose and cancel, and the steering moves between the rows.
  if (ZqNerevoSimulation1->GetCurrentDSType() == standingDS) {
    if (button == nerevo_BTN_START) Choose();
    else if (button == nerevo_BTN_STOP) Cancel();
    return;
  }
  switch (button) {
    case nerevo_BTN_UP: Previous(); break;
    case nerevo_BTN_DOWN: Next(); break;
    case nerevo_BTN_OK: Choose(); break;
    case nerevo_BTN_ESC: Cancel(); break;
    default: break;
  }
}

void TCabinMenuForm::ZqNerevoSimulation1SteeringMoveMenu(NerevoSimSteeringMenuType position) {
  // One turn makes one step, since a repeated position is ignored. The reports left, left, middle,
  // left move the focus twice.
  if (!GetVisible() || !ZqNerevoSimulation1 || ZqNerevoSimulation1->GetCurrentDSType() != standingDS ||
      position == lastSteeringPos)
    return;
  if (position != nerevo_middle) {
    if (DrawGrid1->GetRowCount() < 2) return;
    if (position == nerevo_left) Previous();
    else Next();
  }
  lastSteeringPos = position;
}

void TCabinMenuForm::ZqHalvarSimulation1ButtonUp(HalvarDSButtonType button) {
  // Acts only while the menu is shown and the halvar rig is still the current kind.
  if (!GetVisible() || CurrentKind() != halvar_XPSimulator) return;
  switch (button) {
    case _halvarDS_SetButton: Choose(); break;
    case _halvarDS_CancelButton: Cancel(); break;
    case _halvarDS_LeftButton: Previous(); break;
    case _halvarDS_RightButton: Next(); break;
    default: break;
  }
}

// ------------------------------------------------------------ the six menus

namespace {

// The values are matched to the fields of TCabinMenuLayout by position, so a change of order there
// must be followed in all these rows.
constexpr TCabinMenuLayout SIM_SELECT{"FormSimSelect", 476, 260, 13, 29, 100, 468, 468, 201, false, 45, 10};
constexpr TCabinMenuLayout SCENARIO_LIST{"FormScenarioListSelection", 425, 259, 75, 29, 200, 400, 417, 200, true, 25, 5};
constexpr TCabinMenuLayout ROAD_SELECT{"FormRoadSelect", 407, 263, 12, 29, 50, 400, 400, 203, true, 25, 5};
constexpr TCabinMenuLayout DRIVE_DIR{"FormDriveDirSelect", 407, 256, 10, 27, 100, 400, 399, 201, false, 45, 10};
constexpr TCabinMenuLayout CAR_SELECT{"FormCarSelect", 407, 256, 9, 27, 100, 400, 399, 201, true, 25, 5};
constexpr TCabinMenuLayout PAUSE_MENU{"FormPauseMenu", 409, 263, 11, 27, 50, 400, 400, 203, false, 25, 10};

// Absent services or an absent project count as no scenarios, which greys the row in the mode
// menu.
int ScenarioCount() {
  IZqProjectForRoad* project = ZqHelmdeck && ZqHelmdeck->Services() ? ZqOpenProject(ZqHelmdeck->Services()) : nullptr;
  return project ? project->GetScenarioCount() : 0;
}
int RoadCount() {
  IZqProjectForRoad* project = ZqHelmdeck && ZqHelmdeck->Services() ? ZqOpenProject(ZqHelmdeck->Services()) : nullptr;
  return project ? project->GetRoadCount() : 0;
}

}  // namespace

TFormSimSelect::TFormSimSelect(TComponent* owner) : TCabinMenuForm(owner, SIM_SELECT) {}
TFormSimSelect::~TFormSimSelect() {
  // Without this, Menu() would hand out the address of a destroyed form. The test leaves the
  // global alone when it holds another instance.
  if (FormSimSelect == this) FormSimSelect = nullptr;
}
void TFormSimSelect::ShowRows() {
  DrawGrid1->SetRowCount(2);
  // SelectSimulationType keeps the form between uses, so the focus is put back on the first row.
  DrawGrid1->SetRow(0);
}
std::string TFormSimSelect::RowText(int row) { return row == 0 ? HelmdeckText(80) : HelmdeckText(1); }
bool TFormSimSelect::RowGrey(int row) { return row == 0 ? ScenarioCount() == 0 : RoadCount() == 0; }
// A grey row can still get the focus, but choosing it does nothing.
bool TFormSimSelect::CanChoose() { return !RowGrey(DrawGrid1->GetRow()); }
void TFormSimSelect::SetResult(bool ok) {
  SelectedMode = !ok ? _smtNone : DrawGrid1->GetRow() == 0 ? _smtScenario : _smtDriving;
}

TFormScenarioListSelection::TFormScenarioListSelection(TComponent* owner) : TCabinMenuForm(owner, SCENARIO_LIST) {}
TFormScenarioListSelection::~TFormScenarioListSelection() {
  if (FormScenarioListSelection == this) FormScenarioListSelection = nullptr;
}
IZqScenarioClass* TFormScenarioListSelection::Scenario(int row) {
  IZqProjectForRoad* project = Project();
  // Grid rows count from 0 and the project from 1. A row outside the list gives null.
  return project && row >= 0 && row < project->GetScenarioCount() ? project->GetScenario(row + 1) : nullptr;
}
void TFormScenarioListSelection::ShowRows() {
  const int count = ScenarioCount();
  DrawGrid1->SetRowCount(count);
  // A single scenario needs no scrolling. For other counts the grid and the form are both 19
  // pixels wider, leaving room for the vertical scroll bar.
  DrawGrid1->SetWidth(count == 1 ? 400 : 419);
  SetClientWidth(count == 1 ? 407 : 426);
  // Drawing the selected cell sets this again, so a choice from an earlier showing cannot survive.
  SelectedScenario = nullptr;
}
std::string TFormScenarioListSelection::RowText(int row) {
  IZqScenarioClass* scenario = Scenario(row);
  return scenario ? scenario->GetName() : "";
}
bool TFormScenarioListSelection::DrawInstead(int row, const TRect& rect) {
  IZqScenarioClass* scenario = Scenario(row);
  if (!scenario) return true;  // nothing at all beyond the list
  TPicture picture;
  // Without a readable picture the base form goes on and writes the scenario's name.
  if (!LoadPicture(scenario->GetPicture(), picture)) return false;
  DrawGrid1->GetCanvas()->StretchDraw(rect, picture.GetBitmap());
  return true;
}
void TFormScenarioListSelection::DrawAfterText(int, const TRect&, TGridDrawState state) {
  if (!state.Contains(gdSelected)) return;
  // The selection is recorded while painting, so each change of row must be followed by a repaint,
  // as in Previous and Next.
  IZqScenarioClass* current = Scenario(DrawGrid1->GetRow());
  SelectedScenario = current ? current->GetSelf() : nullptr;
}
void TFormScenarioListSelection::SetResult(bool ok) {
  // After OK the value recorded at the last painting stands.
  if (!ok) SelectedScenario = nullptr;
}

TFormRoadSelect::TFormRoadSelect(TComponent* owner) : TCabinMenuForm(owner, ROAD_SELECT) {}
TFormRoadSelect::~TFormRoadSelect() {
  if (FormRoadSelect == this) FormRoadSelect = nullptr;
}
void TFormRoadSelect::ShowRows() {
  const int count = RoadCount();
  // Four rows fit the grid's height; from the fifth on the window is 18 pixels wider for the
  // scroll bar.
  SetWidth(count > 4 ? 424 : 406);
  DrawGrid1->SetRowCount(count);
}
std::string TFormRoadSelect::RowText(int row) {
  IZqProjectForRoad* project = Project();
  IZqRoad* road = project && row < project->GetRoadCount() ? project->GetRoad(row + 1) : nullptr;
  return road ? road->GetName() : "";
}
void TFormRoadSelect::SetResult(bool ok) {
  // Worked out from the grid's row at closing, so it does not depend on painting as the scenario
  // choice does.
  selectedRoad = nullptr;
  IZqProjectForRoad* project = Project();
  // An empty road list ends here too: row 0 is not below a count of 0.
  if (!ok || !project || DrawGrid1->GetRow() >= project->GetRoadCount()) return;
  if (IZqRoad* road = project->GetRoad(DrawGrid1->GetRow() + 1)) selectedRoad = road->GetSelf();
}

TFormDriveDirSelect::TFormDriveDirSelect(TComponent* owner) : TCabinMenuForm(owner, DRIVE_DIR) {}
TFormDriveDirSelect::~TFormDriveDirSelect() {
  if (FormDriveDirSelect == this) FormDriveDirSelect = nullptr;
}
void TFormDriveDirSelect::ShowRows() { DrawGrid1->SetRowCount(2); }
std::string TFormDriveDirSelect::RowText(int row) { return row == 0 ? HelmdeckText(2) : HelmdeckText(3); }
// Backwards needs OK on the second row; a cancel or the first row gives forwards.
void TFormDriveDirSelect::SetResult(bool ok) { driveForwards = !(ok && DrawGrid1->GetRow() == 1); }

TFormCarSelect::TFormCarSelect(TComponent* owner) : TCabinMenuForm(owner, CAR_SELECT) {}
TFormCarSelect::~TFormCarSelect() {
  if (FormCarSelect == this) FormCarSelect = nullptr;
}
IZqThreeDeeStudio* TFormCarSelect::Model(int row) {
  const std::vector<IZqThreeDeeStudio*> models = CabinMenuVehicleModels(Project());
  // The list is gathered again for each lookup, so a row always refers to the project's present
  // models.
  return row >= 0 && static_cast<size_t>(row) < models.size() ? models[static_cast<size_t>(row)] : nullptr;
}
void TFormCarSelect::ShowRows() {
  // While this is set, no row has a model, so a cell painted during the setup can neither read the
  // list nor record a selection.
  showing = true;
  const size_t count = CabinMenuVehicleModels(Project()).size();
  DrawGrid1->SetRowCount(static_cast<int>(count));
  SetWidth(count > 2 ? 424 : 406);
  selectedModel = nullptr;
  showing = false;
}
std::string TFormCarSelect::RowText(int row) {
  IZqThreeDeeStudio* model = showing ? nullptr : Model(row);
  return model ? model->GetName() : "";
}
void TFormCarSelect::DrawAfterText(int row, const TRect& rect, TGridDrawState state) {
  IZqThreeDeeStudio* model = showing ? nullptr : Model(row);
  if (!model) return;
  TPicture picture;
  if (LoadPicture(model->GetPicture(), picture)) {
    TZqCanvas& canvas = *DrawGrid1->GetCanvas();
    const int w = picture.GetWidth(), h = picture.GetHeight();
    canvas.GetBrush().Style = bsSolid;
    canvas.GetBrush().Color = clWhite;
    canvas.GetPen().Color = clWhite;
    // A white panel with a slanted left edge behind the picture. For a cell 100 high with its
    // right edge at 400 and a picture 120 wide, that edge runs from x = 250 at the top to x = 162
    // at the bottom.
    canvas.Polygon({{rect.Right - w - 30, rect.Top + 6},
                    {rect.Right - w - 18 - (rect.Bottom - rect.Top), rect.Bottom - 6},
                    {rect.Right - 11, rect.Bottom - 6},
                    {rect.Right - 11, rect.Top + 6}});
    // The target has the picture's own size, so nothing is scaled. It ends 20 pixels from the
    // right and is centred in height: 60 pixels in a row of 100 start 20 down.
    canvas.StretchDraw({rect.Right - w - 20, rect.Top + (DrawGrid1->GetDefaultRowHeight() - h) / 2,
                        rect.Right - 20, rect.Top + (DrawGrid1->GetDefaultRowHeight() - h) / 2 + h},
                       picture.GetBitmap());
  }
  // Outside the picture test, so a car without a readable picture can be chosen as well.
  if (state.Contains(gdFocused)) selectedModel = model;
}
void TFormCarSelect::SetResult(bool ok) {
  // After OK the model of the row last painted with the focus stays selected.
  if (!ok) selectedModel = nullptr;
}

TFormPauseMenu::TFormPauseMenu(TComponent* owner) : TCabinMenuForm(owner, PAUSE_MENU) {}
TFormPauseMenu::~TFormPauseMenu() {
  if (FormPauseMenu == this) FormPauseMenu = nullptr;
}
void TFormPauseMenu::ShowRows() {
  DrawGrid1->SetRowCount(4);
  DrawGrid1->SetRow(0);
}
// Rows 0 to 3 use texts 4 to 7, and the clamp keeps another row number within them. Their order
// must match BY_ROW below.
std::string TFormPauseMenu::RowText(int row) { return HelmdeckText(4 + std::clamp(row, 0, 3)); }
void TFormPauseMenu::SetResult(bool ok) {
  static constexpr PauseMenuResultType BY_ROW[] = {_pmrResume, _pmrRestart, _pmrMenu, _pmrExit};
  const int row = DrawGrid1->GetRow();
  // A cancel or a row out of range gives resume, the choice that leaves the current run as it is.
  selection = ok && row >= 0 && row < 4 ? BY_ROW[row] : _pmrResume;
}
