/*
 * Joins the driving rigs to the host: it creates the rig objects, polls them by timer and passes
 * steering, pedals, gears, lights and belt state to the host's main driver. LoadPlugin creates the
 * one plug-in object and then calls Initialise, which settles the rig kind from settings and
 * installed drivers. Input arrives through the rigs' change events and again through ManageDriver,
 * which also returns speed and engine revolutions to the rig. The kind in p_currentDSType decides
 * which rig is used, and overrides, the pause flag and the driving state gate what reaches the
 * car. Teardown in BeforeDestruction frees users before the objects they borrow.
 */
#include "HelmdeckMain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HelmdeckCabinMenus.h"
#include "HelmdeckMessageBoxes.h"
#include "HelmdeckResIDs.h"
#include "HelmdeckResourceForm.h"
#include "HelmdeckUtils.h"
#include "NerevoNetworkManager.h"
#include "SENSOWheelThread.h"
#include "Vcl/HostClock.h"
#include "Vcl/Timers.h"
#include "Windows/WinSvc.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqGUID.h"
#include "ZqPluginCore/ZqModelEditor.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqTexture.h"

// Empty until AfterConstruction fills them from the resource texts.
std::array<std::string, 5> DS_TYPE_NAMES;
// Owns the plug-in object; theHelmdeck is a plain pointer to the same object, set by LoadPlugin
// and cleared by UnloadPlugin.
Owned<TZqHelmdeck> ZqHelmdeck;

namespace {

// The scene light that ManageLights moves to the camera and drives from the rig's lamp switches.
constexpr int GL_LIGHT2_NUMBER = ZQ_GL_LIGHT0 + 2;
// Side of the square bitmap in pixels. DrawSeatBeltWarning takes its layout from the canvas size,
// but the border and the starting font size are fixed.
constexpr int SEAT_BELT_PICTURE_SIZE = 512;

// A lever position the host's driver takes: one of P, R, N, D, 2 and L. A
// platform cabin whose lever reports nothing gives 0, which is left out.
bool IsDriverGear(int status) {
  return status == ZqDriverGear::Park || status == ZqDriverGear::Reverse || status == ZqDriverGear::Neutral ||
         status == ZqDriverGear::Drive || status == ZqDriverGear::Second || status == ZqDriverGear::Low;
}

// Zero gives zero, so Shaped returns 0 for a centred wheel even with exponent 0, where the power
// alone would be 1. With exponent 2, -0.5 becomes -1 * 0.25 = -0.25.
double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
// sign(v) |v|^e: the exponent shapes the response and keeps the sign.
double Shaped(double v, double e) { return Sign(v) * std::pow(std::abs(v), e); }

// The SENSO-Wheel settings kept in section "Helmdeck".
struct TWheelSetting {
  const char* key;
  int32_t byDefault;
};
// The position in this table is the link between a key and its value: ReadSENSOWheelSettings picks
// rows by number and WriteSENSOWheelSettings fills an array in the same order. A row added or
// moved here must be added or moved in both.
constexpr TWheelSetting WHEEL_SETTINGS[] = {
    {"SENSOWheel_EndStopPositions", 540}, {"SENSOWheel_PositionOffset", 0},
    {"SENSOWheel_ContinuousTorqueLimit", 20}, {"SENSOWheel_PeakTorqueLimit", 20},
    {"SENSOWheel_SteeringTorque", 0}, {"SENSOWheel_Friction", 0},
    {"SENSOWheel_Damping", 0}, {"SENSOWheel_SpringStiffness", 0},
    {"SENSOWheel_Responsiveness", 10}, {"SENSOWheel_Hysteresis", 0},
    {"SENSOWheel_GainTorque", 10}};

}  // namespace

// ------------------------------------------------------------ construction

TZqHelmdeck::TZqHelmdeck() = default;
TZqHelmdeck::~TZqHelmdeck() = default;

// The order matters: the language comes before the texts, the remote control's settings before the
// network unit, and the rig before the motion control that keeps a pointer to it. The rig kind is
// not chosen here; that is left to Initialise.
void TZqHelmdeck::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  TerravoxApplicationService = nullptr;
  if (ApplicationServices) {
    // The pointer stays null when the host does not offer this interface, and the steps that need
    // the host are then skipped.
    void* services = nullptr;
    if (ApplicationServices->QueryInterface(IZqApplicationServices::IID, &services) == S_OK)
      TerravoxApplicationService = static_cast<IZqApplicationServices*>(services);
  }
  p_HalvarSimulation.reset();
  halvarSimTimer.reset();
  halvarHardwareTimer.reset();
  // The device code asks the user through the host's message boxes.
  SetHelmdeckMessageProc(&HelmdeckMessageBoxes);
  if (Services()) HelmdeckRes.SetLanguage(Services()->GetLanguage());
  LoadResourceStr();
  // The names are copies of texts 1000 to 1004 in the language set just before; a later change of
  // language does not reach them by itself.
  for (int i = 0; i < 5; ++i) DS_TYPE_NAMES[static_cast<size_t>(i)] = HelmdeckText(1000 + i);

  p_theTerravoxPhysicsModel.reset();
  p_lastSimulationType = _smtNone;
  fastenYourSeatBeltText = nullptr;
  p_warningImageDisplayed = false;
  // One identifier serves for the object's whole life, so hiding always refers to the picture that
  // was shown.
  p_warningImageID = CreateGUID();
  driverData.Initialize();
  // The picture is null here; ShowWarningImage fills it in for the length of its call.
  p_warningImage = HUDImageDetailType{nullptr, 0, 100, 0, 100, 0.5, false, false};
  overridingAppliedBrake = overridingAppliedThrottle = overridingAppliedWheelAngle = false;
  overridenBrake = overridenThrottle = overridenAngle = 0;

  RemoteControl = std::make_unique<THelmdeckRemoteControl>(*this);
  // The log handler is in place before the settings are read, so a line logged while reading can
  // reach the host.
  RemoteControl->OnLog = [this](const std::string& line) {
    if (Services()) Services()->LogMessage(1, 1, "Helmdeck: " + line);
  };
  RemoteControl->ReadSettings();

  // The platform link's unit state, read once the settings are there.
  InitializeNerevoNetworkUnit();

  // Without the host there is no rig, timer, event hook or ribbon group. The motion control below
  // is still made, with a null rig and an empty file name.
  if (Services()) {
    TerravoxMainForm = Services()->GetMainForm();
    ZqNerevoSimulation1 = Create<TZqNerevoSimulation>(this);
    TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
    // Several handlers drop the event's arguments and read the rig's current state instead. That
    // lets ApplyDrivingInput call the same handlers when no event has occurred.
    rig.OnButtonUp = [this](TObject*, NerevoSimButtonType b) { ZqNerevoSimulation1ButtonUp(b); };
    rig.OnButtonDown = [this](TObject*, NerevoSimButtonType b) { ZqNerevoSimulation1ButtonDown(b); };
    rig.OnPedalChange = [this](TObject*, double, double) { ZqNerevoSimulation1PedalChange(); };
    rig.OnClutchPedalChange = [this](TObject*, double) { ZqNerevoSimulation1ClutchPedalChange(); };
    rig.OnAutoGearBoxStatusChange = [this](TObject*, NerevoSimAutoGearBoxStatus s) {
      ZqNerevoSimulation1AutoGearBoxStatusChange(s);
    };
    rig.OnManualGearChange = [this](TObject*, NerevoSimManualGear g) { ZqNerevoSimulation1ManualGearChange(g); };
    rig.OnParkBrakeChange = [this](TObject*, bool) { ZqNerevoSimulation1ParkBrakeChange(); };
    rig.OnSteeringMove = [this](TObject*, double angle) { ZqNerevoSimulation1SteeringMove(angle); };
    rig.OnKeyChange = [this](TObject*, NerevoSimKeyStateType key) { EngineKeyHasChanged(key); };
    p_pauseSimulationEnabled = false;
    // The seat-belt page's pair; the CarSim page's pair has an owner of its own.
    HookEvent<ZqEvent::EventEditorShow>(Services(), this, [this](IZqEvent* event, TPageControl* pages) {
      EventEditorShow2(event, pages);
    });
    HookEvent<ZqEvent::EventProcedureStart>(Services(), this, [this](const std::string& name, const void* data,
                                                                      int size) { ScenarioEventStart2(name, data, size); });
    // Mappings hold the response exponents and button offset that the handlers use, so they are
    // loaded before the timer starts polling.
    rig.LoadDefaultMappings();
    // The rig is polled every 10 ms, at most 100 times a second. The tick tests the pointer again,
    // because the timer is a separate object from the rig.
    nerevoSimTimer = Create<TTimer>(nullptr);
    nerevoSimTimer->SetInterval(10);
    nerevoSimTimer->OnTimer = [this](TObject* sender) {
      if (ZqNerevoSimulation1) ZqNerevoSimulation1->OnNerevoSimulation(sender);
    };
    nerevoSimTimer->SetEnabled(true);
    inPause = false;
    AddEventHandlers();
    AddRibbonGroup();
    // A project may already be open when the plug-in loads, so the button's state is set now;
    // later changes come through the AbleMenus event.
    AbleMenus(ZqOpenProject(Services()) != nullptr);
  }
  effectCorrugatedPlayed = false;
  TheMotionControlClass = Create<MotionControlClass>(Services(), ZqNerevoSimulation1.get());
  // The washout's time base is the host's clock, on which its physics steps.
  TheMotionControlClass->SetClock([] { return static_cast<int64_t>(std::llround(VclClockSeconds() * 1000)); });
  TheMotionControlClass->SetParameterFileName(ZqNerevoSimulation1 ? ZqNerevoSimulation1->GetMotionPrameterFileName()
                                                                    : std::string());

  // The member is a plain pointer that owns the thread object: ownership is released here and
  // taken back in BeforeDestruction, which frees it.
  SENSOWheelInterface = Create<TSENSOWheelThread>("SENSOWheelThread").release();
  SENSOWheel_GameController = false;
  if (SENSOWheelInterface) {
    SENSOWheelInterface->SetControlModule(16);
    ReadSENSOWheelSettings();
    // The settings must be read first, since they decide whether the wheel is used at all. The
    // thread starts only if that flag is set and the device initialises.
    if (SENSOWheel_GameController && SENSOWheelInterface->Initialize()) SENSOWheelInterface->Start();
  }
}

