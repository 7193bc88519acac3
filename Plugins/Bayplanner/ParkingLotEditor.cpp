/*
 * Builds a modal form in code and ties its controls straight to one lot, so that an edit changes
 * the lot at once and a timer redraws it in the preview. ShowModal sets the lot; the show event
 * then loads texts and textures and copies the lot's values into the controls, and the change
 * handlers carry values the other way. Those handlers can also run while the controls are being
 * filled, so values are read from the lot before controls are set. The form is kept between uses
 * with no lot, which is why the handlers test parking first. OK adds a thumbnail taken from the
 * preview.
 */
#include "ParkingLotEditor.h"

#include "BayplannerMain.h"
#include "BayplannerResIDs.h"
#include "ParkingLotUtils.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqTexture.h"

TParkingLotEditorClass* ParkingLotEditorClass = nullptr;

// aOwner counts only when the form does not exist yet; later calls return the same form and ignore
// it. The destructor clears the pointer, so a call after the owner has freed the form makes a new
// one.
TParkingLotEditorClass& ParkingLotEditor(TComponent* aOwner) {
  if (!ParkingLotEditorClass) ParkingLotEditorClass = CreateComponent<TParkingLotEditorClass>(aOwner);
  return *ParkingLotEditorClass;
}

namespace {

constexpr int LOT_EDITOR_HELP_TOPIC = 10247;
// These numbers go unchanged to the camera's SetMoveMode, so they must stay the values it takes.
constexpr int SPIN_MODE = 1, LOOK_MODE = 2, PAN_MODE = 3, IN_OUT_MODE = 4;

// Null while there is no plugin object, so callers test the result before they use it.
IZqApplicationServices* Services() { return APlugin ? APlugin->Services() : nullptr; }

// The ranges below fill this by position, so the order of the fields matters: {0.05, 99, 0.01,
// 0.05} runs from 0.05 to 99 in steps of 0.01 and starts at 0.05.
struct TSpinRange {
  double min, max, increment, start;
};

// The start value goes in last, when the limits are already set. The constructor calls this before
// it attaches the change handlers, so the start values never reach a lot.
void SetRange(TZqRealSpinEdit& aEdit, const TSpinRange& aRange) {
  aEdit.SetMinValue(aRange.min);
  aEdit.SetMaxValue(aRange.max);
  aEdit.SetEnforceRange(true);
  aEdit.SetIncrement(aRange.increment);
  aEdit.SetDecimals(2);
  aEdit.SetSuffix(" m");
  aEdit.SetValue(aRange.start);
}

constexpr TSpinRange kHeightRange{0.25, 99, 0.25, 0.25};
constexpr TSpinRange kTextureUnitRange{1, 100, 1, 1};
constexpr TSpinRange kLineRange{0.05, 99, 0.01, 0.05};
// Unlike the other ranges this one goes down to 0, so a stop may have no height, while a line
// keeps a width of at least 0.05.
constexpr TSpinRange kStopRange{0, 99, 0.25, 0};

}  // namespace

