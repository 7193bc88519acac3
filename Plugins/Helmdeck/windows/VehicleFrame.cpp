/*
 * Builds the vehicle page of the model editor and keeps it in step with the plug-in data of one
 * model. Editor events lead to DoOnShow, which fills the controls through LoadData, or to
 * DoModelTypeChange, which decides whether the tab shows. In the other direction the control
 * handlers write single keys through Store. Both directions meet in the same handlers, so
 * p_initialising must be set while the page is filled, or showing a model would write to it. The
 * model pointer is borrowed and may be null.
 */
#include "VehicleFrame.h"

#include <cmath>

#include "CarSimPhysicsModel.h"
#include "HelmdeckResIDs.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// The page's factor when the model holds none that reads.
constexpr double DEFAULT_HEIGHT_VARIATION = 0.2;
// Both strings are stored in the models and compared exactly. With a changed 2016.1 text, models
// saved earlier would load as 8.2.
constexpr const char* CARSIM_8_2 = "CarSim8.2";
constexpr const char* CARSIM_2016_1 = "CarSim2016.1";

}  // namespace

TFrameVehicle::TFrameVehicle(TComponent* AOwner) : TFrame(AOwner), p_services(theApplicationServices) {
  SetName("FrameVehicle");
  SetBounds(0, 0, 397, 605);
  PanelMain = CreateControl<TPanel>(this, this, "PanelMain", 8, 8, 381, 589);
  PanelMain->SetAlign(alLeft);
  PanelMain->SetBevelOuter(bvNone);
  PanelMain->SetCaption("");
  RadioButtonUseTerravox = CreateControl<TRadioButton>(this, PanelMain, "RadioButtonUseTerravox", 0, 0, 381, 17);
  // The two buttons share one handler, which reads the checked state instead of asking which of
  // them was clicked.
  RadioButtonUseTerravox->OnClick = [this](TObject*) { RadioButtonUseClick(); };
  RadioButtonUseCarSim = CreateControl<TRadioButton>(this, PanelMain, "RadioButtonUseCarSim", 0, 24, 381, 17);
  RadioButtonUseCarSim->OnClick = [this](TObject*) { RadioButtonUseClick(); };
  GroupBoxCarSim = CreateControl<TGroupBox>(this, PanelMain, "GroupBoxCarSim", 0, 48, 381, 132);
  LabelCarSimSettingFile = CreateControl<TLabel>(this, GroupBoxCarSim, "LabelCarSimSettingFile", 8, 20, 120, 13);
  RadioButtonUseCarsim82 =
      CreateControl<TRadioButton>(this, GroupBoxCarSim, "RadioButtonUseCarsim82", 136, 18, 100, 17);
  RadioButtonUseCarsim82->SetCaption("CarSim 8.2");
  RadioButtonUseCarsim82->OnClick = [this](TObject*) { RadioButtonUseCarsimClick(); };
  RadioButtonUseCarsim2016 =
      CreateControl<TRadioButton>(this, GroupBoxCarSim, "RadioButtonUseCarsim2016", 244, 18, 110, 17);
  RadioButtonUseCarsim2016->SetCaption("CarSim 2016.1");
  RadioButtonUseCarsim2016->OnClick = [this](TObject*) { RadioButtonUseCarsimClick(); };
  EditCarSimSettingFile = CreateControl<TEdit>(this, GroupBoxCarSim, "EditCarSimSettingFile", 8, 44, 333, 21);
  EditCarSimSettingFile->OnChange = [this](TObject*) { EditCarSimSettingFileChange(); };
  ButonBrowse = CreateControl<TButton>(this, GroupBoxCarSim, "ButonBrowse", 349, 44, 24, 21);
  ButonBrowse->SetCaption("...");
  ButonBrowse->SetShowHint(true);
  ButonBrowse->OnClick = [this](TObject*) { ButonBrowseClick(); };
  LabelHeightVariation = CreateControl<TLabel>(this, GroupBoxCarSim, "LabelHeightVariation", 8, 80, 120, 13);
  LabelHeightVariation->SetCaption("Height variation :");
  ZqRealSpinEditHeightVariation =
      CreateControl<TZqFloatSpinEdit>(this, GroupBoxCarSim, "ZqRealSpinEditHeightVariation", 136, 76, 121, 21);
  // Whole per cents with the range enforced. LoadData relies on this: a stored factor of 9 gives
  // 900 and is held at 200, and 0 is raised to 1.
  TZqNumberFormat percent;
  percent.MinValue = 1;
  percent.MaxValue = 200;
  percent.EnforceRange = true;
  percent.Decimals = 0;
  percent.Increment = 1;
  percent.Suffix = " %";
  percent.WholeNumbers = true;
  ZqRealSpinEditHeightVariation->SetNumberFormat(percent);
  ZqRealSpinEditHeightVariation->OnChange = [this](TObject*) { ZqRealSpinEditHeightVariationChange(); };
  TntOpenDialog1 = CreateComponent<TOpenDialog>(this);
  TntOpenDialog1->SetName("TntOpenDialog1");
  TntOpenDialog1->SetFilter("All files (*.*)|*.*");

  // The hooks are registered under this, and the destructor removes them by the same key. An event
  // added here has to be added to the list there as well.
  if (IZqApplicationServices* s = p_services) {
    HookEvent<ZqEvent::ImportModelTypeChange>(s, this, [this](int) { DoModelTypeChange(); });
    HookEvent<ZqEvent::ImportModelPageChange>(
        s, this, [this](TPageControl* pageControl, TTabSheet* tab) { DoPageControlChange(pageControl, tab); });
    HookEvent<ZqEvent::ImportModelChanged>(s, this, [this](IZqThreeDeeStudio* m) { DoModelChanged(m); });
    HookEvent<ZqEvent::ImportModelTestEnabled>(s, this, [this](bool enabled) { DoTestEnabled(enabled); });
  }
}