// Runs from borrowers to lenders: menus, ribbon group and physics hooks go before the event hooks,
// the motion control and the rigs. TerravoxMainForm is cleared near the end because MainDriver and
// several of the steps before it still need it.
void TZqHelmdeck::BeforeDestruction() {
  // An event editor still open loses the tab, not its event's actions.
  EventEditorClose3(nullptr);
  // The menus' own controllers belong to this object.
  FreeCabinMenu(FormSimSelect);
  FreeCabinMenu(FormScenarioListSelection);
  FreeCabinMenu(FormRoadSelect);
  FreeCabinMenu(FormDriveDirSelect);
  FreeCabinMenu(FormCarSelect);
  FreeCabinMenu(FormPauseMenu);
  // The group shows a panel that belongs to FormHelmdeckResource, so it leaves the ribbon before
  // that form is freed.
  IZqMainForm* mainForm = TerravoxMainForm;
  if (MenuDS && mainForm)
    if (IZqRibbonTab* tab = mainForm->GetRibbonTab(RIBBON_TAB)) tab->RemoveGroup(MenuDS);
  MenuDS = nullptr;
  // Both buttons are borrowed from the form freed on the next line.
  ButtonDSOption = ButtonDSSimulation = nullptr;
  FormHelmdeckResource.reset();
  // The page's code goes with the module: it leaves an editor still open.
  FormImportModelClose();
  // The host stops showing the picture before FreeSeatBeltPicture frees the texture behind it.
  if (mainForm) mainForm->HideImage(p_warningImageID);
  p_warningImageDisplayed = false;
  // The model lets go of its car before it is freed, as it does at the end of a drive.
  if (p_theTerravoxPhysicsModel) p_theTerravoxPhysicsModel->SetInstance(nullptr);
  p_theTerravoxPhysicsModel.reset();
  p_carSimPhysicsModel.reset();
  FreeSeatBeltPicture();
  // Stops the polling, so no rig event can start new work during the rest of the teardown.
  if (nerevoSimTimer) nerevoSimTimer->SetEnabled(false);
  if (IZqMainDriver* driver = MainDriver()) driver->SetExternalGearControl(false);
  if (Services()) {
    // The hooks are still in place while the drive stops. A stop event raised here reaches
    // LeaveCar, which finds the CarSim model gone and does nothing.
    if (mainForm) mainForm->StopDrive();
    RemoveEventHandlers();
  }
  nerevoSimTimer.reset();
  TerravoxApplicationService = nullptr;
  if (ZqNerevoSimulation1 && IsNerevoKind() && ZqNerevoSimulation1->GetCurrentDSType() != motionPlatform)
    ZqNerevoSimulation1->ReleaseHardware();
  // The motion control and the hook keep the controller: they go first.
  TheMotionControlClass.reset();
  ZqNerevoSimulation1.reset();
  ReleaseZqHalvarSimulation();
  if (SENSOWheelInterface) {
    // The values come from the wheel object's getters, so they are saved before it is stopped and
    // freed.
    WriteSENSOWheelSettings();
    if (SENSOWheel_GameController) SENSOWheelInterface->Stop();
    Owned<TSENSOWheelThread> wheel(SENSOWheelInterface);
    SENSOWheelInterface = nullptr;
  }
  FinalizeNerevoNetworkUnit();
  RemoteControl.reset();
  TerravoxMainForm = nullptr;
  TZqPluginClass::BeforeDestruction();
}