// Makes the controls first, then their ranges, then the preview, and attaches the edit handlers
// last, so that nothing set up here runs them. The form is the owner of its controls and frees
// them, which is why the members are plain pointers.
TParkingLotEditorClass::TParkingLotEditorClass(TComponent* aOwner) : TForm(aOwner) {
  SetName("ParkingLotEditorClass");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 680, 470);

  PageControlParkingLot = CreateControl<TPageControl>(this, this, "PageControlParkingLot", 8, 8, 320, 260);
  // The tabs stand in the order of these calls. LoadResStrings lists the pages in the same order
  // to number their captions, so a new page has to be added in both places.
  auto page = [&](const char* aName) {
    TTabSheet* sheet = CreateComponent<TTabSheet>(this);
    sheet->SetName(aName);
    sheet->SetPageControl(PageControlParkingLot);
    return sheet;
  };
  TabSheetParkingLot = page("TabSheetParkingLot");
  TabSheetLane = page("TabSheetLane");
  TabSheetStall = page("TabSheetStall");
  TabSheetStop = page("TabSheetStop");
  TabSheetArrow = page("TabSheetArrow");
  TabSheetHandicapped = page("TabSheetHandicapped");
  PageControlParkingLot->SetActivePage(TabSheetParkingLot);

  // The lot page: name, height and the outline's texture.
  LabelName = CreateControl<TLabel>(this, TabSheetParkingLot, "LabelName", 8, 10, 90, 16);
  EditName = CreateControl<TEdit>(this, TabSheetParkingLot, "EditName", 100, 6, 200, 21);
  LabelHeight = CreateControl<TLabel>(this, TabSheetParkingLot, "LabelHeight", 8, 38, 90, 16);
  ZqRealSpinEditParkingLot =
      CreateControl<TZqRealSpinEdit>(this, TabSheetParkingLot, "ZqRealSpinEditParkingLot", 100, 34, 100, 21);
  GroupBoxTexture = CreateControl<TGroupBox>(this, TabSheetParkingLot, "GroupBoxTexture", 8, 62, 296, 160);
  ComboBoxOutlineTexture = CreateControl<TComboBox>(this, GroupBoxTexture, "ComboBoxOutlineTexture", 8, 18, 120, 64);
  ComboBoxOutlineTexture->SetStyle(csOwnerDrawFixed);
  // Leaves room for the 58-pixel thumbnail that the draw handler paints into each item.
  ComboBoxOutlineTexture->SetItemHeight(60);
  rbParkingRepeat = CreateControl<TRadioButton>(this, GroupBoxTexture, "rbParkingRepeat", 140, 18, 140, 18);
  rbParkingStretch = CreateControl<TRadioButton>(this, GroupBoxTexture, "rbParkingStretch", 140, 40, 140, 18);
  LabelTextureWidth = CreateControl<TLabel>(this, GroupBoxTexture, "LabelTextureWidth", 8, 94, 60, 16);
  ZqRealSpinEditTextureWidth =
      CreateControl<TZqRealSpinEdit>(this, GroupBoxTexture, "ZqRealSpinEditTextureWidth", 70, 90, 80, 21);
  LabelTextureLength = CreateControl<TLabel>(this, GroupBoxTexture, "LabelTextureLength", 8, 122, 60, 16);
  ZqRealSpinEditTextureLength =
      CreateControl<TZqRealSpinEdit>(this, GroupBoxTexture, "ZqRealSpinEditTextureLength", 70, 118, 80, 21);
  CheckBoxRatio = CreateControl<TCheckBox>(this, GroupBoxTexture, "CheckBoxRatio", 160, 104, 130, 18);
  rbParkingRepeat->SetChecked(true);

  // A colour, and a width or height, on each of the other pages.
  auto colour = [&](TTabSheet* aSheet, TLabel*& aLabel, const char* aLabelName, const char* aName) {
    aLabel = CreateControl<TLabel>(this, aSheet, aLabelName, 8, 12, 90, 16);
    return CreateControl<TdfsColorButton>(this, aSheet, aName, 100, 8, 60, 25);
  };
  // Same pattern as colour; the label sits 4 pixels below aTop so that its text lines up with the
  // edit's.
  auto number = [&](TTabSheet* aSheet, TLabel*& aLabel, const char* aLabelName, const char* aName, int aTop) {
    aLabel = CreateControl<TLabel>(this, aSheet, aLabelName, 8, aTop + 4, 90, 16);
    return CreateControl<TZqRealSpinEdit>(this, aSheet, aName, 100, aTop, 100, 21);
  };
  dfsColorButtonLane = colour(TabSheetLane, LabelLaneColor, "LabelLaneColor", "dfsColorButtonLane");
  ZqRealSpinEditLane = number(TabSheetLane, LabelLaneWidth, "LabelLaneWidth", "ZqRealSpinEditLane", 40);
  dfsColorButtonStall = colour(TabSheetStall, LabelStallColor, "LabelStallColor", "dfsColorButtonStall");
  ZqRealSpinEditStall = number(TabSheetStall, LabelStallWidth, "LabelStallWidth", "ZqRealSpinEditStall", 40);
  dfsColorButtonStop = colour(TabSheetStop, LabelStopColor, "LabelStopColor", "dfsColorButtonStop");
  ZqRealSpinEditStop = number(TabSheetStop, LabelStopHeight, "LabelStopHeight", "ZqRealSpinEditStop", 40);
  dfsColorButtonArrow = colour(TabSheetArrow, LabelArrowColor, "LabelArrowColor", "dfsColorButtonArrow");
  dfsColorButtonHandicapped =
      colour(TabSheetHandicapped, LabelHandicappedColor, "LabelHandicappedColor", "dfsColorButtonHandicapped");
  ZqRealSpinEditStripe = number(TabSheetHandicapped, LabelStripe, "LabelStripe", "ZqRealSpinEditStripe", 40);
  ZqRealSpinEditSymbol = number(TabSheetHandicapped, LabelSymbol, "LabelSymbol", "ZqRealSpinEditSymbol", 70);

  GroupBoxInstance = CreateControl<TGroupBox>(this, this, "GroupBoxInstance", 8, 274, 320, 120);
  int row = 0;
  // Lays the boxes out two to a row, counting from 0: the third has row 2 and lands at 8, 48, the
  // sixth has row 5 and lands at 164, 78.
  auto show = [&](const char* aName) {
    TCheckBox* box = CreateControl<TCheckBox>(this, GroupBoxInstance, aName, 8 + (row % 2) * 156, 18 + (row / 2) * 30,
                                              150, 18);
    ++row;
    box->SetChecked(true);
    return box;
  };
  CheckBoxParkingLot = show("CheckBoxParkingLot");
  CheckBoxLane = show("CheckBoxLane");
  CheckBoxStall = show("CheckBoxStall");
  CheckBoxStop = show("CheckBoxStop");
  CheckBoxArrow = show("CheckBoxArrow");
  CheckBoxHandicapped = show("CheckBoxHandicapped");

  SetRange(*ZqRealSpinEditParkingLot, kHeightRange);
  SetRange(*ZqRealSpinEditTextureWidth, kTextureUnitRange);
  SetRange(*ZqRealSpinEditTextureLength, kTextureUnitRange);
  // These four are line widths and share one range; the stop edit is a height and gets its own.
  for (TZqRealSpinEdit* edit : {ZqRealSpinEditLane, ZqRealSpinEditStall, ZqRealSpinEditStripe, ZqRealSpinEditSymbol})
    SetRange(*edit, kLineRange);
  SetRange(*ZqRealSpinEditStop, kStopRange);

  // The preview: lit by the eye light alone, repainted by the timer.
  OpenGL = CreateControl<TZqOpenGL>(this, this, "OpenGL", 336, 8, 336, 300);
  OpenGL->SetDepthTest(true);
  OpenGL->SetSmoothShading(true);
  OpenGL->GetCamera()->SetNearDistance(0.1);
  OpenGL->GetCamera()->SetFarDistance(1000);
  // The eye starts level, high over the lot's near edge: a wide opening
  // takes the whole lot in.
  OpenGL->SetFieldOfView(90);
  OpenGL->GetLights()->GetGlobalAmbient()->Set(0.2f, 0.2f, 0.2f);
  // Switches the first light on and the others off, so no light left on by default adds to the
  // picture.
  for (int i = 0; i < ZQ_GL_LIGHT_COUNT; ++i) OpenGL->GetLights()->GetIt(ZQ_GL_LIGHT0 + i)->SetOn(i == 0);
  GLOneLightClass* eye = OpenGL->GetLights()->GetIt(ZQ_GL_LIGHT0);
  eye->SetEyeRelative(true);
  eye->GetPosition()->SetIt(4, 1);
  eye->GetAmbient()->Set(0.1f, 0.1f, 0.1f);
  eye->GetDiffuse()->Set(0.9f, 0.9f, 0.9f);
  eye->GetSpecular()->Set(0.9f, 0.9f, 0.9f);
  OpenGL->OnPaint = [this](TZqOpenGL*) { OpenGLPaint(); };
  OpenGL->OnSetupCamera = [this](TZqOpenGL*) { OpenGLSetupCamera(); };

  // Moves 34 pixels right for each button, which leaves a gap of 4 between buttons 30 wide: 336,
  // 370, 404, 438.
  int left = 336;
  auto camera = [&](const char* aName, int aMode) {
    TSpeedButton* button = CreateControl<TSpeedButton>(this, this, aName, left, 314, 30, 25);
    left += 34;
    // Buttons with the same nonzero group index release one another, so one mode shows as pressed
    // at a time.
    button->SetGroupIndex(1);
    // aMode is captured by value because the handler runs long after this constructor's locals are
    // gone.
    button->OnClick = [this, aMode](TObject*) { SetCameraMode(aMode); };
    return button;
  };
  ButtonLook = camera("ButtonLook", LOOK_MODE);
  ButtonInOut = camera("ButtonInOut", IN_OUT_MODE);
  ButtonUpDown = camera("ButtonUpDown", PAN_MODE);
  ButtonSpin = camera("ButtonSpin", SPIN_MODE);
  ButtonSpin->SetDown(true);
  ButtonRefresh = CreateControl<TButton>(this, this, "ButtonRefresh", 592, 314, 80, 25);

  TimerOpenGl = CreateComponent<TTimer>(this);
  TimerOpenGl->SetName("TimerOpenGl");
  // Starts off because the form can exist unseen; FormShow turns the timer on and OnClose turns it
  // off.
  TimerOpenGl->SetEnabled(false);
  // In milliseconds, so at most about ten repaints a second. The edit handlers change the lot
  // without asking for a repaint and rely on this timer to show the result.
  TimerOpenGl->SetInterval(100);
  TimerOpenGl->OnTimer = [this](TObject*) { TimerOpenGlTimer(); };

  ButtonOk = CreateControl<TButton>(this, this, "ButtonOk", 422, 410, 80, 25);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 507, 410, 80, 25);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 592, 410, 80, 25);
  // Cancel needs no handler, as its modal result closes the form. OK has none set here because its
  // click must take the thumbnail before the form closes.
  ButtonCancel->SetModalResult(mrCancel);

  // ---- what each control sets on the lot
  EditName->OnChange = [this](TObject*) {
    if (parking) parking->SetName(EditName->GetText());
  };
  // Ties an edit to one setter of the lot. The edit and the setter are captured by value, since
  // the handler outlives this call.
  auto onSpin = [this](TZqRealSpinEdit* aEdit, auto aApply) {
    aEdit->OnChange = [this, aEdit, aApply](TObject*) {
      if (parking) aApply(*parking, aEdit->GetValue());
    };
  };
  onSpin(ZqRealSpinEditParkingLot, [](ParkingLotClass& l, double v) { l.SetElementThickness(pekOutline, v); });
  onSpin(ZqRealSpinEditLane, [](ParkingLotClass& l, double v) { l.SetElementLineWidth(pekLane, v); });
  onSpin(ZqRealSpinEditStall, [](ParkingLotClass& l, double v) { l.SetElementLineWidth(pekStall, v); });
  onSpin(ZqRealSpinEditStop, [](ParkingLotClass& l, double v) { l.SetElementThickness(pekStop, v); });
  onSpin(ZqRealSpinEditStripe, [](ParkingLotClass& l, double v) { l.SetElementLineWidth(pekBoarding, v); });
  onSpin(ZqRealSpinEditSymbol, [](ParkingLotClass& l, double v) { l.SetElementLineWidth(pekDisability, v); });
  ZqRealSpinEditTextureWidth->OnChange = [this](TObject*) { TextureWidthChange(); };
  ZqRealSpinEditTextureLength->OnChange = [this](TObject*) { TextureLengthChange(); };

  auto onColour = [this](TdfsColorButton* aButton, std::initializer_list<int32_t> aIds) {
    // The ids are copied into a vector because the array behind an initializer_list ends with the
    // call, while the handler needs them later.
    std::vector<int32_t> ids(aIds);
    aButton->OnChange = [this, aButton, ids](TObject*) {
      if (!parking) return;
      // ColorToRGB turns a system colour into its actual red, green and blue, so the lot never
      // stores an index into the system's palette.
      for (int32_t id : ids) parking->SetElementColor(id, static_cast<uint32_t>(ColorToRGB(aButton->GetSelectedColor())));
    };
  };
  onColour(dfsColorButtonLane, {pekLane});
  onColour(dfsColorButtonStall, {pekStall});
  onColour(dfsColorButtonStop, {pekStop});
  onColour(dfsColorButtonArrow, {pekArrow});
  // One button colours two kinds, the symbol and the boarding stripes; their widths have separate
  // edits.
  onColour(dfsColorButtonHandicapped, {pekDisability, pekBoarding});

  // Copies its ids for the same reason as onColour.
  auto onShow = [this](TCheckBox* aBox, std::initializer_list<int32_t> aIds) {
    std::vector<int32_t> ids(aIds);
    aBox->OnClick = [this, aBox, ids](TObject*) {
      if (!parking) return;
      for (int32_t id : ids) parking->SetElementVisible(id, aBox->GetChecked());
    };
  };
  onShow(CheckBoxParkingLot, {pekOutline});
  onShow(CheckBoxLane, {pekLane});
  onShow(CheckBoxStall, {pekStall});
  onShow(CheckBoxStop, {pekStop});
  onShow(CheckBoxArrow, {pekArrow});
  onShow(CheckBoxHandicapped, {pekDisability, pekBoarding});

  ComboBoxOutlineTexture->OnChange = [this](TObject*) { ComboBoxOutlineTextureChange(); };
  ComboBoxOutlineTexture->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    ComboBoxOutlineTextureDrawItem(c, i, r, s);
  };
  CheckBoxRatio->OnClick = [this](TObject*) { CheckBoxRatioClick(); };
  rbParkingRepeat->OnClick = [this](TObject*) { rbParkingRepeatClick(); };
  rbParkingStretch->OnClick = [this](TObject*) { rbParkingStretchClick(); };
  ButtonRefresh->OnClick = [this](TObject*) { ButtonRefreshClick(); };
  ButtonOk->OnClick = [this](TObject*) { ButtonOkClick(); };
  ButtonHelp->OnClick = [this](TObject*) { ButtonHelpClick(); };
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { TimerOpenGl->SetEnabled(false); };
}

