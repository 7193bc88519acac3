// Drives and scenarios chosen, paused, restarted and ended from the cabin:
// the plug-in object opens the cabin menus and acts on what they give.
#include "HelmdeckCabinMenus.h"
#include "HelmdeckMain.h"
#include "SENSOWheelThread.h"
#include "Vcl/Controls.h"
#include "Vcl/Timers.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// The project's scenario or road behind a kept object, none when it is no
// longer one of them.
IZqScenarioClass* HostScenario(IZqProjectForRoad* project, const void* self) {
  if (!project || !self) return nullptr;
  // The project counts from 1. The kept address is only compared, never followed, so an object
  // deleted meanwhile gives null.
  for (int i = 1; i <= project->GetScenarioCount(); ++i)
    if (IZqScenarioClass* scenario = project->GetScenario(i); scenario && scenario->GetSelf() == self) return scenario;
  return nullptr;
}
IZqRoad* HostRoad(IZqProjectForRoad* project, const void* self) {
  if (!project || !self) return nullptr;
  for (int i = 1; i <= project->GetRoadCount(); ++i)
    if (IZqRoad* road = project->GetRoad(i); road && road->GetSelf() == self) return road;
  return nullptr;
}

// A menu of the plug-in, made on first use.
template <class T>
T& Menu(T*& form) {
  // The global takes over ownership. The form's destructor sets it back to null, so the next call
  // makes a new form.
  if (!form) form = Create<T>(nullptr).release();
  return *form;
}

}  // namespace

void TZqHelmdeck::PauseWheel(bool pause) {
  if (!SENSOWheelInUse()) return;
  if (pause) SENSOWheelInterface->Pause();
  else SENSOWheelInterface->EndPause();
}

// Runs one controller step at once instead of waiting for a timer tick, called where the state has
// just changed. With withHalvar false the halvar kind is left alone.
void TZqHelmdeck::StepController(bool withHalvar) {
  if (IsNerevoKind() && ZqNerevoSimulation1) ZqNerevoSimulation1->OnNerevoSimulation(nullptr);
  else if (withHalvar && p_currentDSType == halvar_XPSimulator) GetHalvarSimulation()->OnHalvarSimulation(nullptr);
}

void TZqHelmdeck::MenuSelectsimulationClick() {
  if (TerravoxMainForm) TerravoxMainForm->PauseSimulation();
  // The wheel is paused after the simulation and released before it, so it is never active round
  // the menu while the simulation stands still.
  PauseWheel(true);
  SelectSimulationType();
  PauseWheel(false);
  if (TerravoxMainForm) TerravoxMainForm->ResumeSimulation();
}

void TZqHelmdeck::MenuSelectScenarioClick() {
  if (TerravoxMainForm) TerravoxMainForm->PauseSimulation();
  PauseWheel(true);
  SelectScenario();
  PauseWheel(false);
  if (TerravoxMainForm) TerravoxMainForm->ResumeSimulation();
}

void TZqHelmdeck::MenuMainSimulationClick() {
  if (TerravoxMainForm) TerravoxMainForm->PauseSimulation();
  PauseWheel(true);
  if (TerravoxMainForm) TerravoxMainForm->ResumeSimulation();
  PauseWheel(false);
}

void TZqHelmdeck::SelectSimulationType() {
  if (!Services() || !ZqOpenProject(Services())) return;
  TFormSimSelect& menu = Menu(FormSimSelect);
  // ShowModal runs a nested message loop in which the same button can come again; that second
  // request is dropped.
  if (menu.GetVisible()) return;
  if (menu.ShowModal() == mrOk) {
    // The form sets SelectedMode while closing, so it is valid once ShowModal has returned.
    if (menu.SelectedMode == _smtScenario) SelectScenario();
    else SelectTrack();
  }
  // Out of sight.
  Mouse->SetCursorPos({10000, 10000});
}

void TZqHelmdeck::SelectScenario() {
  IZqProjectForRoad* project = Services() ? ZqOpenProject(Services()) : nullptr;
  if (!project) return;
  TFormScenarioListSelection& menu = Menu(FormScenarioListSelection);
  // A second request closes the open list. The first call, still waiting in ShowModal, then
  // returns and ends by its own result.
  if (menu.GetVisible()) {
    menu.Close();
    return;
  }
  if (menu.ShowModal() != mrOk || !TerravoxMainForm) return;
  // Nothing is stopped before this point, so a cancelled menu leaves the running drive or scenario
  // as it was.
  TerravoxMainForm->StopDrive();
  StepController(true);
  TerravoxMainForm->StopScenario();
  // Looked up after the menu and both stops, because the project may have changed. If the scenario
  // is gone, none is started.
  if (IZqScenarioClass* scenario = HostScenario(project, menu.SelectedScenario)) {
    TerravoxMainForm->StartScenario(scenario);
    SelectedScenario = scenario->GetSelf();
  }
}