int32_t TZqHelmdeck::QueryInterface(const TGUID& iid, void** out) {
  // The plug-in's own interface is tried first; any other identifier goes to the base class.
  if (AnswerInterface<IZqHelmdeck>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

// Hooks are registered under an owner, and RemoveEventHandlers must name the same event and owner
// for each. A hook left behind would call into a destroyed object through the captured pointer.
void TZqHelmdeck::AddEventHandlers() {
  IZqApplicationServices* s = Services();
  HookEvent<ZqEvent::NewProject>(s, this, [this] { ProjectCreated(); });
  HookEvent<ZqEvent::StartDriving>(s, this, [this](IZqCarInstance* car) { StartDriving(car); });
  HookEvent<ZqEvent::StartScenario>(s, this, [this](IZqScenarioClass* scenario) { StartScenario(scenario); });
  // The end of a drive leads to LeaveCar, which releases the CarSim model only; the rest of the
  // stopping is in StopDriving.
  HookEvent<ZqEvent::StopDriving>(s, this, [this](IZqCarInstance*) { LeaveCar(); });
  HookEvent<ZqEvent::SetDriverData>(s, this, [this](const DriverDataType& request) { SetDriverData(request); });
  HookEvent<ZqEvent::ImportModelFormShow>(
      s, this, [this](TCustomForm* form, IZqThreeDeeStudio* model) { FormImportModelShow(form, model); });
  HookEvent<ZqEvent::ImportModelFormClose>(s, this, [this](TCustomForm*) { FormImportModelClose(); });
  HookEvent<ZqEvent::ProjectDestroy>(s, this, [this] { ProjectDestroy(); });
  HookEvent<ZqEvent::EventEditorShow>(s, CarSimAuxOwner(), [this](IZqEvent* event, TPageControl* pages) {
    EventEditorShow3(event, pages);
  });
  HookEvent<ZqEvent::EventEditorClose>(s, this, [this](TCustomForm* form) { EventEditorClose3(form); });
  HookEvent<ZqEvent::EventProcedureStart>(s, CarSimAuxOwner(), [this](const std::string& name, const void* data,
                                                                       int size) { ScenarioEventStart3(name, data, size); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool enable) { AbleMenus(enable); });
}

void TZqHelmdeck::RemoveEventHandlers() {
  IZqApplicationServices* s = Services();
  for (PluginEventType event : {ZqEvent::NewProject, ZqEvent::StartDriving, ZqEvent::StopDriving,
                                ZqEvent::StartScenario, ZqEvent::SetDriverData, ZqEvent::ImportModelFormShow,
                                ZqEvent::ImportModelFormClose, ZqEvent::ProjectDestroy})
    UnhookEvent(s, event, this);
  UnhookEvent(s, ZqEvent::EventEditorShow, CarSimAuxOwner());
  UnhookEvent(s, ZqEvent::EventEditorClose, this);
  UnhookEvent(s, ZqEvent::EventProcedureStart, CarSimAuxOwner());
  UnhookEvent(s, ZqEvent::AbleMenus, this);
  // These two belong to the seat-belt page and were hooked in AfterConstruction, not in
  // AddEventHandlers.
  UnhookEvent(s, ZqEvent::EventEditorShow, this);
  UnhookEvent(s, ZqEvent::EventProcedureStart, this);
}

void TZqHelmdeck::AddRibbonGroup() {
  // The form is made once and kept. If the host has no such ribbon tab, the method ends with the
  // form made but no group, and the button pointers are not set.
  if (!FormHelmdeckResource) FormHelmdeckResource = Create<TFormHelmdeckResource>(nullptr);
  IZqRibbonTab* tab = TerravoxMainForm ? TerravoxMainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  if (!tab) return;
  TFormHelmdeckResource& form = *FormHelmdeckResource;
  MenuDS = tab->AddGroup("DrivingSimulation", RIBBON_ORDER);
  MenuDS->SetCaption(HelmdeckText(400));
  MenuDS->SetStyle(0);
  MenuDS->SetWidth(form.PanelHelmdeckResource->GetWidth() + 4);
  // The panel is placed inside the group but still belongs to the form, as do the two buttons
  // taken from it below.
  MenuDS->SetControl(form.PanelHelmdeckResource);
  MenuDS->SetImages(form.ImageListDSCompact);
  MenuDS->SetImageIndex(0);
  form.PanelHelmdeckResource->SetLeft(0);
  form.PanelHelmdeckResource->SetTop(0);
  ButtonDSOption = form.ButtonDSOption;
  ButtonDSSimulation = form.ButtonDSSimulation;
  ButtonDSOption->SetName("MenuMainOptions");
  ButtonDSOption->SetCaption(HelmdeckText(401));
  ButtonDSOption->SetHint(HelmdeckText(401));
  ButtonDSOption->OnClick = [this](TObject*) { MenuOptionsClick(); };
  ButtonDSSimulation->SetName("MenuSelectsimulation");
  ButtonDSSimulation->SetCaption(HelmdeckText(402));
  ButtonDSSimulation->SetHint(HelmdeckText(402));
  ButtonDSSimulation->OnClick = [this](TObject*) { MenuSelectsimulationClick(); };
}

void TZqHelmdeck::AbleMenus(bool enable) {
  // The options stay reachable without a project; only the choice of simulation follows the host's
  // flag.
  if (ButtonDSOption) ButtonDSOption->SetEnabled(true);
  if (ButtonDSSimulation) ButtonDSSimulation->SetEnabled(enable);
}

// The options command is beside its dialog, the drive menus beside theirs.

void TZqHelmdeck::ReadSENSOWheelSettings() {
  GlobalEnvironmentClass* env = globalEnvironment;
  TSENSOWheelThread& wheel = *SENSOWheelInterface;
  // Takes a row number of WHEEL_SETTINGS; a missing entry gives that row's default.
  auto read = [&](size_t i) { return env->ReadIntegerFrom(SECTION, "", WHEEL_SETTINGS[i].key, WHEEL_SETTINGS[i].byDefault); };
  wheel.SetEndStopPositions(static_cast<uint16_t>(read(0)));
  wheel.SetPositionOffset(static_cast<int16_t>(read(1)));
  wheel.SetContinuousTorqueLimit(static_cast<uint8_t>(read(2)));
  wheel.SetPeakTorqueLimit(static_cast<uint8_t>(read(3)));
  wheel.SetDesiredTorque(read(4));
  wheel.SetFriction(static_cast<uint16_t>(read(5)));
  wheel.SetDamping(static_cast<uint16_t>(read(6)));
  wheel.SetSpringStiffness(static_cast<uint16_t>(read(7)));
  // The settings are whole numbers, so fractions are stored scaled: responsiveness in tenths,
  // where the default 10 gives 1.0, and hysteresis in hundredths, where 25 gives 0.25.
  wheel.SetResponsiveness(static_cast<float>(read(8) * 0.1));
  wheel.SetHysteresis(static_cast<float>(read(9) * 0.01));
  wheel.SetGainTorque(static_cast<float>(read(10)));
  wheel.ConstantDamping = env->ReadBoolFrom(SECTION, "", "SENSOWheel_ConstantDamping", false);
  SENSOWheel_GameController = env->ReadBoolFrom(SECTION, "", "SENSOWheel_GameController", false);
}

void TZqHelmdeck::WriteSENSOWheelSettings() {
  GlobalEnvironmentClass* env = globalEnvironment;
  const TSENSOWheelThread& wheel = *SENSOWheelInterface;
  // Same order as WHEEL_SETTINGS. The loop below takes its length from that table, so this array
  // needs a value for each of its rows.
  const int32_t values[] = {wheel.GetEndStopPositions(),
                            wheel.GetPositionOffset(),
                            wheel.GetContinuousTorqueLimit(),
                            wheel.GetPeakTorqueLimit(),
                            wheel.GetSteeringTorque(),
                            wheel.GetFriction(),
                            wheel.GetDamping(),
                            wheel.GetSpringStiffness(),
                            static_cast<int32_t>(std::lround(wheel.GetResponsiveness() * 10.0)),
                            static_cast<int32_t>(std::lround(wheel.GetHysteresis() * 100.0)),
                            static_cast<int32_t>(std::lround(wheel.GetGainTorque()))};
  // The scaled values above are rounded, not cut off: 0.7 held as a float is slightly less, and
  // times ten would be cut to 6 and drift down with each save, while rounding gives back 7.
  for (size_t i = 0; i < std::size(WHEEL_SETTINGS); ++i) env->WriteIntegerTo(SECTION, "", WHEEL_SETTINGS[i].key, values[i]);
  env->WriteBoolTo(SECTION, "", "SENSOWheel_ConstantDamping", wheel.ConstantDamping);
  env->WriteBoolTo(SECTION, "", "SENSOWheel_GameController", SENSOWheel_GameController);
}

// ------------------------------------------------------------ projects

void DrawSeatBeltWarning(TZqCanvas& canvas, const std::string& first, const std::string& second) {
  const int width = canvas.GetWidth(), height = canvas.GetHeight();
  canvas.GetBrush().Color = clRed;
  // The whole area is painted red and a smaller white field laid over it, which leaves a red
  // border about 20 pixels wide.
  canvas.FillRect({0, 0, width, height});
  canvas.GetBrush().Color = clWhite;
  canvas.FillRect({20, 20, width - 21, height - 21});
  TFont& font = canvas.GetFont();
  font.Name = "Arial Unicode MS";
  font.Size = 40;
  font.Style = TFontStyles{fsBold};
  const std::string* lines[2] = {&first, &second};
  // A line may be as wide as the canvas less 40, or 472 of 512 pixels. The font shrinks one step
  // at a time until it fits and stops at size 1, so a very long text cannot loop for ever.
  for (int i = 0; i < 2; ++i) {
    const std::string& line = *lines[i];
    // The second line starts from the size the first ended with.
    while (canvas.TextWidth(line) > width - 40 && font.Size > 1) --font.Size;
    // Each line is centred in its own half. With a height of 512 and text 60 high, 256 - 60 = 196
    // is free, so the first line is at 98 and the second at 256 + 98 = 354.
    const int x = (width - canvas.TextWidth(line)) / 2;
    const int free = height / 2 - canvas.TextHeight(line);
    const int y = i == 0 ? free / 2 : height / 2 + free / 2;
    canvas.TextOut(x, y, line);
  }
}

void TZqHelmdeck::FreeSeatBeltPicture() {
  // The texture is held as an interface; GetSelf gives the object behind it, which the local owner
  // frees at the end of the method. A second call finds null and returns.
  if (!fastenYourSeatBeltText) return;
  Owned<TObject> picture(fastenYourSeatBeltText->GetSelf());
  fastenYourSeatBeltText = nullptr;
}

// The picture is drawn anew for each project, since the project creates the texture. If there is
// none, the pointer stays null and ShowWarningImage does nothing.
void TZqHelmdeck::ProjectCreated() {
  FreeSeatBeltPicture();
  TBitmap bitmap(SEAT_BELT_PICTURE_SIZE, SEAT_BELT_PICTURE_SIZE);
  {
    // The canvas ends with this block, so drawing is finished before the bitmap becomes a texture.
    TZqCanvas canvas(bitmap);
    DrawSeatBeltWarning(canvas, HelmdeckText(101), HelmdeckText(102));
  }
  if (IZqProjectForRoad* project = ZqOpenProject(Services())) fastenYourSeatBeltText = project->CreateTexture(bitmap);
  // The Halvar rig is connected while a project is open. One already connected is not connected
  // again, but its timers are switched on in either case.
  if (p_currentDSType == halvar_XPSimulator) {
    if (p_HalvarSimulation && !p_HalvarSimulation->IsDSConnecting()) p_HalvarSimulation->DSConnect(true);
    SetHalvarTimers(true);
  }
}

void TZqHelmdeck::ProjectDestroy() {
  if (p_currentDSType != halvar_XPSimulator) return;
  // The timers stop first, so that no tick reads the device while it is being stopped and
  // disconnected.
  SetHalvarTimers(false);
  if (!p_HalvarSimulation) return;
  if (p_HalvarSimulation->IsDSConnecting()) p_HalvarSimulation->DS_Stop();
  p_HalvarSimulation->DSDisConnect();
}

// ------------------------------------------------------------ the Halvar rig

TZqHalvarSimulation* TZqHelmdeck::GetHalvarSimulation() {
  // For callers that know the Halvar kind is set: it throws for any other kind and creates the rig
  // at the first call. HalvarInUse is the quiet variant, which creates nothing.
  if (p_currentDSType != halvar_XPSimulator)
    throw EZqAssertionFailed("Please call the halvarsimulation when currentDSType is halvar_XPSimulator.",
                             __FILE__, __LINE__);
  if (!p_HalvarSimulation) SetupZqHalvarSimulation();
  return p_HalvarSimulation.get();
}

TZqHalvarSimulation* TZqHelmdeck::HalvarInUse() const {
  // Null means another kind is set or the rig has not been created. Event handlers and physics
  // sources use this form because they may run after a change of kind.
  return p_currentDSType == halvar_XPSimulator ? p_HalvarSimulation.get() : nullptr;
}

void TZqHelmdeck::SetupZqHalvarSimulation() {
  // A rig that already exists is replaced. Existing timers are kept and need no change, because a
  // tick looks up the current rig instead of holding one.
  p_HalvarSimulation = Create<TZqHalvarSimulation>();
  TZqHalvarSimulation& rig = *p_HalvarSimulation;
  rig.SetOnSteeringMove([this](double angle) { ZqHalvarSimulation1SteeringMove(angle); });
  rig.OnPedalChange = [this](double accel, double brake) { ZqHalvarSimulation1PedalChange(accel, brake); };
  rig.OnButtonUp = [this](HalvarDSButtonType button) { ZqHalvarSimulation1ButtonUp(button); };
  // Builds a 10 ms timer around one method of the rig. It starts disabled; SetHalvarTimers
  // switches both timers together.
  auto makeTimer = [this](void (TZqHalvarSimulation::*step)(TObject*)) {
    Owned<TTimer> timer = Create<TTimer>(nullptr);
    timer->SetInterval(10);
    timer->SetEnabled(false);
    timer->OnTimer = [this, step](TObject* sender) {
      if (p_HalvarSimulation) (p_HalvarSimulation.get()->*step)(sender);
    };
    return timer;
  };
  if (!halvarSimTimer) halvarSimTimer = makeTimer(&TZqHalvarSimulation::OnHalvarSimulation);
  if (!halvarHardwareTimer) halvarHardwareTimer = makeTimer(&TZqHalvarSimulation::DSS_Timer_Read);
}

// Timers and physics models stop referring to the rig before it is freed. It may be called when
// there is no rig.
void TZqHelmdeck::ReleaseZqHalvarSimulation() {
  halvarSimTimer.reset();
  halvarHardwareTimer.reset();
  if (p_theTerravoxPhysicsModel) p_theTerravoxPhysicsModel->SetHalvarSource({});
  if (p_carSimPhysicsModel) p_carSimPhysicsModel->SetHalvarSource({});
  p_HalvarSimulation.reset();
}

// Valid only with the Halvar kind set, as GetHalvarSimulation throws otherwise.
void TZqHelmdeck::UpdateHalvarDSMotionFilter() { GetHalvarSimulation()->MortionControler().UpdateFilters(); }

void TZqHelmdeck::SetHalvarTimers(bool enabled) {
  if (!p_HalvarSimulation) return;
  for (TTimer* timer : {halvarSimTimer.get(), halvarHardwareTimer.get()})
    if (timer) timer->SetEnabled(enabled);
}

// ------------------------------------------------------------ rig selection

bool TZqHelmdeck::IsNerevoKind() const {
  return p_currentDSType == Nerevo_StandardDS || p_currentDSType == Nerevo_StandingDS ||
         p_currentDSType == Nerevo_MotionPlatform;
}

// Keeps the plug-in's kind and the cabin rig's own kind in step. A kind that is not one of the
// three below leaves the rig's own as it was, so code must test IsNerevoKind before relying on it.
void TZqHelmdeck::SetCurrentDSType(DSType kind) {
  p_currentDSType = kind;
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  if (rig) {
    if (kind == Nerevo_StandardDS) rig->SetCurrentDSType(standardDS);
    if (kind == Nerevo_StandingDS) rig->SetCurrentDSType(standingDS);
    if (kind == Nerevo_MotionPlatform) rig->SetCurrentDSType(motionPlatform);
  }
  // The rig's lever takes over the gears except on the standing rig, which StartDriving puts in
  // Drive instead.
  if (IZqMainDriver* driver = MainDriver())
    driver->SetExternalGearControl(IsNerevoKind() && rig && rig->GetCurrentDSType() != standingDS);
}

// Called once by LoadPlugin after construction. It settles the kind, the instrument cluster and
// its port, then the cabin, and starts the hardware last.
void TZqHelmdeck::Initialise() {
  GlobalEnvironmentClass* env = globalEnvironment;
  // A stored number outside the range of kinds gives the default, and so does a kind listed as
  // unsupported.
  const int32_t stored = env->ReadIntegerFrom(SECTION, "", "currentPluginDSType", 0);
  SetCurrentDSType(stored >= gameControllerDS && stored <= halvar_XPSimulator ? static_cast<DSType>(stored)
                                                                             : DEFAULT_64BIT_DS);
  if (NON_SUPPORTED_DS_IN_64BIT.Contains(p_currentDSType)) SetCurrentDSType(DEFAULT_64BIT_DS);
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  // Without the cabin rig there is nothing more to settle. If the Halvar kind is set, its rig is
  // created at the first call of GetHalvarSimulation.
  if (!rig) {
    if (p_currentDSType != halvar_XPSimulator) ReleaseZqHalvarSimulation();
    return;
  }
  const int32_t kivra = env->ReadIntegerFrom(SECTION, "", "KivraType", 0);
  // The range is checked before the cast. _Kivra_Pryn_TRW passes this test but is then changed to
  // _Kivra_Vessa_Auto too.
  rig->SetCurrentKivraType(kivra >= _Kivra_Vessa_Auto && kivra <= _Kivra_Pryn_TRW ? static_cast<KivraType>(kivra)
                                                                                  : _Kivra_Vessa_Auto);
  if (rig->GetCurrentKivraType() == _Kivra_Pryn_TRW) rig->SetCurrentKivraType(_Kivra_Vessa_Auto);
  std::string port = env->ReadStringFrom(SECTION, "", "digitalClusterSerialPort", "");
  // An empty or invalid stored port is replaced by the last one available on this machine.
  if (port.empty() || !IsAValidCOMPort(port)) port = GetLastAvailableCOMPort();
  rig->ChangeDigitalClusterSerialPort(port);

  if (IsNerevoKind()) {
    // The motion platform is taken as set; the other cabins are told apart by a stored choice or
    // by their driver services.
    if (rig->GetCurrentDSType() != motionPlatform) {
      AnalyseDrivers();
      const int32_t cabin = env->ReadIntegerFrom(SECTION, "", "currentDSType", -1);
      // Active means the service is running, inactive that it is installed but not running.
      const auto running = [&](driverEnum d) { return driverList[d] == _active; };
      const auto installed = [&](driverEnum d) { return driverList[d] == _inactive; };
      // A stored cabin wins over detection; the default -1 is out of range and leads to it. The
      // tests then go from running drivers to merely installed ones, so connected equipment beats
      // what is left from another rig. This sets the rig's own kind, not p_currentDSType, so the
      // two may name different cabins.
      if (cabin >= standardDS && cabin <= motionPlatform) {
        rig->SetCurrentDSType(static_cast<NerevoDSType>(cabin));
      } else if (running(_driverConflict2) && running(_driverConflict3)) {
        rig->SetCurrentDSType(standingDS);
      } else if (running(_driverStandingDS1)) {
        rig->SetCurrentDSType(standingDS);
      } else if (running(_driverStandardDS_NewUSB1) && running(_driverStandardDS_NewUSB2)) {
        rig->SetCurrentDSType(standardDS);
      } else if (running(_driverStandardDS1) || running(_driverStandardDS2)) {
        rig->SetCurrentDSType(standardDS);
      } else if (installed(_driverStandardDS1) || installed(_driverStandardDS2)) {
        rig->SetCurrentDSType(standardDS);
      } else if (installed(_driverStandingDS1)) {
        rig->SetCurrentDSType(standingDS);
      } else {
        // No cabin driver was found, so the plug-in changes to the game controller. That is why
        // IsNerevoKind is asked again before the hardware is started.
        SetCurrentDSType(gameControllerDS);
      }
      if (rig->GetCurrentDSType() == standardDS) {
        if (running(_driverStandardDS_NewUSB1) && running(_driverStandardDS_NewUSB2))
          env->WriteIntegerTo(SECTION, "", "importUSBDriversType", 2);
        rig->SetCurrentUSBDriversType(_Kivra);
        env->WriteIntegerTo(SECTION, "", "currentUSBDriversType", 1);
      }
      // What was settled is stored, so the next start finds a cabin within range and skips
      // detection.
      env->WriteIntegerTo(SECTION, "", "currentDSType", rig->GetCurrentDSType());
      env->WriteIntegerTo(SECTION, "", "currentPluginDSType", p_currentDSType);
    }
    if (IsNerevoKind()) rig->InitialiseHardware();
  }
  if (p_currentDSType == halvar_XPSimulator)
    SetupZqHalvarSimulation();
  else
    ReleaseZqHalvarSimulation();
}

// Asks the manager only to connect and enumerate (what any user may), and
// reads the services batch by batch through the resume handle.
void TZqHelmdeck::AnalyseDriversPass(DWORD state, DriverStatusType found) {
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  // Without access to the manager the list keeps its entries, which AnalyseDrivers has set to
  // uninstalled.
  if (!manager) return;
  constexpr DWORD kBufferSize = 196656;
  // Elements of the structure's own type give the right alignment. The division rounds down, and
  // the extra element makes the buffer at least kBufferSize bytes. The names it points to lie in
  // the same buffer, so they must be compared before the next call.
  std::vector<ENUM_SERVICE_STATUS> buffer(kBufferSize / sizeof(ENUM_SERVICE_STATUS) + 1);
  const DWORD types = SERVICE_DRIVER | SERVICE_WIN32 | SERVICE_INTERACTIVE_PROCESS;
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, returned = 0;
    const BOOL done = EnumServicesStatus(manager, types, state, buffer.data(), kBufferSize, &needed, &returned, &resume);
    // Running out of room is no failure: the entries that fitted are valid and the next call goes
    // on from the resume handle. Any other error ends the pass.
    if (!done && GetLastError() != ERROR_MORE_DATA) break;
    for (DWORD i = 0; i < returned; ++i)
      for (size_t d = 0; d < DRIVER_NAMES.size(); ++d)
        if (buffer[i].lpServiceName && std::string(buffer[i].lpServiceName) == DRIVER_NAMES[d]) driverList[d] = found;
    // A batch with no entries also ends the loop, or a call that makes no progress would repeat
    // for ever.
    if (done || resume == 0 || returned == 0) break;
  }
  CloseServiceHandle(manager);
}

void TZqHelmdeck::AnalyseDrivers() {
  // Services found in neither pass stay uninstalled. The active pass comes last, so a driver that
  // starts between the two is recorded as running.
  driverList.fill(_uninstalled);
  AnalyseDriversPass(SERVICE_INACTIVE, _inactive);
  AnalyseDriversPass(SERVICE_ACTIVE, _active);
}

// ------------------------------------------------------------ the host's driver

IZqMainDriver* TZqHelmdeck::MainDriver() const { return TerravoxMainForm ? TerravoxMainForm->GetMainDriver() : nullptr; }

// The common gate of the rig's input handlers: null tells them to ignore the input. Steering needs
// no car, while the pedals and park brake ask for one.
IZqMainDriver* TZqHelmdeck::DrivingDriver(bool withCar) const {
  IZqMainDriver* driver = MainDriver();
  if (!driver || !TerravoxMainForm->IsDriving() || !ZqNerevoSimulation1) return nullptr;
  if (withCar && !driver->GetCar()) return nullptr;
  return driver;
}

// An override replaces the rig's angle and goes to the driver unshaped. Unlike the pedals,
// steering is not held back by inPause.
void TZqHelmdeck::ZqNerevoSimulation1SteeringMove(double angle) {
  IZqMainDriver* driver = DrivingDriver(false);
  if (!driver) return;
  if (overridingAppliedWheelAngle)
    driver->SetSteering(overridenAngle);
  else
    driver->SetSteering(Shaped(angle, ZqNerevoSimulation1->Mappings().steeringResponsiveness));
}

void TZqHelmdeck::ZqNerevoSimulation1PedalChange() {
  IZqMainDriver* driver = inPause ? nullptr : DrivingDriver(true);
  if (!driver) return;
  const TZqNerevoSimulation& rig = *ZqNerevoSimulation1;
  // Pedal values lose their sign and are raised to the exponent: with 2, a pedal at 0.5 gives
  // 0.25, which makes the first part of the travel finer. Brake and throttle can be overridden
  // separately.
  const double power = rig.Mappings().powerResponsiveness;
  driver->SetBrake(overridingAppliedBrake ? overridenBrake : std::pow(std::abs(rig.GetBrake()), power));
  driver->SetThrottle(overridingAppliedThrottle ? overridenThrottle
                                                : std::pow(std::abs(rig.GetAcceleration()), power));
}

void TZqHelmdeck::ZqNerevoSimulation1ClutchPedalChange() {
  // Follows the same curve and pause rule as the other pedals, but has no override.
  IZqMainDriver* driver = inPause ? nullptr : DrivingDriver(true);
  if (!driver) return;
  driver->SetClutch(std::pow(std::abs(ZqNerevoSimulation1->GetClutch()), ZqNerevoSimulation1->Mappings().powerResponsiveness));
}

void TZqHelmdeck::ZqNerevoSimulation1ParkBrakeChange() {
  IZqMainDriver* driver = DrivingDriver(true);
  if (!driver) return;
  // While the brake is overridden, the lever is not passed on and the overriding value is applied
  // again.
  if (overridingAppliedBrake)
    driver->SetBrake(overridenBrake);
  else
    driver->SetParkBrake(ZqNerevoSimulation1->GetParkBrake() ? 1 : 0);
}

void TZqHelmdeck::ZqNerevoSimulation1ManualGearChange(NerevoSimManualGear gear) {
  // Gears are passed on even when no drive is running, so the driver already has the position when
  // one starts.
  if (IZqMainDriver* driver = MainDriver()) driver->SetManualGear(gear);
}

void TZqHelmdeck::ZqNerevoSimulation1AutoGearBoxStatusChange(NerevoSimAutoGearBoxStatus status) {
  // A status that is no driver gear is dropped, and the driver keeps its last position.
  if (IZqMainDriver* driver = MainDriver(); driver && IsDriverGear(status)) driver->SetAutoGearBoxStatus(status);
}

void TZqHelmdeck::ZqNerevoSimulation1ButtonDown(NerevoSimButtonType button) {
  const TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  // When the buttons work the menus they must not also act as joystick buttons. Otherwise the
  // number is shifted: with an offset of 10, button 3 presses joystick button 13.
  if (m.useButtonsForMenu) return;
  if (IZqMainDriver* driver = MainDriver())
    if (IZqJoystickInput* joystick = driver->GetJoystickInput()) joystick->PressButton(m.buttonNbOffset + button);
}

void TZqHelmdeck::EngineKeyHasChanged(NerevoSimKeyStateType key) {
  ZqNerevoSimulation1->ChangeEngineStatusIfNecessary(key, TerravoxMainForm && TerravoxMainForm->IsDriving());
}

void TZqHelmdeck::ZqHalvarSimulation1SteeringMove(double angle) {
  IZqMainDriver* driver = MainDriver();
  TZqHalvarSimulation* rig = HalvarInUse();
  // HalvarInUse is used here because a late event must neither create a rig nor throw after the
  // kind has changed.
  if (!driver || !rig || !TerravoxMainForm->IsDriving()) return;
  driver->SetSteering(Shaped(angle, rig->GetDSS_SteeringResponsiveness()));
}

void TZqHelmdeck::ZqHalvarSimulation1PedalChange(double accel, double brake) {
  IZqMainDriver* driver = inPause ? nullptr : MainDriver();
  TZqHalvarSimulation* rig = HalvarInUse();
  if (!driver || !rig || !TerravoxMainForm->IsDriving()) return;
  IZqCarInstance* car = driver->GetCar();
  if (!car) return;
  const double power = rig->powerResponsiveness();
  // With the limiter, the throttle is cut to 0 above the limit speed while the brake works as
  // before. At or below the limit both follow the pedal curve.
  if (HALVARDS_USE_SPEED_LIMITER) {
    driver->SetThrottle(car->GetSpeed() > HALVARDS_LIMIT_SPEED ? 0 : std::pow(std::abs(accel), power));
    driver->SetBrake(std::pow(std::abs(brake), power));
  } else {
    driver->SetBrake(std::pow(std::abs(brake), power));
    driver->SetThrottle(std::pow(std::abs(accel), power));
  }
}

// The Set button opens the cabin menus, which come with their own windows.
void TZqHelmdeck::ApplyDrivingInput() {
  // Sends the present state again although nothing has moved. An override that starts or ends
  // therefore takes effect at the next ManageDriver call, without waiting for the driver to touch
  // a control. It needs the rig to exist.
  ZqNerevoSimulation1SteeringMove(ZqNerevoSimulation1->GetSteering());
  ZqNerevoSimulation1PedalChange();
  ZqNerevoSimulation1ParkBrakeChange();
}

// ------------------------------------------------------------ IZqHelmdeck

bool TZqHelmdeck::GetSeatBeltFasten() {
  // The Halvar rig reports a warning, not the belt itself, so no warning counts as fastened. This
  // may create the rig, if it has not been created yet.
  if (p_currentDSType == halvar_XPSimulator) return !GetHalvarSimulation()->SeatBeltWarning();
  return IsNerevoKind() && ZqNerevoSimulation1 && ZqNerevoSimulation1->GetSeatBeltBool();
}
float TZqHelmdeck::GetWheelAngleHardwareValue() {
  return IsNerevoKind() && ZqNerevoSimulation1 ? static_cast<float>(ZqNerevoSimulation1->GetRawSteering()) : 0;
}
float TZqHelmdeck::GetThrottleHardwareValue() {
  return IsNerevoKind() && ZqNerevoSimulation1 ? static_cast<float>(ZqNerevoSimulation1->GetAcceleration()) : 0;
}
float TZqHelmdeck::GetBrakeHardwareValue() {
  return ZqNerevoSimulation1 ? static_cast<float>(ZqNerevoSimulation1->GetBrake()) : 0;
}
uint8_t TZqHelmdeck::GetLightStatus() {
  return IsNerevoKind() && ZqNerevoSimulation1 ? ZqNerevoSimulation1->GetLightStatus() : 0;
}
int TZqHelmdeck::GetCurrentAutoGearBoxStatus() {
  // Rigs without a lever of this kind count as being in Drive.
  return IsNerevoKind() && ZqNerevoSimulation1 ? ZqNerevoSimulation1->GetAutoGearBoxStatus() : ZqDriverGear::Drive;
}
bool TZqHelmdeck::GetHandBrake() { return IsNerevoKind() && ZqNerevoSimulation1 && ZqNerevoSimulation1->GetParkBrake(); }
int TZqHelmdeck::GetKeyStatus() {
  return IsNerevoKind() && ZqNerevoSimulation1 ? ZqNerevoSimulation1->GetKeyState() : nerevo_KEY_OFF;
}

void TZqHelmdeck::SetDirectTorqueControl(bool on) {
  if (!ZqNerevoSimulation1) return;
  // The wheel's motor is addressed only on the standard rig with active steering. For any other
  // combination the switch is set to off, whatever the caller asks.
  const bool active = ZqNerevoSimulation1->GetCurrentDSType() == standardDS &&
                      ZqNerevoSimulation1->GetCurrentSteeringType() == _ActiveSteering;
  ZqNerevoSimulation1->SetSteerWheelControlSwitch(active && on);
}

void TZqHelmdeck::SetHardwareSteeringWheelAngle(float angle, float maxTorque) {
  if (!ZqNerevoSimulation1) return;
  const bool active = ZqNerevoSimulation1->GetCurrentDSType() == standardDS &&
                      ZqNerevoSimulation1->GetCurrentSteeringType() == _ActiveSteering;
  // Otherwise zero angle and zero torque are sent, so that no earlier demand remains in force.
  if (active)
    ZqNerevoSimulation1->SetSteerWheelTheta(angle, maxTorque);
  else
    ZqNerevoSimulation1->SetSteerWheelTheta(0, 0);
}

void TZqHelmdeck::OverrideAppliedSteering(float value) {
  if (RemoteControl) RemoteControl->ForgetOverride(THelmdeckRemoteControl::Steering);
  // The flag and value are only stored here. They reach the driver at the next steering event or
  // ApplyDrivingInput call, unshaped, so the value must already be in the driver's range.
  overridingAppliedWheelAngle = true;
  overridenAngle = value;
}
// Clears the flag alone; the old value stays but is not used until a new override replaces it.
void TZqHelmdeck::StopAppliedSteeringOverride() { overridingAppliedWheelAngle = false; }
void TZqHelmdeck::OverrideAppliedThrottle(float value) {
  if (RemoteControl) RemoteControl->ForgetOverride(THelmdeckRemoteControl::Throttle);
  overridingAppliedThrottle = true;
  overridenThrottle = value;
}
void TZqHelmdeck::StopAppliedThrottleOverride() { overridingAppliedThrottle = false; }
void TZqHelmdeck::OverrideAppliedBrake(float value) {
  if (RemoteControl) RemoteControl->ForgetOverride(THelmdeckRemoteControl::Brake);
  overridingAppliedBrake = true;
  overridenBrake = value;
}
void TZqHelmdeck::StopAppliedBrakeOverride() { overridingAppliedBrake = false; }

IZqCarInstance* TZqHelmdeck::DrivenCar() const {
  // The getters below return 0 when there is no host, no driver or no car.
  IZqMainDriver* driver = Services() ? MainDriver() : nullptr;
  return driver ? driver->GetCar() : nullptr;
}
float TZqHelmdeck::GetAppliedSteeringValue() {
  IZqCarInstance* car = DrivenCar();
  return car ? static_cast<float>(car->GetAppliedSteering()) : 0;
}
float TZqHelmdeck::GetAppliedThrottleValue() {
  IZqCarInstance* car = DrivenCar();
  return car ? static_cast<float>(car->GetAppliedThrottle()) : 0;
}
float TZqHelmdeck::GetAppliedBrakeValue() {
  IZqCarInstance* car = DrivenCar();
  return car ? static_cast<float>(car->GetAppliedBrake()) : 0;
}

bool TZqHelmdeck::IsCurrentTypeDriveSimulator() { return p_currentDSType != gameControllerDS; }

int TZqHelmdeck::GetCurrentTransmissionType() {
  return ZqNerevoSimulation1 ? ZqNerevoSimulation1->GetTransmissionType() : ttAutomatic;
}

void TZqHelmdeck::OnEffect(IZqMainDriver* driver, uint8_t effects, bool start) {
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  // The effect needs a wheel with a motor, so the standing rig and passive steering are left out.
  if (!IsNerevoKind() || !rig || rig->GetCurrentDSType() == standingDS ||
      rig->GetCurrentSteeringType() != _ActiveSteering)
    return;
  const bool corrugated = (effects & FEEDBACK_CORRUGATED) != 0;
  if (start) {
    IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
    // The flag makes the effect start once, however often the host reports it, and stop only if it
    // was started. Below speed 5 it does not start, and ManageDriver ends it at the same limit.
    if (rig->Mappings().vibrationsEnabled && car && TerravoxMainForm && TerravoxMainForm->IsDriving() &&
        !car->IsAutoDriven() && car->GetSpeed() >= 5 && corrugated && !effectCorrugatedPlayed) {
      rig->SetForceFeedbackEffect(rig->Mappings().vibrationAmplitude, rig->Mappings().vibrationFrequency, 1);
      effectCorrugatedPlayed = true;
    }
  } else if (corrugated && effectCorrugatedPlayed) {
    rig->SetForceFeedbackEffect(4, 4, 0);
    effectCorrugatedPlayed = false;
  }
}

// Copies the rig's lamp switches to the driver and shapes one scene light as the beam. It is
// called with a view and follows that view's camera.
void TZqHelmdeck::ManageLights(TZqOpenGL* view) {
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  if (!view || !IsNerevoKind() || !rig || rig->GetCurrentDSType() == standingDS || inPause) return;
  const NerevoSimLightStatusSet status = rig->GetLightStatus();
  if (IZqMainDriver* driver = MainDriver()) driver->SetLights(status);
  GLOneLightClass& light = *view->GetLights()->GetIt(GL_LIGHT2_NUMBER);
  const bool panel = status & LightBit(nerevo_LIGHT_PANEL);
  const bool low = status & LightBit(nerevo_LIGHT_LOW_BEAM);
  const bool high = status & LightBit(nerevo_LIGHT_HIGH_BEAM);
  if (panel || low || high) {
    const GLPointClass& eye = view->GetCamera()->EyePoint();
    const GLPointClass& at = view->GetCamera()->ViewPoint();
    // The direction from eye to view point is scaled to length 1: (3, 4, 0) has length 5 and
    // becomes (0.6, 0.8, 0). If both points coincide, it stays zero and no division takes place.
    double dx = at.X() - eye.X(), dy = at.Y() - eye.Y(), dz = at.Z() - eye.Z();
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0) dx /= length, dy /= length, dz /= length;
    light.GetSpotDirection()->Set(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz));
    light.GetPosition()->Set(eye.X(), eye.Y(), eye.Z());
    light.SetOn(true);
  } else {
    // With none of the three lamps on, the light is off and gets neutral values. The specular part
    // is set again just below.
    light.SetOn(false);
    for (int c = 1; c <= 3; ++c) {
      light.GetSpecular()->SetIt(c, 0.9f);
      light.GetDiffuse()->SetIt(c, 0.9f);
    }
    light.SetConstantAttenuation(1);
    light.SetLinearAttenuation(0);
  }
  for (int c = 1; c <= 3; ++c) light.GetSpecular()->SetIt(c, panel ? 0.5f : 0.0f);
  if (panel) {
    light.SetConstantAttenuation(1);
    light.SetLinearAttenuation(0);
  }
  // Low and high beam add 0.5 each, so both together give 1.0, and the panel lamp alone gives 0.
  // The high beam is handled last, so its slower fall-off wins: at distance 100 the constant and
  // linear terms give 0.1 + 0.1 = 0.2, against 0.1 + 1 = 1.1 for the low beam.
  float level = 0;
  if (low) {
    light.SetConstantAttenuation(0.1f);
    light.SetLinearAttenuation(0.01f);
    level = 0.5f;
  }
  if (high) {
    level += 0.5f;
    light.SetConstantAttenuation(0.1f);
    light.SetLinearAttenuation(0.001f);
  }
  // With no bit set at all, the diffuse 0.9 from the off branch stays.
  if (status != 0)
    for (int c = 1; c <= 3; ++c) light.GetDiffuse()->SetIt(c, level);
}

