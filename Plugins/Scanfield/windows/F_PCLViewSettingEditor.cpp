/*
 * Edits the view setting and one flag of the input setting. A control's handler writes into the
 * setting object, then DoChange saves both settings to the registry and tells the listener.
 * UpdateEditors runs the other way, with the handlers detached while it fills the controls. The
 * two level-of-detail distances can be changed through their spin edits or through one shared
 * track bar, whose meaning depends on p_LODTrackBarMode, so a change to either refreshes the
 * other.
 */
#include "windows/F_PCLViewSettingEditor.h"

#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqScopeExit.h"
#include "core/CPPPluginResIDs.h"

namespace {

// Owner and parent are separate: the owner, here the frame, governs lifetime, while the parent is
// the box the control is drawn in and its bounds are relative to.
template <class T>
T* Make(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop, int aWidth, int aHeight) {
  T* control = CreateComponent<T>(aOwner);
  control->SetName(aName);
  control->SetParent(aParent);
  control->SetBounds(aLeft, aTop, aWidth, aHeight);
  return control;
}

// Sets no limits; an edit that needs them goes through Ranged as well. The size is fixed at 80 by
// 21.
TZqFloatSpinEdit* MakeSpin(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop,
                           int aDecimals, double aStep) {
  auto* edit = Make<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, 80, 21);
  edit->SetDecimals(aDecimals);
  edit->SetIncrement(aStep);
  return edit;
}

// The limits take effect through SetEnforceRange, so it belongs with the two values.
void Ranged(TZqFloatSpinEdit* aEdit, double aMin, double aMax) {
  aEdit->SetMinValue(aMin);
  aEdit->SetMaxValue(aMax);
  aEdit->SetEnforceRange(true);
}

// Rounds to the nearest whole number for the track bar, which has integer positions: 12.4 gives 12
// and 12.5 gives 13. Meant for values from zero up, such as the distances.
int Rounded(double aValue) { return static_cast<int>(std::trunc(aValue + 0.5)); }

}  // namespace

