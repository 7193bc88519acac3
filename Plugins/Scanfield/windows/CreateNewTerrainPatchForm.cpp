/*
 * Lets the user pick a cloud and its options, then passes them to that cloud's
 * Convert2TerrainPatch. The setters only store values; showing the form copies them into the
 * controls, and from then on the control events write the cloud and the interval back. The check
 * boxes and the four range limits have no stored copy and are read straight from the controls when
 * the patch is built. Filling the controls must happen with the events detached, which
 * UpdateEditors takes care of.
 */
#include "windows/CreateNewTerrainPatchForm.h"

#include <initializer_list>

#include "Korvan/ZqProgressDlg.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudUtils.h"
#include "model/pclPointCloudProxy.h"

namespace {

// Builds the common form of the five number edits: three decimals, steps of 0.1 and a metre
// suffix. Callers differ only in name, vertical place and upper limit, which the control enforces.
TZqFloatSpinEdit* NumberEdit(TComponent* owner, TWinControl* parent, const std::string& name, int top,
                             double maxValue) {
  auto* edit = CreateControl<TZqFloatSpinEdit>(owner, parent, name, 168, top, 140, 21);
  edit->SetDecimals(3);
  edit->SetIncrement(0.1);
  edit->SetSuffix(" m");
  // The lower bound stays the control's own.
  edit->SetMaxValue(maxValue);
  edit->SetEnforceRange(true);
  return edit;
}

// The interval has a lower limit than the range edits, which hold coordinates and need more
// digits.
constexpr double kMaxInterval = 999999999;
constexpr double kMaxRange = 99999999999;

}  // namespace

TFormCreateNewTerrainPatch::TFormCreateNewTerrainPatch(TComponent* owner) : TForm(owner) {
  SetName("FormCreateNewTerrainPatch");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(316);
  SetClientHeight(263);
  LabelPointCloud = CreateControl<TLabel>(this, this, "LabelPointCloud", 8, 12, 150, 13);
  ComboBoxCloudPoint = CreateControl<TComboBox>(this, this, "ComboBoxCloudPoint", 168, 8, 140, 21);
  ComboBoxCloudPoint->SetStyle(csDropDownList);
  CheckBoxPointReduction = CreateControl<TCheckBox>(this, this, "CheckBoxPointReduction", 8, 40, 300, 17);
  LabelInterval = CreateControl<TLabel>(this, this, "LabelInterval", 24, 66, 140, 13);
  EditScaleSize = NumberEdit(this, this, "EditScaleSize", 62, kMaxInterval);
  CheckBoxLimitRange = CreateControl<TCheckBox>(this, this, "CheckBoxLimitRange", 8, 96, 300, 17);
  LabelMinEasting = CreateControl<TLabel>(this, this, "LabelMinEasting", 24, 122, 140, 13);
  EditMinEasting = NumberEdit(this, this, "EditMinEasting", 118, kMaxRange);
  LabelMaxEasting = CreateControl<TLabel>(this, this, "LabelMaxEasting", 24, 148, 140, 13);
  EditMaxEasting = NumberEdit(this, this, "EditMaxEasting", 144, kMaxRange);
  LabelMinNorthing = CreateControl<TLabel>(this, this, "LabelMinNorthing", 24, 174, 140, 13);
  EditMinNorthing = NumberEdit(this, this, "EditMinNorthing", 170, kMaxRange);
  LabelMaxNorthing = CreateControl<TLabel>(this, this, "LabelMaxNorthing", 24, 200, 140, 13);
  EditMaxNorthing = NumberEdit(this, this, "EditMaxNorthing", 196, kMaxRange);
  BtnApply = CreateControl<TButton>(this, this, "BtnApply", 152, 230, 75, 25);
  BtnClose = CreateControl<TButton>(this, this, "BtnClose", 233, 230, 75, 25);
  BtnApply->OnClick = [this](TObject*) { BtnApplyClick(); };
  // Closing always reports mrOk, so a caller cannot tell from the result whether a patch was
  // built.
  BtnClose->OnClick = [this](TObject*) { SetModalResult(mrOk); };
  // Runs on each showing, including the one after a build. The cloud list is therefore read afresh
  // from the model, while the chosen cloud and interval survive because they are kept in members.
  OnShow = [this](TObject*) {
    SetCaptions();
    UpdateEditors();
  };
  ConnectEvents();
}

void TFormCreateNewTerrainPatch::SetCaptions() {
  SetCaption(CPPPluginRes.GetString(87));
  LabelPointCloud->SetCaption(CPPPluginRes.GetString(18));
  CheckBoxPointReduction->SetCaption(CPPPluginRes.GetString(186));
  LabelInterval->SetCaption(CPPPluginRes.GetString(88));
  CheckBoxLimitRange->SetCaption(CPPPluginRes.GetString(187));
  LabelMinEasting->SetCaption(CPPPluginRes.GetString(188));
  LabelMaxEasting->SetCaption(CPPPluginRes.GetString(189));
  LabelMinNorthing->SetCaption(CPPPluginRes.GetString(190));
  LabelMaxNorthing->SetCaption(CPPPluginRes.GetString(191));
  BtnApply->SetCaption(CPPPluginRes.GetString(116));
  BtnClose->SetCaption(CPPPluginRes.GetString(14));
}