bool TZqHelmdeck::GetWipersStatus(int& status) {
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  // On false the caller's variable is not touched, so it must not be read.
  if (!IsNerevoKind() || !rig || rig->GetCurrentDSType() == standingDS) return false;
  status = rig->GetWipersStatus();
  return true;
}

void TZqHelmdeck::ShowWarningImage() {
  // Repeated calls do nothing while the picture is up, which lets ManageDriver call this whenever
  // the warning applies.
  if (p_warningImageDisplayed || !TerravoxMainForm || !fastenYourSeatBeltText) return;
  p_warningImage.Picture = fastenYourSeatBeltText;
  TerravoxMainForm->ShowImage(p_warningImage, p_warningImageID);
  // The texture is lent for the call only. The record must not keep it, since FreeSeatBeltPicture
  // may free it later.
  p_warningImage.Picture = nullptr;
  p_warningImageDisplayed = true;
}

void TZqHelmdeck::HideWarningImage() {
  if (TerravoxMainForm) TerravoxMainForm->HideImage(p_warningImageID);
  p_warningImageDisplayed = false;
}

// Brings car and rig into line each time it is called. First come the belt and wipers, then one
// branch for the kind in use; without a car or during a pause nothing happens.
void TZqHelmdeck::ManageDriver(IZqMainDriver* driver) {
  IZqCarInstance* car = driver ? driver->GetCar() : nullptr;
  if (!car || inPause) return;
  // The car is written to only when the state differs, so an unchanged belt causes no call.
  if (car->GetSeatBelt() != GetSeatBeltFasten()) car->SetSeatBelt(GetSeatBeltFasten());
  int wipers = 0;
  if (GetWipersStatus(wipers) && car->GetWipers() != wipers) car->SetWipers(wipers);
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  if (IsNerevoKind() && rig) {
    if (RemoteControl) RemoteControl->SendStatusLines();
    const bool driving = TerravoxMainForm && TerravoxMainForm->IsDriving();
    if (rig->GetCurrentDSType() != standingDS && rig->connection) {
      // Status lines above go out with or without a drive, but the rest of this branch needs one.
      if (!driving) return;
      if (rig->GetUseMotionPlatform() && TheNerevoNetworkManager && TheNerevoNetworkManager->GetSeatBeltWarning())
        ShowWarningImage();
      else
        HideWarningImage();
      ApplyDrivingInput();
      if (rig->GetEngineOn())
        driver->SetEngineOn();
      else
        driver->SetEngineOff();
      driver->MarkDriverInputActive();
      // The effect needs at least speed 5 to start, so it is ended here once the car is slower.
      if (effectCorrugatedPlayed && car->GetSpeed() < 5) OnEffect(nullptr, FEEDBACK_CORRUGATED, false);
      rig->SetSpeed(static_cast<float>(car->GetSpeed()), false);
      // The value is unsigned, so a negative one is raised to 0 first; otherwise -3 would turn
      // into a huge number of revolutions.
      rig->SetRPM(static_cast<uint32_t>(std::max(0L, std::lround(car->GetRPM()))), false);
    } else if (rig->GetCurrentDSType() == standingDS) {
      // The standing rig only marks its input as active here; its steering and pedals come through
      // the rig's events.
      if (driving && !car->IsAutoDriven()) driver->MarkDriverInputActive();
    }
  } else if (p_currentDSType == halvar_XPSimulator) {
    TZqHalvarSimulation& halvar = *GetHalvarSimulation();
    if (halvar.SeatBeltWarning())
      ShowWarningImage();
    else
      HideWarningImage();
    if (TerravoxMainForm && TerravoxMainForm->IsDriving())
      driver->MarkDriverInputActive();
    else
      driver->MarkDriverInputInactive();
    halvar.SetSpeed(car->GetSpeed());
    halvar.SetRPM(car->GetRPM());
  } else if (p_currentDSType == gameControllerDS) {
    if (SENSOWheelInUse()) {
      const double p = SENSOWheelInterface->GetSteeringPosition();
      // The shaped position goes back to the wheel object and to the driver, so both work with the
      // same value.
      const double v = Shaped(p, SENSOWheelInterface->GetResponsiveness());
      SENSOWheelInterface->SetCopyPosition(v);
      driver->SetSteering(v);
    }
    if (TerravoxMainForm && TerravoxMainForm->IsDriving())
      driver->MarkDriverInputActive();
    else
      driver->MarkDriverInputInactive();
  }
}