// Creates and places the controls. Captions, the first values and the handlers follow in
// AfterConstruction.
TFramePCLViewSettingEditor::TFramePCLViewSettingEditor(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FramePCLViewSettingEditor");
  SetBounds(0, 0, 420, 520);
  GroupBoxPointCloud = Make<TGroupBox>(this, this, "GroupBoxPointCloud", 4, 4, 410, 140);
  SpinEditPointSize = MakeSpin(this, GroupBoxPointCloud, "SpinEditPointSize", 120, 18, 3, 1);
  Ranged(SpinEditPointSize, 1, 50);
  GroupBoxAttenuation = Make<TGroupBox>(this, GroupBoxPointCloud, "GroupBoxAttenuation", 8, 44, 394, 60);
  SpinEditParameterA = MakeSpin(this, GroupBoxAttenuation, "SpinEditParameterA", 30, 22, 6, 0.1);
  SpinEditParameterB = MakeSpin(this, GroupBoxAttenuation, "SpinEditParameterB", 150, 22, 6, 0.1);
  SpinEditParameterC = MakeSpin(this, GroupBoxAttenuation, "SpinEditParameterC", 270, 22, 6, 0.1);
  for (TZqFloatSpinEdit* edit : {SpinEditParameterA, SpinEditParameterB, SpinEditParameterC}) Ranged(edit, 0, 10);
  CheckBoxLighting = Make<TCheckBox>(this, GroupBoxPointCloud, "CheckBoxLighting", 8, 110, 200, 21);

  GroupBoxCamera = Make<TGroupBox>(this, this, "GroupBoxCamera", 4, 148, 410, 80);
  // Offsets and pitch get no limits, unlike the point size and the attenuation parameters above.
  SpinEditOffsetX = MakeSpin(this, GroupBoxCamera, "SpinEditOffsetX", 30, 20, 3, 0.1);
  SpinEditOffsetY = MakeSpin(this, GroupBoxCamera, "SpinEditOffsetY", 150, 20, 3, 0.1);
  SpinEditOffsetZ = MakeSpin(this, GroupBoxCamera, "SpinEditOffsetZ", 270, 20, 3, 0.1);
  SpinEditPitch = MakeSpin(this, GroupBoxCamera, "SpinEditPitch", 30, 48, 1, 1);
  ButtonResetCamera = Make<TButton>(this, GroupBoxCamera, "ButtonResetCamera", 270, 48, 80, 25);

  GroupBoxInput = Make<TGroupBox>(this, this, "GroupBoxInput", 4, 232, 410, 44);
  CheckBoxHighPreciseConversions =
      Make<TCheckBox>(this, GroupBoxInput, "CheckBoxHighPreciseConversions", 8, 18, 300, 21);

  GroupBoxOtherObjects = Make<TGroupBox>(this, this, "GroupBoxOtherObjects", 4, 280, 410, 130);
  CheckBoxShowRegions = Make<TCheckBox>(this, GroupBoxOtherObjects, "CheckBoxShowRegions", 8, 18, 300, 21);
  CheckBoxShowPictureFrustums =
      Make<TCheckBox>(this, GroupBoxOtherObjects, "CheckBoxShowPictureFrustums", 8, 42, 300, 21);
  RadioButtonCurrentLocationOnly =
      Make<TRadioButton>(this, GroupBoxOtherObjects, "RadioButtonCurrentLocationOnly", 24, 64, 180, 21);
  RadioButtonAllLocations = Make<TRadioButton>(this, GroupBoxOtherObjects, "RadioButtonAllLocations", 210, 64, 180, 21);
  CheckBoxDisplayPicture = Make<TCheckBox>(this, GroupBoxOtherObjects, "CheckBoxDisplayPicture", 8, 90, 300, 21);

  GroupBoxLOD = Make<TGroupBox>(this, this, "GroupBoxLOD", 4, 414, 410, 100);
  SpinEditLODStart = MakeSpin(this, GroupBoxLOD, "SpinEditLODStart", 110, 18, 0, 1);
  SpinEditLODEnd = MakeSpin(this, GroupBoxLOD, "SpinEditLODEnd", 300, 18, 0, 1);
  for (TZqFloatSpinEdit* edit : {SpinEditLODStart, SpinEditLODEnd}) {
    Ranged(edit, 1, 999);
    edit->SetSuffix(" m");
  }
  TrackBarLOD = Make<TTrackBar>(this, GroupBoxLOD, "TrackBarLOD", 8, 48, 330, 40);
  // One position is one metre, so TrackBarLODChange can use the position as a distance without
  // scaling.
  TrackBarLOD->SetRange(1, 1000);
  TrackBarLOD->SetPageSize(10);
  TrackBarLOD->SetTickStyle(tsNone);
  TrackBarLOD->SetPositionToolTip(ptBottom);
  SpeedButtonLODStart = Make<TSpeedButton>(this, GroupBoxLOD, "SpeedButtonLODStart", 344, 52, 25, 25);
  SpeedButtonLODEnd = Make<TSpeedButton>(this, GroupBoxLOD, "SpeedButtonLODEnd", 372, 52, 25, 25);
  // A shared group index other than 0 makes the two buttons stay down and release each other, like
  // radio buttons.
  for (TSpeedButton* button : {SpeedButtonLODStart, SpeedButtonLODEnd}) button->SetGroupIndex(1);

  // Holds a reference to the frame's label member, so the loop below can assign the created label
  // through the table.
  struct Caption {
    TLabel*& label;
    TWinControl* parent;
    const char* name;
    int left, top;
  };
  // Each label sits 2 pixels below the top of the edit it belongs to, for example 20 beside an
  // edit at 18. LabelOffset is the heading of its group and has no edit.
  const Caption captions[] = {
      {LabelPointSize, GroupBoxPointCloud, "LabelPointSize", 8, 20},
      {LabelParameterA, GroupBoxAttenuation, "LabelParameterA", 8, 24},
      {LabelParameterB, GroupBoxAttenuation, "LabelParameterB", 128, 24},
      {LabelParameterC, GroupBoxAttenuation, "LabelParameterC", 248, 24},
      {LabelOffset, GroupBoxCamera, "LabelOffset", 8, 4},
      {LabelOffsetX, GroupBoxCamera, "LabelOffsetX", 8, 22},
      {LabelOffsetY, GroupBoxCamera, "LabelOffsetY", 128, 22},
      {LabelOffsetZ, GroupBoxCamera, "LabelOffsetZ", 248, 22},
      {LabelPitch, GroupBoxCamera, "LabelPitch", 8, 50},
      {LabelLODStart, GroupBoxLOD, "LabelLODStart", 8, 20},
      {LabelLODEnd, GroupBoxLOD, "LabelLODEnd", 200, 20},
  };
  for (const Caption& c : captions) c.label = Make<TLabel>(this, c.parent, c.name, c.left, c.top, 100, 15);
}