TParkingLotEditorClass::~TParkingLotEditorClass() {
  // The test matters for a form made directly with the constructor: freeing that one must not
  // clear the pointer to the shared form.
  if (ParkingLotEditorClass == this) ParkingLotEditorClass = nullptr;
}

TModalResult TParkingLotEditorClass::ShowModal(ParkingLotClass& aLot) {
  // Must be set before the form is shown, because FormShow runs inside the call below and fills
  // the controls from it.
  parking = &aLot;
  // The lot is the caller's again once the form is down.
  TZqScopeExit forget([this] { parking = nullptr; });
  return TForm::ShowModal();
}

void TParkingLotEditorClass::LoadResStrings() {
  SetFontLanguage(this);
  SetCaption(ParkingLotText(10));
  TTabSheet* pages[] = {TabSheetParkingLot, TabSheetLane, TabSheetStall, TabSheetStop, TabSheetArrow,
                        TabSheetHandicapped};
  // Pages take texts 11 to 16 by their place in the array, so the stop page, at index 3, gets text
  // 14.
  for (int i = 0; i < 6; ++i) pages[i]->SetCaption(ParkingLotText(11 + i));
  const std::pair<TControl*, int> texts[] = {
      {LabelName, 17},           {LabelHeight, 18},        {GroupBoxTexture, 19},    {rbParkingRepeat, 20},
      {rbParkingStretch, 21},    {LabelTextureWidth, 22},  {LabelTextureLength, 23}, {CheckBoxRatio, 24},
      {LabelLaneColor, 25},      {LabelLaneWidth, 26},     {LabelStallColor, 27},    {LabelStallWidth, 28},
      {LabelStopColor, 29},      {LabelStopHeight, 30},    {LabelArrowColor, 31},    {LabelHandicappedColor, 32},
      {LabelStripe, 33},         {LabelSymbol, 34},        {GroupBoxInstance, 35},   {CheckBoxParkingLot, 36},
      {CheckBoxLane, 37},        {CheckBoxStall, 38},      {CheckBoxStop, 39},       {CheckBoxArrow, 40},
      {CheckBoxHandicapped, 41}, {ButtonOk, 42},           {ButtonCancel, 43},       {ButtonHelp, 44},
      {ButtonRefresh, 50}};
  // Texts are looked up by the number paired with the control, so the order of the pairs is free
  // but the numbers must match the text table.
  for (const auto& [control, number] : texts) control->SetCaption(ParkingLotText(number));
  const std::pair<TSpeedButton*, int> hints[] = {{ButtonLook, 45}, {ButtonInOut, 46}, {ButtonUpDown, 47}, {ButtonSpin, 48}};
  for (const auto& [button, number] : hints) button->SetHint(ParkingLotText(number));
}