bool TZqHelmdeck::SENSOWheelInUse() const { return SENSOWheelInterface && SENSOWheel_GameController; }

bool TZqHelmdeck::GetNeedHighSpeedPhysics() const {
  // The cabin rigs need it for the motion platform only, the Halvar rig always, and the game
  // controller when the SENSO-Wheel is in use.
  if (IsNerevoKind()) return ZqNerevoSimulation1 && ZqNerevoSimulation1->GetUseMotionPlatform();
  if (p_currentDSType == halvar_XPSimulator) return true;
  return SENSOWheelInUse();
}

// Sets up the car, the gears, the warning and the wheel for a drive. If the driver has no car,
// only the simulation type and the pause permission are set.
void TZqHelmdeck::StartDriving(IZqCarInstance* car) {
  IZqMainDriver* driver = MainDriver();
  if (driver && driver->GetCar()) {
    PrepareCar(car);
    TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
    if (IsNerevoKind() && rig) {
      // Polls once at once, so the gear positions read below are current and not left from the
      // last tick.
      rig->OnNerevoSimulation(nullptr);
      if (rig->GetCurrentDSType() == standingDS) {
        // The standing rig starts in Drive and leaves the gears to the host.
        driver->SetAutoGearBoxStatus(ZqDriverGear::Drive);
        driver->SetExternalGearControl(false);
      } else {
        // The lever's position is taken over only if it is a real driver gear; otherwise the
        // driver keeps its own.
        if (rig->GetTransmissionType() == ttAutomatic && IsDriverGear(GetCurrentAutoGearBoxStatus()))
          driver->SetAutoGearBoxStatus(GetCurrentAutoGearBoxStatus());
        if (rig->GetTransmissionType() == ttManual) driver->SetManualGear(rig->GetManualGear());
        driver->SetExternalGearControl(true);
        if (rig->GetCurrentDSType() == motionPlatform) {
          if (rig->GetUseMotionPlatform() && TheNerevoNetworkManager && TheNerevoNetworkManager->GetSeatBeltWarning())
            ShowWarningImage();
          else
            HideWarningImage();
        }
      }
    } else {
      driver->SetExternalGearControl(false);
    }
    if (SENSOWheel_GameController && Services()) {
      Services()->SetSimulationSwitch(0, true);
      if (SENSOWheelInterface) SENSOWheelInterface->EndPause();
    }
    if (TZqHalvarSimulation* halvar = HalvarInUse()) {
      if (Services()) Services()->SetSimulationSwitch(0, true);
      // The rig goes into driving mode only with the belt fastened; otherwise the warning is shown
      // and the mode is left alone.
      if (!halvar->SeatBeltWarning()) {
        HideWarningImage();
        halvar->SetDSM_Mode(dsDriving);
      } else {
        ShowWarningImage();
      }
    }
  }
  // A type set earlier is kept, so StopDriving can tell a scenario from a plain drive.
  if (p_lastSimulationType == _smtNone) p_lastSimulationType = _smtDriving;
  p_pauseSimulationEnabled = true;
}