void TFormCreateNewTerrainPatch::SetModel(PointCloudModelClass* aModel) { p_Model = aModel; }
void TFormCreateNewTerrainPatch::SetCurrentPointCloud(pclPointCloudProxyClass* aCloud) { p_CurrentPointCloud = aCloud; }
void TFormCreateNewTerrainPatch::SetScaleSize(double aValue) { p_ScaleSize = aValue; }

void TFormCreateNewTerrainPatch::ConnectEvents() {
  // The cloud is taken from the object attached to the item, not from its name, so clouds with
  // equal names stay distinct. With no selection the index is -1 and the current cloud becomes
  // null, which makes BtnApplyClick do nothing.
  ComboBoxCloudPoint->OnChange = [this](TObject*) {
    const int i = ComboBoxCloudPoint->GetItemIndex();
    p_CurrentPointCloud =
        i >= 0 ? static_cast<pclPointCloudProxyClass*>(ComboBoxCloudPoint->GetItems().GetObject(i)) : nullptr;
  };
  EditScaleSize->OnChange = [this](TObject*) { p_ScaleSize = EditScaleSize->GetValue(); };
  CheckBoxPointReduction->OnClick = [this](TObject*) { EnableEditors(); };
  CheckBoxLimitRange->OnClick = [this](TObject*) { EnableEditors(); };
}

void TFormCreateNewTerrainPatch::DisconnectEvents() {
  ComboBoxCloudPoint->OnChange = nullptr;
  EditScaleSize->OnChange = nullptr;
  CheckBoxPointReduction->OnClick = nullptr;
  CheckBoxLimitRange->OnClick = nullptr;
}

// Disabling leaves the values in the edits. They are still passed to the conversion, together with
// the check states that tell it whether they apply.
void TFormCreateNewTerrainPatch::EnableEditors() {
  const bool reduction = CheckBoxPointReduction->GetChecked();
  LabelInterval->SetEnabled(reduction);
  EditScaleSize->SetEnabled(reduction);
  const bool range = CheckBoxLimitRange->GetChecked();
  for (TControl* c : std::initializer_list<TControl*>{LabelMinEasting, EditMinEasting, LabelMaxEasting,
                                                      EditMaxEasting, LabelMinNorthing, EditMinNorthing,
                                                      LabelMaxNorthing, EditMaxNorthing})
    c->SetEnabled(range);
}

void TFormCreateNewTerrainPatch::UpdateEditors() {
  // Without this, clearing and filling the controls could run the handlers and overwrite
  // p_CurrentPointCloud or p_ScaleSize halfway. The scope exit attaches the handlers again even if
  // filling throws.
  DisconnectEvents();
  TZqScopeExit reconnect([this] { ConnectEvents(); });
  TStrings& items = ComboBoxCloudPoint->GetItems();
  items.Clear();
  int selected = -1;
  if (p_Model)
    for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) {
      pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
      const int at = items.AddObject(cloud->GetName(), cloud);
      if (cloud == p_CurrentPointCloud) selected = at;
    }
  ComboBoxCloudPoint->SetItemIndex(selected);
  EditScaleSize->SetValue(p_ScaleSize);
  // Called directly because the check-box handlers are detached at this point.
  EnableEditors();
}

void TFormCreateNewTerrainPatch::BtnApplyClick() {
  if (!p_CurrentPointCloud) return;
  Hide();
  // Shown again also when the build fails, so that the user can run again.
  TZqScopeExit showAgain([this] { Show(); });
  // The order is maximum northing, minimum easting, minimum northing, maximum easting. Northings
  // 100 to 200 with eastings 10 to 50 give {200, 10, 100, 50}; swapping two values would still
  // compile but limit the patch to another area.
  const TDoubleRect range{EditMaxNorthing->GetValue(), EditMinEasting->GetValue(), EditMinNorthing->GetValue(),
                          EditMaxEasting->GetValue()};
  IZqProjectForRoad* project = ZqOpenProject();
  // Without application services the progress pointer is null and is passed on as such.
  TZqProgressDlg* progress = theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
  // The interval is narrowed to float, which keeps about seven digits: the largest entry,
  // 999999999, arrives as 1000000000.
  p_CurrentPointCloud->Convert2TerrainPatch(CheckBoxPointReduction->GetChecked(), static_cast<float>(p_ScaleSize),
                                            CheckBoxLimitRange->GetChecked(), range, project, progress);
  // Redraws before the scope exit shows the form again; if the conversion throws, the redraw is
  // skipped but the form still returns.
  RefreshOpenGL();
}