// The order counts: textures are loaded before the list is built from them, and the list is built
// before UpdateControls picks the lot's texture in it. Captions are loaded again on every show.
void TParkingLotEditorClass::FormShow() {
  LoadResStrings();
  TimerOpenGl->SetEnabled(true);
  SetCameraMode(SPIN_MODE);
  if (parking) {
    const GLPointType m = parking->GetMaximums();
    const float hx = m.x / 2, hy = m.y / 2, hz = m.z / 2;
    // The view point and the eye share x and y, so the camera looks level along z. For maximums of
    // 40, 2, 30 the view point is 20, 5, 0 and the eye 20, 5, 45.
    OpenGL->GetCamera()->GetViewPoint()->Set(hx, 5 * hy, 0);
    OpenGL->GetCamera()->GetEyePoint()->Set(hx, 5 * hy, 3 * hz);
  }
  if (APlugin) APlugin->LoadTextures();
  UpdateComboBoxOutline();
  UpdateControls();
  // Writes the sizes now in the edits to the lot, even if filling the controls changed neither
  // edit.
  ApplyTextureUnit();
}

// Adds one item per texture, so an item's index is also its index in the plugin's textures;
// drawing and choosing both depend on that. The item text is never drawn. The selection is cleared
// and left for UpdateControls to set.
void TParkingLotEditorClass::UpdateComboBoxOutline() {
  TStrings& items = ComboBoxOutlineTexture->GetItems();
  items.Clear();
  ComboBoxOutlineTexture->SetItemIndex(-1);
  if (APlugin)
    for (size_t i = 0; i < APlugin->textures.size(); ++i) items.Add("Outline");
}