void TZqHelmdeck::PrepareCar(IZqCarInstance* car) {
  if (!car) return;
  // The physics mode is set before the check for automatic driving, so it also applies to a car
  // that gets no hook.
  if (GetNeedHighSpeedPhysics() && Services()) {
    Services()->SetSimulationSwitch(0, true);
    Services()->SetPhysicsMode(2);
  }
  if (car->IsAutoDriven()) return;
  IZqThreeDeeStudio* model = car->GetModel();
  // Three cases follow: "CarSim", empty, and anything else. A car without a model counts as empty
  // and gets the built-in physics hook.
  const std::string dynamics = model ? model->GetPluginData(HELMDECK_DATA_ID, "UseWhichDynamics") : std::string();
  if (dynamics == "CarSim") {
    if (!p_carSimPhysicsModel)
      p_carSimPhysicsModel = Create<CarSimPhysicsModelClass>(ZqNerevoSimulation1.get(), TheMotionControlClass.get());
    // The sources are functions asked at the time of use, so a rig, folder or auxiliary value that
    // changes during the drive is seen.
    p_carSimPhysicsModel->SetHalvarSource([this] { return HalvarInUse(); });
    p_carSimPhysicsModel->SetSimfileFolder([this] { return Services() ? Services()->GetDataRootFolder() : std::string(); });
    p_carSimPhysicsModel->SetAuxSource(
        [this](int k) { return k >= 1 && k <= 5 ? CarSimAuxEventStatus.IMP_AUX[static_cast<size_t>(k - 1)] : 0.0; });
    p_carSimPhysicsModel->SetUseCarSimVersion(
        model->GetPluginData(HELMDECK_DATA_ID, "UseCarSim_Version") == "CarSim2016.1" ? "2016.1" : "8.2");
    p_carSimPhysicsModel->SetCarInstance(car);
  } else if (dynamics.empty()) {
    if (!p_theTerravoxPhysicsModel)
      p_theTerravoxPhysicsModel = Create<TerravoxPhysicsModelClass>(ZqNerevoSimulation1.get(), TheMotionControlClass.get());
    p_theTerravoxPhysicsModel->SetHalvarSource([this] { return HalvarInUse(); });
    // The previous car is let go before the new one is taken, even when both are the same.
    p_theTerravoxPhysicsModel->SetInstance(nullptr);
    p_theTerravoxPhysicsModel->SetInstance(car);
  } else {
    return;  // any other value: no hook and no motion
  }
  // The motion starts after a hook is in place. Returning earlier, for an automatic car or unknown
  // dynamics, leaves the platform still.
  if (IsNerevoKind() && ZqNerevoSimulation1 && ZqNerevoSimulation1->GetUseMotionPlatform() && TheMotionControlClass)
    TheMotionControlClass->Start();
}

