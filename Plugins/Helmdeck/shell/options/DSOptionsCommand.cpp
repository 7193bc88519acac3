// The plug-in object's options command: the dialog on copies of its
// controllers, which come back after OK.
#include "DSOptions.h"
#include "SENSOWheelThread.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// Runs the step at the end of the scope, also when it ends by an error.
template <class F>
class TFinally {
 public:
  explicit TFinally(F f) : p_f(std::move(f)) {}
  ~TFinally() { p_f(); }
  // A copy would run the step a second time, so the guard can be neither copied nor assigned.
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F p_f;
};

}  // namespace

void TZqHelmdeck::MenuOptionsClick() {
  if (nerevoSimTimer) nerevoSimTimer->SetEnabled(false);
  // Read once and captured by value below, so the resume matches the pause even if the open
  // project changes while the dialog is up.
  const bool projectOpen = ZqOpenProject(Services()) != nullptr;
  // Declared before the pauses, so an error in a later step still undoes them, and before the
  // dialog, so it runs after the dialog is gone. The timer, stopped first, starts last.
  TFinally restart([this, projectOpen] {
    if (SENSOWheelInUse()) SENSOWheelInterface->EndPause();
    if (projectOpen && TerravoxMainForm) TerravoxMainForm->ResumeSimulation();
    inPause = false;
    if (nerevoSimTimer) nerevoSimTimer->SetEnabled(true);
  });
  if (projectOpen && TerravoxMainForm) TerravoxMainForm->PauseSimulation();
  inPause = true;
  if (SENSOWheelInUse()) SENSOWheelInterface->Pause();

  Owned<TDSOptionsForm> dialog = Create<TDSOptionsForm>(nullptr, *this);
  TZqNerevoSimulation* rig = ZqNerevoSimulation1.get();
  if (rig) dialog->ZqNerevoSimulation1->LoadMappingFromBuddy(rig);
  if (p_currentDSType == halvar_XPSimulator) {
    SetHalvarTimers(false);
    if (TZqHalvarSimulation* halvar = GetHalvarSimulation()) dialog->GetZqHalvarSimulation()->Assign(*halvar);
  }
  if (TheMotionControlClass) dialog->SetWashoutParameters(TheMotionControlClass->GetWashoutSettings());

  if (dialog->ShowModal() == mrOk) {
    if (rig && IsNerevoKind()) {
      rig->SetMotionPrameterFileName(dialog->GetMotionParameterFileName());
      rig->LoadMappingFromBuddy(dialog->ZqNerevoSimulation1.get());
      rig->SaveDefaultMappings();
    }
    if (p_currentDSType == halvar_XPSimulator) {
      if (TZqHalvarSimulation* halvar = GetHalvarSimulation()) {
        halvar->Assign(*dialog->GetZqHalvarSimulation());
        halvar->SaveDefaultMappings();
        if (halvar->IsDSConnecting()) SetHalvarTimers(true);
      }
    }
    if (TheMotionControlClass) TheMotionControlClass->SetWashoutSettings(dialog->GetWashoutParameters());
    GlobalEnvironmentClass* env = globalEnvironment;
    env->WriteIntegerTo(SECTION, "", "currentPluginDSType", p_currentDSType);
    if (rig) {
      env->WriteIntegerTo(SECTION, "", "KivraType", rig->GetCurrentKivraType());
      if (rig->IsKivra_Vessa()) env->WriteStringTo(SECTION, "", "digitalClusterSerialPort", rig->GetDigitalClusterSerialPort());
    }
  } else if (rig && rig->GetCurrentDSType() != dialog->ZqNerevoSimulation1->GetCurrentDSType()) {
    rig->ReleaseHardware();
  }
  // The dialog and its controllers go before the rig is used again. Left to the end of the scope,
  // they would still exist during the OnNerevoSimulation call below.
  dialog.reset();
  if (rig) {
    rig->SetSteerWheelControlSwitch(false);
    if (IsNerevoKind()) rig->OnNerevoSimulation(nullptr);
  }
}