void TZqHelmdeck::SelectTrack() {
  IZqProjectForRoad* project = Services() ? ZqOpenProject(Services()) : nullptr;
  if (!project) return;
  TFormRoadSelect& menu = Menu(FormRoadSelect);
  if (menu.GetVisible()) return;
  if (TerravoxMainForm) TerravoxMainForm->PauseSimulation();
  PauseWheel(true);
  if (nerevoSimTimer) nerevoSimTimer->SetEnabled(false);
  // Runs at each return below, after the direction menu is freed and after SelectCar has come
  // back, because locals are destroyed in reverse order.
  TZqScopeExit guard([this] {
    FreeCabinMenu(FormRoadSelect);
    if (TerravoxMainForm) TerravoxMainForm->ResumeSimulation();
    if (nerevoSimTimer) nerevoSimTimer->SetEnabled(true);
  });
  if (menu.ShowModal() != mrOk) return;
  // The menu gives only an address, which counts only if the project still has that road.
  IZqRoad* road = HostRoad(project, menu.selectedRoad);
  if (!road) return;
  // A road with fewer than two directions leaves nothing to ask and is driven forwards.
  if (road->GetDirectionCount() < 2) {
    SelectCar(road->GetSelf(), true);
    return;
  }
  // A form that exists here belongs to a direction question still open further up the call stack.
  if (FormDriveDirSelect) return;
  TFormDriveDirSelect& direction = Menu(FormDriveDirSelect);
  TZqScopeExit freeDirection([] { FreeCabinMenu(FormDriveDirSelect); });
  if (direction.ShowModal() == mrOk) SelectCar(road->GetSelf(), direction.driveForwards);
}

void TZqHelmdeck::SelectCar(const void* road, bool forwards) {
  TFormCarSelect& menu = Menu(FormCarSelect);
  // One open already is closed; its own loop ends it.
  if (menu.GetVisible()) {
    menu.Close();
    return;
  }
  // Placed after the visibility test, so a nested call that returns above does not free the form
  // the outer call is using.
  TZqScopeExit freeMenu([] { FreeCabinMenu(FormCarSelect); });
  if (menu.ShowModal() != mrOk || !menu.selectedModel || !TerravoxMainForm) return;
  TerravoxMainForm->StopDrive();
  if (IsNerevoKind()) StepController(false);
  driverData.Initialize();
  driverData.Kind = 1;
  driverData.Road = road;
  driverData.Lane = 1;
  driverData.Index = 0;
  driverData.Reserved = 0;
  driverData.Distance = 2.0;
  driverData.DriveForwards = forwards ? 1 : 0;
  driverData.Flag1 = 0;
  driverData.Flag2 = 1;
  driverData.CarModel = menu.selectedModel;
  driverData.Object = nullptr;
  driverData.Last = 3;
  // driverData stays filled after the start; the restart in PauseMenu sends the same drive from
  // it.
  TerravoxMainForm->SetViewMode(GetPluginDriverData(), ZQ_VIEW_MODE_DRIVE, false);
}