void TParkingLotEditorClass::ComboBoxOutlineTextureDrawItem(TWinControl*, int aIndex, const TRect& aRect,
                                                            TOwnerDrawState) {
  TZqCanvas* canvas = ComboBoxOutlineTexture->GetCanvas();
  // The list may hold more items than there are textures if the textures have been reloaded since
  // it was filled, so the index is checked before use.
  if (!canvas || !APlugin || aIndex < 0 || static_cast<size_t>(aIndex) >= APlugin->textures.size()) return;
  if (TBitmap* picture = APlugin->textures[static_cast<size_t>(aIndex)]->GetBitmap())
    DrawBmpInRect(*picture, PARKING_LOT_THUMBNAIL_SIZE, PARKING_LOT_THUMBNAIL_SIZE, aRect, *canvas);
}

// Copies the lot into the controls. It also writes back to the lot through the handlers, so a
// value outside its range is changed merely by opening the editor. It needs the texture list to be
// filled already.
void TParkingLotEditorClass::UpdateControls() {
  if (!parking) return;
  ParkingLotClass& lot = *parking;
  PageControlParkingLot->SetActivePage(TabSheetParkingLot);
  dfsColorButtonStall->SetSelectedColor(static_cast<TColor>(lot.GetColor(pekStall)));
  dfsColorButtonStop->SetSelectedColor(static_cast<TColor>(lot.GetColor(pekStop)));
  dfsColorButtonArrow->SetSelectedColor(static_cast<TColor>(lot.GetColor(pekArrow)));
  dfsColorButtonLane->SetSelectedColor(static_cast<TColor>(lot.GetColor(pekLane)));
  // The button stands for two kinds but shows the colour of pekDisability.
  dfsColorButtonHandicapped->SetSelectedColor(static_cast<TColor>(lot.GetColor(pekDisability)));
  // Read all first: each box applies itself to the lot as it is set.
  const bool visible[] = {lot.GetVisible(pekOutline), lot.GetVisible(pekStall), lot.GetVisible(pekStop),
                          lot.GetVisible(pekArrow),   lot.GetVisible(pekLane),  lot.GetVisible(pekDisability)};
  TCheckBox* boxes[] = {CheckBoxParkingLot, CheckBoxStall, CheckBoxStop, CheckBoxArrow, CheckBoxLane,
                        CheckBoxHandicapped};
  for (int i = 0; i < 6; ++i) boxes[i]->SetChecked(visible[i]);

  // Each edit shows the lot's value held in its range, and the lot takes
  // what the edit holds.
  const std::pair<TZqRealSpinEdit*, double> values[] = {
      {ZqRealSpinEditStall, lot.p_lineWidthStall},       {ZqRealSpinEditLane, lot.p_lineWidthLane},
      {ZqRealSpinEditSymbol, lot.p_lineWidthDisability}, {ZqRealSpinEditStripe, lot.p_lineWidthBoarding},
      {ZqRealSpinEditStop, lot.p_heightStop},            {ZqRealSpinEditParkingLot, lot.p_heightOutline}};
  // The handler is called by hand so that the lot gets the held value whether or not SetValue
  // reports a change. A lane width of 0.02 is held at 0.05, and 0.05 is then written to the lot.
  for (const auto& [edit, value] : values) {
    edit->SetValue(value);
    if (edit->OnChange) edit->OnChange(edit);
  }
  EditName->SetText(lot.GetName());

  if (IZqTexture* texture = lot.GetTexture()) {
    AbleFirstControls(true);
    // Compared by GUID and not by address, so the texture is found even when the list holds
    // another object for it. If two entries share the GUID, the later one stays selected.
    const std::string wanted = texture->GetGUID().ToString();
    if (APlugin)
      for (size_t i = 0; i < APlugin->textures.size(); ++i)
        if (APlugin->textures[i]->GetGUID().ToString() == wanted) ComboBoxOutlineTexture->SetItemIndex(static_cast<int>(i));
  }
  if (ComboBoxOutlineTexture->GetItems().GetCount() > 0 && ComboBoxOutlineTexture->GetItemIndex() >= 0) {
    // All four are read before any control is set, because the handlers of the radio buttons, the
    // ratio box and the size edits write these same settings to the lot.
    const bool stretched = lot.p_textureSretchedOutline, ratio = lot.p_textureRatioOutline;
    const double length = lot.p_textureLengthOutline, width = lot.p_textureWidthOutline;
    AbleSecondControls(true);
    AbleFirstControls(true);
    if (stretched)
      rbParkingStretch->SetChecked(true);
    else
      rbParkingRepeat->SetChecked(true);
    CheckBoxRatio->SetChecked(ratio);
    ZqRealSpinEditTextureLength->SetValue(length);
    ZqRealSpinEditTextureWidth->SetValue(width);
  } else {
    // Reached when the lot has no texture and also when its texture is not in the list. The
    // controls go back to repeat at 1 by 1. Disabling comes last because checking the repeat
    // button can enable the size controls again.
    rbParkingRepeat->SetChecked(true);
    rbParkingStretch->SetChecked(false);
    CheckBoxRatio->SetChecked(false);
    ZqRealSpinEditTextureLength->SetValue(1);
    ZqRealSpinEditTextureWidth->SetValue(1);
    AbleFirstControls(false);
    AbleSecondControls(false);
  }
}