// Runs once the constructor is done, when all the controls exist to be captioned.
void TFramePCLViewSettingEditor::AfterConstruction() {
  TFrame::AfterConstruction();
  GroupBoxPointCloud->SetCaption(pclTextOr(1140, "Point Cloud"));
  LabelPointSize->SetCaption(pclTextOr(1141, "Point Size :"));
  LabelParameterA->SetCaption("a :");
  LabelParameterB->SetCaption("b :");
  LabelParameterC->SetCaption("c :");
  LabelOffset->SetCaption(pclTextOr(1152, "Offset"));
  LabelOffsetX->SetCaption("x :");
  LabelOffsetY->SetCaption("y :");
  LabelOffsetZ->SetCaption("z :");
  LabelPitch->SetCaption(pclTextOr(1153, "Pitch :"));
  LabelLODStart->SetCaption(pclTextOr(1161, "Start distance :"));
  LabelLODEnd->SetCaption(pclTextOr(1162, "End distance :"));
  GroupBoxAttenuation->SetCaption(pclTextOr(1142, "Point attenuation parameters"));
  CheckBoxLighting->SetCaption(pclTextOr(1143, "Lighting"));
  GroupBoxOtherObjects->SetCaption(pclTextOr(1144, "Other Objects"));
  CheckBoxShowRegions->SetCaption(pclTextOr(1145, "Show Regions"));
  CheckBoxShowPictureFrustums->SetCaption(pclTextOr(1146, "Show Picture Frustoms"));
  RadioButtonCurrentLocationOnly->SetCaption(pclTextOr(1147, "Current Location Only"));
  RadioButtonAllLocations->SetCaption(pclTextOr(1148, "All Locations"));
  GroupBoxInput->SetCaption(pclTextOr(1149, "Input"));
  CheckBoxHighPreciseConversions->SetCaption(pclTextOr(1150, "High Precise Conversions"));
  GroupBoxCamera->SetCaption(pclTextOr(1151, "Camera Parameter"));
  ButtonResetCamera->SetCaption(pclTextOr(1154, "Reset"));
  CheckBoxDisplayPicture->SetCaption(pclTextOr(1157, "Display picture on the Frustum"));
  GroupBoxLOD->SetCaption("LOD");
  SpeedButtonLODStart->SetCaption("S");
  SpeedButtonLODEnd->SetCaption("E");
  // Has to be set before the refresh, which reads it to choose the distance the track bar shows.
  p_LODTrackBarMode = LODTrackBarModeType::_ltbEnd;
  // This first refresh also attaches the handlers, since ConectEvents is reached through
  // UpdateEditors alone.
  UpdateEditors(nullptr);
}

// The entry point for every refresh. Filling controls with their handlers attached would write the
// shown values back and save them once per control.
void TFramePCLViewSettingEditor::UpdateEditors(TComponent* aUpdateFrom) {
  DisconectEvents();
  // Created before the refresh, so the handlers come back even when it returns early for a missing
  // setting or throws.
  TZqScopeExit connect([this] { ConectEvents(); });
  DoUpdateEditors(aUpdateFrom);
}

// Saves first, so a listener that reads the registry finds the new values. It doesn't refresh the
// controls; callers whose change shows in other controls call UpdateEditors themselves.
void TFramePCLViewSettingEditor::DoChange() {
  if (p_ViewSetting) p_ViewSetting->SaveToRegistry();
  if (p_InputSetting) p_InputSetting->SaveToRegistry();
  if (OnChange) OnChange(this);
}