void TZqHelmdeck::LeaveCar() {
  // The other physics model lets go of its car in StopDriving.
  if (p_carSimPhysicsModel) p_carSimPhysicsModel->LeaveCar();
}

// Undoes what StartDriving set up. The flag ends a scenario for good; without it, a scenario keeps
// its type, choice and pause permission so that it can go on to another drive.
void TZqHelmdeck::StopDriving(bool flag) {
  if (p_theTerravoxPhysicsModel) p_theTerravoxPhysicsModel->SetInstance(nullptr);
  if (IZqMainDriver* driver = MainDriver()) driver->MarkDriverInputInactive();
  OnEffect(nullptr, FULL_EFFECT_SET, false);
  if (IsNerevoKind() && ZqNerevoSimulation1) {
    // The motion control stops before the rig it sends its motion to.
    if (ZqNerevoSimulation1->GetUseMotionPlatform() && TheMotionControlClass) TheMotionControlClass->Stop();
    ZqNerevoSimulation1->StopDriving();
  } else if (TZqHalvarSimulation* halvar = HalvarInUse()) {
    // The cabin is lowered and the belt lock released, so the driver can get out.
    halvar->DSM_GoBottom();
    halvar->FSeatbeltLockOrder = sloRelease;
  }
  if (flag || p_lastSimulationType != _smtScenario) {
    p_pauseSimulationEnabled = false;
    p_lastSimulationType = _smtNone;
    SelectedScenario = nullptr;
  }
  HideWarningImage();
  // Matches EndPause in StartDriving: the wheel object is paused between drives, not stopped.
  if (SENSOWheelInUse()) SENSOWheelInterface->Pause();
  if (Services()) Services()->SetSimulationSwitch(0, false);
}