// For the choice between repeat and stretch. The size controls follow it: they are enabled only
// when aFlag is true and repeat is chosen, as a stretched texture takes no unit size.
void TParkingLotEditorClass::AbleFirstControls(bool aFlag) {
  rbParkingRepeat->SetEnabled(aFlag);
  rbParkingStretch->SetEnabled(aFlag);
  AbleSecondControls(aFlag && rbParkingRepeat->GetChecked());
}

void TParkingLotEditorClass::AbleSecondControls(bool aFlag) {
  for (TControl* control : std::initializer_list<TControl*>{LabelTextureWidth, LabelTextureLength,
                                                             ZqRealSpinEditTextureWidth, ZqRealSpinEditTextureLength,
                                                             CheckBoxRatio})
    control->SetEnabled(aFlag);
}

// Must run again whenever the texture changes. A texture of 512 by 256 gives 2; with no lot, no
// texture or a size of 0 the result is 0, which the callers take as no ratio to follow.
void TParkingLotEditorClass::TakeTextureRatio() {
  IZqTexture* texture = parking ? parking->GetTexture() : nullptr;
  // The cast below keeps the fraction: 256 by 512 gives 0.5, where whole numbers would give 0.
  const int32_t width = texture ? texture->GetWidth() : 0, height = texture ? texture->GetHeight() : 0;
  // A texture without both sizes gives no ratio; the sizes stay as typed.
  textureRatio = width > 0 && height > 0 ? static_cast<double>(width) / height : 0;
}