// Copies the settings into the controls; call it through UpdateEditors, which detaches the
// handlers. Only the LOD edits and the track bar look at aUpdateFrom, and the other controls are
// rewritten each time.
void TFramePCLViewSettingEditor::DoUpdateEditors(TComponent* aUpdateFrom) {
  PointCloudViewSettingClass* view = p_ViewSetting;
  // Reaches controls nested in the group boxes too. The cast passes over components that aren't
  // controls.
  VisitDescendants([&](TComponent* c) {
    if (auto* control = dynamic_cast<TControl*>(c)) control->SetEnabled(view != nullptr);
    return false;
  });
  TZqFloatSpinEdit* spins[] = {SpinEditPointSize, SpinEditParameterA, SpinEditParameterB, SpinEditParameterC,
                               SpinEditOffsetX,   SpinEditOffsetY,    SpinEditOffsetZ,    SpinEditPitch,
                               SpinEditLODStart,  SpinEditLODEnd};
  TCheckBox* boxes[] = {CheckBoxLighting, CheckBoxHighPreciseConversions, CheckBoxShowRegions,
                        CheckBoxShowPictureFrustums, CheckBoxDisplayPicture};
  // Without a view setting the controls are emptied as well as disabled, so no values of an
  // earlier setting stay visible. The return keeps the code below from using the null pointer.
  if (!view) {
    for (TZqFloatSpinEdit* edit : spins) edit->Clear();
    for (TCheckBox* box : boxes) box->SetChecked(false);
    RadioButtonCurrentLocationOnly->SetChecked(false);
    RadioButtonAllLocations->SetChecked(false);
    // 1 is the lowest position of the track bar.
    TrackBarLOD->SetPosition(1);
    return;
  }
  SpinEditPointSize->SetValue(view->PointSize());
  SpinEditParameterA->SetValue(view->PointParameterA());
  SpinEditParameterB->SetValue(view->PointParameterB());
  SpinEditParameterC->SetValue(view->PointParameterC());
  CheckBoxLighting->SetChecked(view->Lighting());
  SpinEditOffsetX->SetValue(view->CameraOffset().x);
  SpinEditOffsetY->SetValue(view->CameraOffset().y);
  SpinEditOffsetZ->SetValue(view->CameraOffset().z);
  // The setting keeps the pitch in radians and the edit shows degrees: pi / 6 appears as 30. The
  // OnChange handler converts back.
  SpinEditPitch->SetValue(RadToDeg(view->CameraPitch()));
  // The input setting can be missing on its own; the box is then unchecked.
  CheckBoxHighPreciseConversions->SetChecked(p_InputSetting && p_InputSetting->HighPreciseConversions());
  CheckBoxShowRegions->SetChecked(view->Regions());
  CheckBoxShowPictureFrustums->SetChecked(view->PictureFrustum());
  const bool all = view->FrustumShowingMethod() == pclFrustumShowingMethodType::_fsmAllLocations;
  RadioButtonCurrentLocationOnly->SetChecked(!all);
  RadioButtonAllLocations->SetChecked(all);
  CheckBoxDisplayPicture->SetChecked(view->PictureShowing());
  // While one of the distances is being typed, writing it back would disturb the text, so both
  // edits are left as they are.
  if (aUpdateFrom != SpinEditLODStart && aUpdateFrom != SpinEditLODEnd) {
    SpinEditLODStart->SetValue(view->LODStartDistance());
    SpinEditLODEnd->SetValue(view->LODEndDistance());
  }
  // The track bar's thumb shows one distance and its selection shows the span between both. With a
  // start of 20 and an end of 150, the thumb stands at 20 in start mode and at 150 in end mode,
  // and the selection runs from 20 to 150 in both.
  const bool start = p_LODTrackBarMode == LODTrackBarModeType::_ltbStart;
  if (aUpdateFrom != TrackBarLOD)
    TrackBarLOD->SetPosition(Rounded(start ? view->LODStartDistance() : view->LODEndDistance()));
  TrackBarLOD->SetSelStart(Rounded(view->LODStartDistance()));
  TrackBarLOD->SetSelEnd(Rounded(view->LODEndDistance()));
  // The buttons are set from the mode, so they agree with the track bar even when the mode was set
  // in code.
  SpeedButtonLODStart->SetDown(start);
  SpeedButtonLODEnd->SetDown(!start);
}