// The services outlive the frame, so a hook left behind would call into a destroyed object.
TFrameVehicle::~TFrameVehicle() {
  if (IZqApplicationServices* s = p_services)
    for (PluginEventType event : {ZqEvent::ImportModelTypeChange, ZqEvent::ImportModelPageChange,
                                  ZqEvent::ImportModelChanged, ZqEvent::ImportModelTestEnabled})
      UnhookEvent(s, event, this);
}

// Looks upwards through the parents for the sheet that holds the frame. The result is null until
// the frame has been placed in one, so callers check it.
TTabSheet* TFrameVehicle::Tab() const {
  for (TWinControl* p = GetParent(); p; p = p->GetParent())
    if (auto* sheet = dynamic_cast<TTabSheet*>(p)) return sheet;
  return nullptr;
}

void TFrameVehicle::DoOnShow() {
  if (model) {
    // Setting the controls from code fires their handlers too, and the flag makes those return
    // without storing. The scope guard clears it even if loading throws.
    p_initialising = true;
    TZqScopeExit done([this] { p_initialising = false; });
    LoadCaptions();
    LoadData();
  }
  // Runs without a model as well, since that is what hides the tab when the editor has none.
  DoModelTypeChange();
}

void TFrameVehicle::DoModelTypeChange() {
  TTabSheet* tab = Tab();
  if (!tab) return;
  tab->SetTabVisible(model && IsVehicleKind(model->GetModelType()));
  // Set here and not in LoadCaptions, which is skipped when there is no model.
  tab->SetCaption(HelmdeckText(TEXT_VEHICLE_DYNAMICS));
}

void TFrameVehicle::DoModelChanged(IZqThreeDeeStudio* aModel) {
  // May be null; DoOnShow then leaves the controls alone and hides the tab.
  model = aModel;
  DoOnShow();
}

void TFrameVehicle::DoPageControlChange(TPageControl* pageControl, TTabSheet* /*tab*/) {
  TTabSheet* mine = Tab();
  // Goes by the active page, so turning away from the tab reloads nothing.
  if (pageControl && mine && pageControl->GetActivePage() == mine) DoOnShow();
}

void TFrameVehicle::DoTestEnabled(bool enabled) {
  if (enabled) {
    if (TTabSheet* tab = Tab()) tab->SetEnabled(false);
  } else {
    DoModelTypeChange();
  }
}