// The size controls depend on a texture being chosen, so they are opened here. An index outside
// the list leaves the lot as it was.
void TParkingLotEditorClass::ComboBoxOutlineTextureChange() {
  const int index = ComboBoxOutlineTexture->GetItemIndex();
  if (index < 0 || !parking || !APlugin || static_cast<size_t>(index) >= APlugin->textures.size()) return;
  AbleFirstControls(true);
  if (IZqTexture* old = parking->GetTexture()) old->ReleaseTexture();
  parking->SetTexture(APlugin->textures[static_cast<size_t>(index)]);
  // Comes after SetTexture, since it reads the sizes from the lot's current texture, and before
  // the length is worked out from the new ratio.
  TakeTextureRatio();
  if (CheckBoxRatio->GetChecked() && textureRatio > 0)
    ZqRealSpinEditTextureLength->SetValue(ZqRealSpinEditTextureWidth->GetValue() * textureRatio);
}

// Checking the box keeps the width and fits the length to it; unchecking leaves both sizes alone.
// The flag is stored even when the texture gives no ratio.
void TParkingLotEditorClass::CheckBoxRatioClick() {
  if (!parking) return;
  if (CheckBoxRatio->GetChecked()) {
    TakeTextureRatio();
    if (textureRatio > 0) ZqRealSpinEditTextureLength->SetValue(ZqRealSpinEditTextureWidth->GetValue() * textureRatio);
  }
  parking->p_textureRatioOutline = CheckBoxRatio->GetChecked();
}