// Attaches the handlers that write to the settings. DisconectEvents has to list the same controls.
void TFramePCLViewSettingEditor::ConectEvents() {
  // Wraps a single-field write in the steps such handlers share: do nothing without a view
  // setting, apply the value, then save and report. The inner lambda copies apply because the
  // handler outlives this method.
  auto write = [this](auto&& apply) {
    return [this, apply](TObject*) {
      if (!p_ViewSetting) return;
      apply(*p_ViewSetting);
      DoChange();
    };
  };
  SpinEditPointSize->OnChange = write([this](PointCloudViewSettingClass& v) { v.SetPointSize(SpinEditPointSize->GetValue()); });
  SpinEditParameterA->OnChange =
      write([this](PointCloudViewSettingClass& v) { v.SetPointParameterA(SpinEditParameterA->GetValue()); });
  SpinEditParameterB->OnChange =
      write([this](PointCloudViewSettingClass& v) { v.SetPointParameterB(SpinEditParameterB->GetValue()); });
  SpinEditParameterC->OnChange =
      write([this](PointCloudViewSettingClass& v) { v.SetPointParameterC(SpinEditParameterC->GetValue()); });
  CheckBoxLighting->OnClick = write([this](PointCloudViewSettingClass& v) { v.SetLighting(CheckBoxLighting->GetChecked()); });
  // The three axes share one method because the setting takes the offset as a whole point.
  SpinEditOffsetX->OnChange = [this](TObject*) { OffsetChanged(0, SpinEditOffsetX); };
  SpinEditOffsetY->OnChange = [this](TObject*) { OffsetChanged(1, SpinEditOffsetY); };
  SpinEditOffsetZ->OnChange = [this](TObject*) { OffsetChanged(2, SpinEditOffsetZ); };
  SpinEditPitch->OnChange =
      write([this](PointCloudViewSettingClass& v) { v.SetCameraPitch(DegToRad(SpinEditPitch->GetValue())); });
  ButtonResetCamera->OnClick = [this](TObject*) { ResetCameraClick(); };
  // Changes the input setting but still uses the wrapper, so it does nothing without a view
  // setting, matching the disabled state of the box. DoChange saves both settings, which covers
  // this flag.
  CheckBoxHighPreciseConversions->OnClick = write([this](PointCloudViewSettingClass&) {
    if (p_InputSetting) p_InputSetting->SetHighPreciseConversions(CheckBoxHighPreciseConversions->GetChecked());
  });
  CheckBoxShowRegions->OnClick =
      write([this](PointCloudViewSettingClass& v) { v.SetRegions(CheckBoxShowRegions->GetChecked()); });
  CheckBoxShowPictureFrustums->OnClick =
      write([this](PointCloudViewSettingClass& v) { v.SetPictureFrustum(CheckBoxShowPictureFrustums->GetChecked()); });
  RadioButtonCurrentLocationOnly->OnClick = write([](PointCloudViewSettingClass& v) {
    v.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmCurrentLocationOnly);
  });
  RadioButtonAllLocations->OnClick = write(
      [](PointCloudViewSettingClass& v) { v.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmAllLocations); });
  CheckBoxDisplayPicture->OnClick =
      write([this](PointCloudViewSettingClass& v) { v.SetPictureShowing(CheckBoxDisplayPicture->GetChecked()); });
  // The LOD controls don't use the wrapper because they have to refresh each other before the
  // change is reported.
  SpinEditLODStart->OnChange = [this](TObject*) { LODDistanceChanged(SpinEditLODStart, true); };
  SpinEditLODEnd->OnChange = [this](TObject*) { LODDistanceChanged(SpinEditLODEnd, false); };
  TrackBarLOD->OnChange = [this](TObject*) { TrackBarLODChange(); };
  SpeedButtonLODStart->OnClick = [this](TObject*) { ModeClick(LODTrackBarModeType::_ltbStart, SpeedButtonLODStart); };
  SpeedButtonLODEnd->OnClick = [this](TObject*) { ModeClick(LODTrackBarModeType::_ltbEnd, SpeedButtonLODEnd); };
}