void TZqHelmdeck::PauseMenu() {
  // inPause keeps a second press from opening another pause menu while this one runs its modal
  // loop.
  if (inPause || !TerravoxMainForm) return;
  IZqMainForm& main = *TerravoxMainForm;
  main.PauseSimulation();
  PauseWheel(true);
  inPause = true;
  // inPause changes before the controller is stepped, here and in the scope exit, so the step runs
  // with the new state.
  StepController(false);
  // Takes the pause back in reverse order on each way out, including after a restart or an exit.
  // The menu form, whose guard is made later, is freed first.
  TZqScopeExit resume([this, &main] {
    inPause = false;
    StepController(false);
    PauseWheel(false);
    main.ResumeSimulation();
  });
  TFormPauseMenu& menu = Menu(FormPauseMenu);
  if (menu.GetVisible()) return;
  TZqScopeExit freeMenu([] { FreeCabinMenu(FormPauseMenu); });
  if (menu.ShowModal() != mrOk) return;
  switch (menu.selection) {
    // inPause is still set here, so a pause request during the selection does nothing.
    case _pmrMenu: SelectSimulationType(); break;
    case _pmrRestart: {
      // Both are saved and written back round StopDrive, so the restart knows what was running
      // whatever the stop does to these members.
      const void* kept = SelectedScenario;
      const SimulationModeType running = p_lastSimulationType;
      main.StopDrive();
      SelectedScenario = kept;
      p_lastSimulationType = running;
      // Still driving after StopDrive means the stop did not take effect, and the restart is given
      // up.
      if (main.IsDriving()) break;
      if (running == _smtScenario) {
        StepController(false);
        IZqProjectForRoad* project = Services() ? ZqOpenProject(Services()) : nullptr;
        // The scenario is found before the old run is stopped; if it has left the project,
        // StopScenario is not called.
        if (IZqScenarioClass* scenario = HostScenario(project, kept)) {
          main.StopScenario();
          main.StartScenario(scenario);
          p_pauseSimulationEnabled = true;
        }
      } else if (running == _smtDriving) {
        StepController(false);
        main.SetViewMode(GetPluginDriverData(), ZQ_VIEW_MODE_DRIVE, false);
        p_pauseSimulationEnabled = true;
      }
      break;
    }
    case _pmrExit:
      if (p_lastSimulationType == _smtScenario) main.StopScenario();
      else if (p_lastSimulationType == _smtDriving) main.StopDrive();
      break;
    case _pmrResume: break;
  }
}

void TZqHelmdeck::CabinMenuButton() {
  if (!TerravoxMainForm) return;
  // Once a run has been recorded the button pauses it; before that it offers a choice of what to
  // start.
  if (p_pauseSimulationEnabled) PauseMenu();
  else SelectSimulationType();
}

void TZqHelmdeck::ZqNerevoSimulation1ButtonUp(NerevoSimButtonType button) {
  const TNerevoMappings& m = ZqNerevoSimulation1->Mappings();
  // Without the menu mapping the buttons are plain joystick buttons. With an offset of 10, button
  // value 3 releases joystick button 13.
  if (!m.useButtonsForMenu) {
    if (IZqMainDriver* driver = MainDriver())
      if (IZqJoystickInput* joystick = driver->GetJoystickInput()) joystick->ReleaseButton(m.buttonNbOffset + button);
    return;
  }
  if (!TerravoxMainForm) return;
  // The standing rig uses START for the menu and STOP to end the run at once; the other kinds use
  // ESC for the menu.
  if (ZqNerevoSimulation1->GetCurrentDSType() == standingDS) {
    if (button == nerevo_BTN_START) {
      CabinMenuButton();
    } else if (button == nerevo_BTN_STOP && p_pauseSimulationEnabled) {
      if (p_lastSimulationType == _smtScenario) TerravoxMainForm->StopScenario();
      else TerravoxMainForm->StopDrive();
    }
  } else if (button == nerevo_BTN_ESC) {
    CabinMenuButton();
  }
}

void TZqHelmdeck::ZqHalvarSimulation1ButtonUp(HalvarDSButtonType button) {
  if (button == _halvarDS_SetButton) CabinMenuButton();
}

// Starts nothing itself. It records the run, which the pause menu needs for restart and exit and
// CabinMenuButton for choosing its menu.
void TZqHelmdeck::StartScenario(IZqScenarioClass* scenario) {
  p_lastSimulationType = _smtScenario;
  SelectedScenario = scenario ? scenario->GetSelf() : nullptr;
  p_pauseSimulationEnabled = true;
}

// Kind, Object and Last keep their values; the other fields set by SelectCar are taken over.
void TZqHelmdeck::SetDriverData(const DriverDataType& data) {
  driverData.Road = data.Road;
  driverData.Lane = data.Lane;
  driverData.Index = data.Index;
  driverData.Reserved = data.Reserved;
  driverData.Distance = data.Distance;
  driverData.DriveForwards = data.DriveForwards;
  driverData.Flag1 = data.Flag1;
  driverData.Flag2 = data.Flag2;
  driverData.CarModel = data.CarModel;
}

// Returns a separate record, so a caller that changes it does not touch driverData.
DriverDataType TZqHelmdeck::GetPluginDriverData() const {
  DriverDataType request;
  request.Initialize();
  request.Kind = driverData.Kind;
  request.Road = driverData.Road;
  request.Lane = driverData.Lane;
  request.Index = driverData.Index;
  request.Reserved = driverData.Reserved;
  request.Distance = driverData.Distance;
  request.DriveForwards = driverData.DriveForwards;
  request.Flag1 = driverData.Flag1;
  request.Flag2 = driverData.Flag2;
  request.CarModel = driverData.CarModel;
  request.Object = driverData.Object;
  request.Last = driverData.Last;
  return request;
}