// Setting the other edit can bring its handler back in here, so the flag makes that inner call
// return at once and the lot is written once, with both sizes settled. With ratio 2, a width of 3
// gives a length of 6.
void TParkingLotEditorClass::TextureWidthChange() {
  if (p_followingRatio) return;
  if (CheckBoxRatio->GetChecked() && textureRatio > 0) {
    // Clears the flag even if SetValue throws; left set, it would make both size handlers ignore
    // later edits.
    TZqScopeExit done([this] { p_followingRatio = false; });
    p_followingRatio = true;
    ZqRealSpinEditTextureLength->SetValue(ZqRealSpinEditTextureWidth->GetValue() * textureRatio);
  }
  ApplyTextureUnit();
}

// The mirror of TextureWidthChange, dividing instead: with ratio 2, a length of 5 gives a width of
// 2.5. Results outside 1 to 100 are held by the edit's range.
void TParkingLotEditorClass::TextureLengthChange() {
  if (p_followingRatio) return;
  if (CheckBoxRatio->GetChecked() && textureRatio > 0) {
    TZqScopeExit done([this] { p_followingRatio = false; });
    p_followingRatio = true;
    ZqRealSpinEditTextureWidth->SetValue(ZqRealSpinEditTextureLength->GetValue() / textureRatio);
  }
  ApplyTextureUnit();
}

void TParkingLotEditorClass::ApplyTextureUnit() {
  if (parking)
    parking->SetElementTextureUnit(pekOutline, ZqRealSpinEditTextureLength->GetValue(),
                                   ZqRealSpinEditTextureWidth->GetValue());
}

void TParkingLotEditorClass::rbParkingRepeatClick() {
  // Acts only when this button holds the choice, so a call while stretch is chosen cannot
  // overwrite it.
  if (!rbParkingRepeat->GetChecked()) return;
  if (parking) parking->SetElementTextureStretched(pekOutline, false);
  AbleSecondControls(true);
}

void TParkingLotEditorClass::rbParkingStretchClick() {
  if (!rbParkingStretch->GetChecked()) return;
  if (parking) parking->SetElementTextureStretched(pekOutline, true);
  AbleSecondControls(false);
}

// Same order as in FormShow, since the list is built from the loaded textures and the selection
// needs the list. Edits made so far survive because they are already in the lot, but the form
// returns to its first page.
void TParkingLotEditorClass::ButtonRefreshClick() {
  if (APlugin) APlugin->LoadTextures();
  UpdateComboBoxOutline();
  UpdateControls();
}

void TParkingLotEditorClass::SetCameraMode(int aMode) { OpenGL->GetCamera()->SetMoveMode(aMode); }

// Runs at every repaint and takes the winding from the host's view each time, so a change there
// shows at the next tick.
void TParkingLotEditorClass::OpenGLPaint() {
  // The lot draws its faces by the winding the host's view uses.
  if (IZqMainForm* main = Services() ? Services()->GetMainForm() : nullptr)
    if (TZqOpenGL* hostView = main->GetOpenGL()) OpenGL->SetReversedWinding(hostView->GetReversedWinding());
  if (!parking) return;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LINE_SMOOTH);
  // Sets fixed values instead of those found on entry, and does so even if Draw throws, so later
  // drawing in this context does not inherit the lot's state.
  TZqScopeExit restore([] {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LINE_SMOOTH);
  });
  parking->Draw(OpenGL);
}

void TParkingLotEditorClass::OpenGLSetupCamera() {
  if (Services()) Services()->SetupViewCamera(OpenGL, true);
}

void TParkingLotEditorClass::TimerOpenGlTimer() { OpenGL->Refresh(); }

// The thumbnail shows the lot from wherever the user has left the camera. The modal result is set
// last, after the lot has its picture.
void TParkingLotEditorClass::ButtonOkClick() {
  if (parking) {
    TBitmap view;
    OpenGL->DumpToBitmap(view);
    Owned<TBitmap> thumbnail = Create<TBitmap>(PARKING_LOT_THUMBNAIL_SIZE, PARKING_LOT_THUMBNAIL_SIZE);
    // The area method is used both when there is no environment and when the setting is absent, as
    // it is also passed as the default.
    const int resampler =
        globalEnvironment ? globalEnvironment->ReadIntegerFrom("Bayplanner", "Settings", "thumbnailResampler",
                                                               ZQ_RESAMPLER_AREA)
                          : ZQ_RESAMPLER_AREA;
    SmoothDownsize(view, *thumbnail, resampler);
    // The lot takes ownership; thumbnail is empty after this line.
    parking->SetThumbnail(std::move(thumbnail));
  }
  SetModalResult(mrOk);
}

void TParkingLotEditorClass::ButtonHelpClick() {
  if (Services()) Services()->ShowHelp(LOT_EDITOR_HELP_TOPIC);
}