// Clears every handler ConectEvents sets. Spin edits and the track bar report through OnChange,
// boxes and buttons through OnClick, hence the separate groups.
void TFramePCLViewSettingEditor::DisconectEvents() {
  for (TZqFloatSpinEdit* edit : {SpinEditPointSize, SpinEditParameterA, SpinEditParameterB, SpinEditParameterC,
                                 SpinEditOffsetX, SpinEditOffsetY, SpinEditOffsetZ, SpinEditPitch, SpinEditLODStart,
                                 SpinEditLODEnd})
    edit->OnChange = nullptr;
  for (TControl* control : std::initializer_list<TControl*>{
           CheckBoxLighting, ButtonResetCamera, CheckBoxHighPreciseConversions, CheckBoxShowRegions,
           CheckBoxShowPictureFrustums, RadioButtonCurrentLocationOnly, RadioButtonAllLocations, CheckBoxDisplayPicture,
           SpeedButtonLODStart, SpeedButtonLODEnd})
    control->OnClick = nullptr;
  TrackBarLOD->OnChange = nullptr;
}

// Reads the current offset, replaces one axis and writes the point back, so the other two keep
// their values. With (1, 2, 3), axis 1 and an edit value of 5, the setting gets (1, 5, 3). Axis 0
// is x, 1 is y, and any other number means z.
void TFramePCLViewSettingEditor::OffsetChanged(int aAxis, TZqFloatSpinEdit* aEdit) {
  if (!p_ViewSetting) return;
  TPoint3D offset = p_ViewSetting->CameraOffset();
  (aAxis == 0 ? offset.x : aAxis == 1 ? offset.y : offset.z) = aEdit->GetValue();
  p_ViewSetting->SetCameraOffset(offset);
  DoChange();
}

// Stores the typed distance, then refreshes so that the track bar and its selection follow.
// Passing the edit as the source keeps its text untouched.
void TFramePCLViewSettingEditor::LODDistanceChanged(TZqFloatSpinEdit* aEdit, bool aStart) {
  if (!p_ViewSetting) return;
  aStart ? p_ViewSetting->SetLODStartDistance(aEdit->GetValue()) : p_ViewSetting->SetLODEndDistance(aEdit->GetValue());
  UpdateEditors(aEdit);
  DoChange();
}

// The counterpart of LODDistanceChanged: the thumb sets the distance chosen by the mode, and the
// spin edits follow. Positions are whole, so a typed 20.4 metres turns into a whole number once
// the thumb is moved.
void TFramePCLViewSettingEditor::TrackBarLODChange() {
  if (!p_ViewSetting) return;
  const double metres = TrackBarLOD->GetPosition();
  p_LODTrackBarMode == LODTrackBarModeType::_ltbStart ? p_ViewSetting->SetLODStartDistance(metres)
                                                      : p_ViewSetting->SetLODEndDistance(metres);
  // Naming the track bar as the source leaves the thumb where the user put it, while its selection
  // is still updated.
  UpdateEditors(TrackBarLOD);
  DoChange();
}

// Switches which distance the track bar edits. No setting changes, so nothing is saved or
// reported. With distances of 20 and 150, going from end to start moves the thumb from 150 to 20;
// the refresh does that with the handlers off, otherwise the jump would be stored as a new
// distance.
void TFramePCLViewSettingEditor::ModeClick(LODTrackBarModeType aMode, TSpeedButton* aButton) {
  p_LODTrackBarMode = aMode;
  UpdateEditors(aButton);
}

// The setting supplies its own reset values, which are saved and reported before the full refresh
// brings the offset and pitch edits up to date.
void TFramePCLViewSettingEditor::ResetCameraClick() {
  if (!p_ViewSetting) return;
  p_ViewSetting->ResetCameraParameter();
  DoChange();
  UpdateEditors(nullptr);
}