void TFrameVehicle::LoadCaptions() {
  RadioButtonUseTerravox->SetCaption(HelmdeckText(TEXT_USE_HOST_DYNAMICS));
  RadioButtonUseCarSim->SetCaption(HelmdeckText(TEXT_USE_CARSIM_DYNAMICS));
  LabelCarSimSettingFile->SetCaption(HelmdeckText(TEXT_CARSIM_SETTING_FILE));
  ButonBrowse->SetHint(HelmdeckText(TEXT_BROWSE_FILES));
}

void TFrameVehicle::LoadData() {
  // Without this interface the host's dynamics are chosen and the other fields keep what they
  // show.
  IZqPersistentObject* data = Supports<IZqPersistentObject>(model);
  const bool carSim = data && data->GetPluginData(CARSIM_DATA_ID, "UseWhichDynamics") == "CarSim";
  (carSim ? RadioButtonUseCarSim : RadioButtonUseTerravox)->SetChecked(true);
  if (data) {
    EditCarSimSettingFile->SetText(data->GetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile"));
    double factor = DEFAULT_HEIGHT_VARIATION;
    // The factor is set back explicitly because a failed read may have changed it. The finite
    // check turns away text that reads as infinity or not-a-number, which the range could not hold
    // sensibly. A factor of 0.2 shows as 20.
    if (!TryReadHeightVariation(data->GetPluginData(CARSIM_DATA_ID, "CarSim_HeightVariation"), factor) ||
        !std::isfinite(factor))
      factor = DEFAULT_HEIGHT_VARIATION;
    ZqRealSpinEditHeightVariation->SetValue(100 * factor);
    const bool v2016 = data->GetPluginData(CARSIM_DATA_ID, "UseCarSim_Version") == CARSIM_2016_1;
    (v2016 ? RadioButtonUseCarsim2016 : RadioButtonUseCarsim82)->SetChecked(true);
  }
  // Needed here because the click handler, which otherwise does it, returns early during loading.
  EnableCarSimControls();
}

void TFrameVehicle::EnableCarSimControls() {
  const bool on = RadioButtonUseCarSim->GetChecked();
  // Each control has its own Enabled flag, which disabling the group box would not change.
  for (TControl* c : std::initializer_list<TControl*>{GroupBoxCarSim, LabelCarSimSettingFile, EditCarSimSettingFile,
                                                      ZqRealSpinEditHeightVariation, ButonBrowse,
                                                      RadioButtonUseCarsim82, RadioButtonUseCarsim2016})
    c->SetEnabled(on);
}

void TFrameVehicle::Store(const char* key, const std::string& value) {
  // A value is dropped silently when the model cannot keep plug-in data.
  if (IZqPersistentObject* data = Supports<IZqPersistentObject>(model)) data->SetPluginData(CARSIM_DATA_ID, key, value);
}

void TFrameVehicle::RadioButtonUseClick() {
  if (p_initialising) return;
  // The host's dynamics are stored as an empty value, not by removing the key; LoadData takes
  // anything but "CarSim" as the host's.
  Store("UseWhichDynamics", RadioButtonUseCarSim->GetChecked() ? "CarSim" : "");
  EnableCarSimControls();
}

void TFrameVehicle::RadioButtonUseCarsimClick() {
  if (p_initialising) return;
  // With neither button checked nothing is stored and the old version stays.
  if (RadioButtonUseCarsim82->GetChecked())
    Store("UseCarSim_Version", CARSIM_8_2);
  else if (RadioButtonUseCarsim2016->GetChecked())
    Store("UseCarSim_Version", CARSIM_2016_1);
}

void TFrameVehicle::EditCarSimSettingFileChange() {
  if (p_initialising) return;
  Store("CarSim_SettingFile", EditCarSimSettingFile->GetText());
}

void TFrameVehicle::ZqRealSpinEditHeightVariationChange() {
  if (p_initialising) return;
  // Written with "." whatever the locale; read back with "." or ",".
  Store("CarSim_HeightVariation", FloatToStr(ZqRealSpinEditHeightVariation->GetValue() / 100));
}

void TFrameVehicle::ButonBrowseClick() {
  // Setting the text fires the change handler, which stores the name, so no separate Store is
  // needed. After a cancel the old name stays.
  if (TntOpenDialog1->Execute()) EditCarSimSettingFile->SetText(TntOpenDialog1->GetFileName());
}