void TZqHelmdeck::SetCarSimIMPAuxParam(int index, int32_t value) {
  // Inputs are numbered 1 to 5; any other index is ignored.
  if (index >= 1 && index <= 5) CarSimAuxEventStatus.IMP_AUX[static_cast<size_t>(index - 1)] = value;
}

int32_t TZqHelmdeck::GetCarSimIMPAuxParam(int index) {
  // A bad index gives -1, which is also a possible value, so a caller should check the index
  // itself.
  if (index < 1 || index > 5) return -1;
  // A scenario's block may hold any double.
  const double value = CarSimAuxEventStatus.IMP_AUX[static_cast<size_t>(index - 1)];
  if (!std::isfinite(value)) return 0;
  // Converting a double outside the integer range is undefined, so it is limited first: 1e12 gives
  // 2147483647. Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int32_t>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

// ------------------------------------------------------------ package

namespace Helmdeck {

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Helmdeck";
  id = "Helmdeck";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // A second call does not create or initialise again, but registers the same object with the
  // host. theHelmdeck is set after Initialise, so code that finds it sees a settled rig kind.
  if (!ZqHelmdeck) {
    ZqHelmdeck = Create<TZqHelmdeck>();
    ZqHelmdeck->Initialise();
    theHelmdeck = ZqHelmdeck.get();
  }
  if (ZqHelmdeck->Services()) ZqHelmdeck->Services()->RegisterPluginObject(ZqHelmdeck.get());
}

void UnloadPlugin() {
  // The host gives up the object before it is destroyed, so it cannot call into it afterwards.
  if (ZqHelmdeck && ZqHelmdeck->Services()) ZqHelmdeck->Services()->UnregisterPluginObject(ZqHelmdeck.get());
  ZqHelmdeck.reset();
  theHelmdeck = nullptr;
}

}  // namespace Helmdeck
