/*
 * Turns what the steering and brake unit and the pedal unit report into input for the host's car,
 * and sends the car's speed and engine speed back. Host events drive it: the start of driving
 * hooks the car's physics, each physics step feeds the dynamics model, and each time step
 * refreshes the ribbon and the user variables. The link manager's timer and listener threads call
 * RefreshData and the logging hooks, so p_SendDataCS guards the outgoing record and p_LogCS the
 * log lists. Log lines gather in memory and are written when the log stops.
 */
#include "KELTDSSimulation.h"

#include <cmath>

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "keltdsAnalogUnitSettingsData.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"
#include "keltdsUDPSettingData.h"

namespace {

// The destructor unhooks by this list, so it must name each event the constructor hooks; one left
// out would keep a handler that points to a freed object.
constexpr PluginEventType HOOKED_EVENTS[] = {ZqEvent::StartDriving, ZqEvent::StopDriving, ZqEvent::TimeStep,
                                             ZqEvent::ProjectLoaded, ZqEvent::AbleMenus};

IZqApplicationServices& Services() {
  ZQ_ASSERT(theApplicationServices != nullptr);
  return *theApplicationServices;
}

IZqMainDriver* MainDriver() {
  IZqMainForm* mainForm = Services().GetMainForm();
  return mainForm ? mainForm->GetMainDriver() : nullptr;
}

// -1 means no log is running, 0 a log that is still empty.
int LineCount(const Owned<TStringList>& aLog) { return aLog ? aLog->GetCount() : -1; }

}  // namespace

// Maps an angle to -1 to 1, clamped: with aMax 450, -90 gives -0.2 and 500 gives 1. With aMax 0
// any other x has already returned -1 or 1, and the last check spares x = 0 the division 0/0.
float keltdsScaleSteering(double x, double aMax) {
  if (x < -aMax) return -1;
  if (x > aMax) return 1;
  if (aMax <= 0) return 0;
  return static_cast<float>(x / aMax);
}

// Maps a stroke to 0 to 1: from 10 to 60, 35 gives (35 - 10) / 50 = 0.5. With both limits at 10,
// 12 gives 1 and 10 gives 0, because the clamps come before the range check.
float keltdsScaleBrake(double x, double aMin, double aMax) {
  if (x < aMin) return 0;
  if (x > aMax) return 1;
  if (aMax - aMin <= 0) return 0;
  return static_cast<float>((x - aMin) / (aMax - aMin));
}

// The range check comes first here, so an empty or reversed range gives 0 for any voltage. From
// 0.5 to 4.5, 2.5 gives 0.5.
float keltdsScaleACC(double x, double aMin, double aMax) {
  if (aMax - aMin <= 0) return 0;
  if (x < aMin) return 0;
  if (x > aMax) return 1;
  return static_cast<float>((x - aMin) / (aMax - aMin));
}

// ---------------------------------------------------------------- life

TKELTDSSimulation::TKELTDSSimulation()
    : p_UDPSetting(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>()),
      p_AnalogUnitSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>()),
      p_ParameterSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>()),
      p_UserVaribaleSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>()),
      p_Self(std::make_shared<TKELTDSSimulation*>(this)) {
  p_UDPManager = Create<TkeltdsUDPManager>();
  p_UDPManager->SetOnGetDataLogingProc([this] { OnGetDataLoging(); });
  p_UDPManager->SetOnSendDataLogingProc([this] { OnSendDataLoging(); });
  p_UDPManager->SetOnDataRefreshProc([this] { RefreshData(); });
  p_CDADeviceManager = Create<keltdsAUDeviceManagerClass>();
  p_RiboonsManager = Create<keltdsRiboonsManagerClass>();
  p_RiboonsManager->FOnUDPStartConnectProc = [this] { StartUDP(); };
  p_RiboonsManager->FOnUDPStopConnectProc = [this] { StopUDP(); };
  p_RiboonsManager->FOnAUStartConnectProc = [this] { StartAU(); };
  p_RiboonsManager->FOnAUStopConnectProc = [this] { StopAU(); };
  p_DynamicsModel = Create<keltdsDynamicsModelClass>();
  p_LogManager = Create<keltdsLogManagerClass>();
  FThrottle = Create<TAverageFilterClass>(THROTTLE_WINDOW);
  // Without the host's services the object is still made, but no event reaches it.
  if (IZqApplicationServices* services = theApplicationServices) {
    HookEvent<ZqEvent::StartDriving>(services, this, [this](IZqCarInstance* car) { OnStartDriving(car); });
    HookEvent<ZqEvent::StopDriving>(services, this, [this](IZqCarInstance* car) { OnStopDriving(car); });
    HookEvent<ZqEvent::TimeStep>(services, this, [this](double dt) { OnTimeStep(dt); });
    HookEvent<ZqEvent::ProjectLoaded>(services, this, [this] { ProjectLoaded(); });
    HookEvent<ZqEvent::AbleMenus>(services, this, [this](bool enabled) { AbleMenus(enabled); });
  }
}

// The pointer behind p_Self is cleared first, so a physics hook still set on a car finds null and
// does nothing.
TKELTDSSimulation::~TKELTDSSimulation() {
  *p_Self = nullptr;
  if (IZqApplicationServices* services = theApplicationServices)
    for (PluginEventType event : HOOKED_EVENTS) UnhookEvent(services, event, this);
  // The link closes first, so that no hook of this object runs afterwards:
  // the timer's cycle and the listener are waited for while the manager is
  // still there for them to use.
  p_UDPManager->StopConnect();
  p_UDPManager.reset();
  // What the logs hold is written and the pedal unit let go, as a stop would.
  {
    std::lock_guard lock(p_LogCS);
    p_UDPSendLoging = p_UDPGetLoging = p_AnalogUnitLoging = false;
  }
  // Needs no lock: the manager and its threads are gone. These are logs that StopConnect left,
  // since it closes only the sockets.
  if (p_UDPSendLog) WriteLog(TkeltdsLogKind::UdpSend, p_UDPSendLogStart, std::move(p_UDPSendLog));
  if (p_UDPGetLog) WriteLog(TkeltdsLogKind::UdpRecv, p_UDPGetLogStart, std::move(p_UDPGetLog));
  if (p_AnalogUnitLog) WriteLog(TkeltdsLogKind::GasRead, p_AnalogUnitLogStart, std::move(p_AnalogUnitLog));
  if (p_AnalogUnitIsConnected) p_CDADeviceManager->ExitDevice();
  p_LogManager.reset();
  p_DynamicsModel.reset();
  p_CDADeviceManager.reset();
  p_RiboonsManager.reset();
  FThrottle.reset();
}

// ---------------------------------------------------------------- commands

void TKELTDSSimulation::StartUDP() {
  // With ConnectEnable on and ConnectOnlyOnDriving off the command works at any time; with other
  // settings it works only while driving.
  if ((p_UDPSetting->ConnectEnable() && !p_UDPSetting->ConnectOnlyOnDriving()) || p_IsDriving) StartConnectUDP();
}

void TKELTDSSimulation::StopUDP() {
  if ((p_UDPSetting->ConnectEnable() && !p_UDPSetting->ConnectOnlyOnDriving()) || p_IsDriving) StopConnectUDP();
}

void TKELTDSSimulation::StartAU() {
  if ((p_AnalogUnitSettings->ConnectEnable() && !p_AnalogUnitSettings->ConnectOnlyOnDriving()) || p_IsDriving)
    StartConnectAnalogUnit();
}

void TKELTDSSimulation::StopAU() {
  if ((p_AnalogUnitSettings->ConnectEnable() && !p_AnalogUnitSettings->ConnectOnlyOnDriving()) || p_IsDriving)
    StopConnectAnalogUnit();
}

// ---------------------------------------------------------------- connections

void TKELTDSSimulation::StartConnectUDP() {
  try {
    p_UDPManager->StartConnect();
  } catch (const std::exception& e) {
    // One box, and the handler that asked goes on with the link closed.
    MessageDlg("The link to the steering and brake unit could not be opened (receiving on " +
                   p_UDPSetting->RecvIP() + ":" + std::to_string(p_UDPSetting->RecvPort()) + "): " + e.what(),
               mtError, {mbOK}, 0);
    p_RiboonsManager->IsConnectedUDP(false);
    return;
  }
  // Reached for a link that is open already too: StartConnect then does nothing, and the count
  // starts again at 1.
  p_UDPManager->StartSend();
  p_RiboonsManager->IsConnectedUDP(true);
  {
    // The timer thread copies this record in RefreshData, hence the lock. velx and engRPM are not
    // reset; they keep what OnAfterDoPhysics last stored.
    std::lock_guard lock(p_SendDataCS);
    p_UDPSendData.msgID = 0x4001;
    p_UDPSendData.eqID = 0;
    p_UDPSendData.appID = 8;
    p_UDPSendData.state = 0;
    p_UDPSendData.emer = 0;
    p_UDPSendData.cmdack = 0;
    p_UDPSendData.simCount = 0;
    p_UDPSendData.dataLen = 80;
  }
  p_UPDIsConnected = true;
  StartUDPLog();
}

void TKELTDSSimulation::StopConnectUDP() {
  // The log is taken and written while the link is still up; cycles that run until StopConnect
  // find the logging flags off and add nothing.
  StopUDPLog();
  // Waits for a cycle under way, whose hooks take p_SendDataCS and p_LogCS, so neither may be held
  // here.
  p_UDPManager->StopConnect();
  p_RiboonsManager->IsConnectedUDP(false);
  p_UPDIsConnected = false;
  EndUDPLog();
}

void TKELTDSSimulation::StartConnectAnalogUnit() {
  p_DeviceName = p_RiboonsManager->GetDeviceName();
  p_CDADeviceManager->SetName(p_DeviceName);
  p_CDADeviceManager->InitDevice(true, false);
  // InitDevice's outcome is read from IsActive. A unit that did not open goes through the full
  // stop, which also clears the flag left by an earlier connection.
  if (p_CDADeviceManager->IsActive()) {
    p_RiboonsManager->IsConnectedAU(true);
    p_AnalogUnitIsConnected = true;
    StartAULog();
  } else {
    p_RiboonsManager->IsConnectedAU(false);
    StopConnectAnalogUnit();
  }
}

void TKELTDSSimulation::StopConnectAnalogUnit() {
  StopAULog();
  p_CDADeviceManager->ExitDevice();
  p_RiboonsManager->IsConnectedAU(false);
  p_AnalogUnitIsConnected = false;
  EndAULog();
}

// ---------------------------------------------------------------- logs

bool TKELTDSSimulation::UDPLogRuleHolds() const {
  // Driving alone satisfies the rule, whatever the two log settings say. Start and stop test the
  // same rule, so a log is written only if it also holds at the stop.
  return (p_UDPSetting->LogEnable() && !p_UDPSetting->LogOnlyOnDriving()) || p_IsDriving;
}

bool TKELTDSSimulation::AULogRuleHolds() const {
  return (p_AnalogUnitSettings->LogEnable() && !p_AnalogUnitSettings->LogOnlyOnDriving()) || p_IsDriving;
}

void TKELTDSSimulation::StartUDPLog() {
  if (!UDPLogRuleHolds()) return;
  // Drops lists still held from before. It takes p_LogCS itself, so it comes ahead of the lock
  // below.
  EndUDPLog();
  // One time for both logs, so that the sent and received files of a run carry the same start.
  const TLogClock::time_point now = TLogClock::now();
  std::lock_guard lock(p_LogCS);
  p_UDPSendLog = Create<TStringList>();
  p_UDPGetLog = Create<TStringList>();
  p_UDPSendLoging = p_UDPGetLoging = true;
  p_UDPSendLogStart = p_UDPGetLogStart = now;
}

void TKELTDSSimulation::StopUDPLog() {
  if (!UDPLogRuleHolds()) return;
  Owned<TStringList> sent, received;
  {
    std::lock_guard lock(p_LogCS);
    // The lists are moved out under the lock and written after it: file work under p_LogCS would
    // hold up the timer and listener threads, whose hooks wait for it.
    if (p_UDPSendLoging) sent = std::move(p_UDPSendLog);
    if (p_UDPGetLoging) received = std::move(p_UDPGetLog);
    p_UDPSendLoging = p_UDPGetLoging = false;
  }
  if (sent) WriteLog(TkeltdsLogKind::UdpSend, p_UDPSendLogStart, std::move(sent));
  if (received) WriteLog(TkeltdsLogKind::UdpRecv, p_UDPGetLogStart, std::move(received));
}

void TKELTDSSimulation::StartAULog() {
  if (!AULogRuleHolds()) return;
  EndAULog();
  std::lock_guard lock(p_LogCS);
  p_AnalogUnitLog = Create<TStringList>();
  p_AnalogUnitLoging = true;
  p_AnalogUnitLogStart = TLogClock::now();
}

void TKELTDSSimulation::StopAULog() {
  if (!AULogRuleHolds()) return;
  Owned<TStringList> lines;
  {
    std::lock_guard lock(p_LogCS);
    if (p_AnalogUnitLoging) lines = std::move(p_AnalogUnitLog);
    p_AnalogUnitLoging = false;
  }
  if (lines) WriteLog(TkeltdsLogKind::GasRead, p_AnalogUnitLogStart, std::move(lines));
}

void TKELTDSSimulation::EndUDPLog() {
  // Discards the lists without writing them; what should be kept must have gone through StopUDPLog
  // first. Declared ahead of the lock, the locals are destroyed after it is released, so freeing
  // many lines blocks no hook.
  Owned<TStringList> sent, received;
  std::lock_guard lock(p_LogCS);
  sent = std::move(p_UDPSendLog);
  received = std::move(p_UDPGetLog);
  p_UDPSendLoging = p_UDPGetLoging = false;
}

void TKELTDSSimulation::EndAULog() {
  Owned<TStringList> lines;
  std::lock_guard lock(p_LogCS);
  lines = std::move(p_AnalogUnitLog);
  p_AnalogUnitLoging = false;
}

void TKELTDSSimulation::WriteLog(TkeltdsLogKind aKind, TLogClock::time_point aStart, Owned<TStringList> aLines) {
  // Older logs that failed get another try before this one is written.
  WriteUnwrittenLogs();
  const std::string name = keltdsLogFileName(Services().GetDataRootFolder(), aKind, aStart);
  const int count = aLines->GetCount();
  try {
    p_LogManager->StopLog(name, keltdsLogHeader(aKind), *aLines);
  } catch (const std::exception& e) {
    MessageDlg("The log " + name + " (" + std::to_string(count) + " lines) could not be written: " + e.what() +
                   ". Its lines are kept and written with the next log.",
               mtError, {mbOK}, 0);
    // The name is stored with the lines, so a later try writes to the file named after the log's
    // own start.
    p_UnwrittenLogs.push_back({name, aKind, std::move(aLines)});
  }
}

void TKELTDSSimulation::WriteUnwrittenLogs() {
  // The waiting list is emptied before the loop, so that failures can be put back while it runs.
  // Of three logs whose second fails, only the second remains for the next call.
  std::vector<TUnwrittenLog> waiting = std::move(p_UnwrittenLogs);
  p_UnwrittenLogs.clear();
  for (TUnwrittenLog& log : waiting) {
    try {
      p_LogManager->StopLog(log.FileName, keltdsLogHeader(log.Kind), *log.Lines);
    } catch (const std::exception&) {
      p_UnwrittenLogs.push_back(std::move(log));  // reported already
    }
  }
}

int TKELTDSSimulation::UDPSendLogLines() {
  std::lock_guard lock(p_LogCS);
  return LineCount(p_UDPSendLog);
}

int TKELTDSSimulation::UDPGetLogLines() {
  std::lock_guard lock(p_LogCS);
  return LineCount(p_UDPGetLog);
}

int TKELTDSSimulation::AnalogUnitLogLines() {
  std::lock_guard lock(p_LogCS);
  return LineCount(p_AnalogUnitLog);
}

// ---------------------------------------------------------------- driving

IZqCarInstance* TKELTDSSimulation::MainDriverCar() const {
  IZqMainDriver* driver = MainDriver();
  return driver ? driver->GetCar() : nullptr;
}

void TKELTDSSimulation::OnStartDriving(IZqCarInstance* aCar) {
  IZqCarInstance* car = MainDriverCar();
  // The main driver's car decides: without one nothing connects, even if the event brought a car.
  if (!car) return;
  if (p_UDPSetting->ConnectOnlyOnDriving()) StartConnectUDP();
  if (p_AnalogUnitSettings->ConnectOnlyOnDriving()) StartConnectAnalogUnit();
  p_RiboonsManager->OnCloseProc();
  p_DynamicsModel->SetCar(car);
  // Set before the log calls below, whose rule needs it. With LogOnlyOnDriving on, the StartUDPLog
  // inside StartConnectUDP above is refused and the one below starts the log.
  p_IsDriving = true;
  if (p_UDPSetting->LogOnlyOnDriving()) StartUDPLog();
  if (p_AnalogUnitSettings->LogOnlyOnDriving()) StartAULog();
  if (!aCar) return;
  // The hooks hold a weak pointer instead of this, because the car may outlive the controller; a
  // call then finds it expired or null and returns.
  std::weak_ptr<TKELTDSSimulation*> self = p_Self;
  aCar->SetBeforeDoPhysics([self](IZqCarInstance* c, bool& overridePhysics, double dt) {
    if (auto s = self.lock(); s && *s) (*s)->OnBeforeDoPhysics(c, overridePhysics, dt);
  });
  aCar->SetAfterDoPhysics([self](IZqCarInstance* c, double dt) {
    if (auto s = self.lock(); s && *s) (*s)->OnAfterDoPhysics(c, dt);
  });
}

void TKELTDSSimulation::OnStopDriving(IZqCarInstance* aCar) {
  p_DynamicsModel->SetCar(nullptr);
  if (p_UDPSetting->ConnectOnlyOnDriving()) StopConnectUDP();
  if (p_AnalogUnitSettings->ConnectOnlyOnDriving()) StopConnectAnalogUnit();
  // After StopConnectUDP above has written the log, the flags are off and this writes nothing
  // more; it matters when the link stays open between drives.
  if (p_UDPSetting->LogOnlyOnDriving()) {
    StopUDPLog();
    EndUDPLog();
  }
  if (p_AnalogUnitSettings->LogOnlyOnDriving()) {
    StopAULog();
    EndAULog();
  }
  // Cleared last: the stop calls above test it through the log rule, and a driving-only log would
  // otherwise be dropped unwritten by EndUDPLog.
  p_IsDriving = false;
  if (!aCar) return;
  // Empty functions take the hooks off the car again.
  aCar->SetBeforeDoPhysics({});
  aCar->SetAfterDoPhysics({});
}

// ---------------------------------------------------------------- inputs

void TKELTDSSimulation::RefreshLimits() { p_InputMaxMinValue = p_RiboonsManager->GetSteeringBrakeACCMaxMinValue(); }

void TKELTDSSimulation::TakeOverSteering(const TUDPGetDataType& aReceived) {
  // A value that is no number keeps the input where it was.
  if (!std::isfinite(aReceived.strgAng)) return;
  // The unit sends radians: pi/2 becomes 90 degrees, and with SteeringMax 450 the input is 0.2.
  InputSteering = static_cast<float>(RadToDeg(aReceived.strgAng));
  p_CurrentSteeringInput = keltdsScaleSteering(InputSteering, p_InputMaxMinValue.SteeringMax);
}

void TKELTDSSimulation::TakeOverBrake(const TUDPGetDataType& aReceived) {
  // NaN passes both clamps in keltdsScaleBrake and would reach the car as NaN, and infinity would
  // brake fully; the last good stroke stays instead.
  if (!std::isfinite(aReceived.brkStrk)) return;
  InputBrake = aReceived.brkStrk;
  p_CurrentBrakeInput = keltdsScaleBrake(InputBrake, p_InputMaxMinValue.BrakeMin, p_InputMaxMinValue.BrakeMax);
}

// Reads the chosen channel, smooths it and scales it. It may close the unit, so callers test
// p_AnalogUnitIsConnected again before they use the result.
void TKELTDSSimulation::ReadPedal() {
  const int32_t channel = p_RiboonsManager->GetAnalogUnitport();
  AIDataType volts{};
  p_CDADeviceManager->GetData(static_cast<int32_t>(volts.size()), volts);
  if (!p_CDADeviceManager->IsActive()) {
    // The read failed and closed the unit: it is closed here too.
    StopConnectAnalogUnit();
    return;
  }
  // The form offers channels 0 to 7 only; any other reads 0 V.
  p_VoltInput = channel >= 0 && channel < static_cast<int32_t>(volts.size()) ? volts[static_cast<size_t>(channel)] : 0;
  // OnTimeStep and OnBeforeDoPhysics both come through here and each adds a sample, so the
  // smoothing depends on the number of reads, not on elapsed time.
  FThrottle->Push(p_VoltInput);
  p_InputACC = static_cast<float>(FThrottle->FGetAveVal());
  p_CurrentACCInput = keltdsScaleACC(p_InputACC, p_InputMaxMinValue.ACCMin, p_InputMaxMinValue.ACCMax);
}

void TKELTDSSimulation::OnTimeStep(double) {
  RefreshLimits();
  // One copy serves the whole step, so the values shown and mirrored from it belong to the same
  // datagram.
  const TUDPGetDataType received = p_UDPManager->GetUDPServer()->GetCurrentData();
  if (p_UPDIsConnected) {
    if (p_ParameterSettings->SteeringEnable()) {
      TakeOverSteering(received);
      p_RiboonsManager->SetRealSteeringState(InputSteering);
      p_RiboonsManager->SetTerravoxSteeringInputState(p_CurrentSteeringInput);
    }
    if (p_ParameterSettings->BrakeEnable()) {
      TakeOverBrake(received);
      p_RiboonsManager->SetRealBrakeState(InputBrake);
      p_RiboonsManager->SetTerravoxBrakeInputState(p_CurrentBrakeInput);
    }
  }
  if (p_AnalogUnitIsConnected && p_ParameterSettings->ACCEnable()) {
    ReadPedal();
    if (p_AnalogUnitIsConnected) {
      p_RiboonsManager->SetRealACCState(p_InputACC);
      p_RiboonsManager->SetTerravoxACCInputState(p_CurrentACCInput);
      std::lock_guard lock(p_LogCS);
      if (p_AnalogUnitLoging && p_AnalogUnitLog) p_LogManager->DoAnalogUnitLog(p_VoltInput, p_InputACC, *p_AnalogUnitLog);
    }
  }
  // The mirror runs with the link closed as well and then repeats the last values known.
  if (p_UserVaribaleSettings->UserVariableEnable()) {
    TPluginDataType& d = p_PluginData;
    keltdsRiboonsManagerClass& r = *p_RiboonsManager;
    d.strgAng = received.strgAng;
    r.SetstrgAng(d.strgAng);
    d.TerravoxSteering = p_CurrentSteeringInput;
    r.SetTerravoxSteering(d.TerravoxSteering);
    // Taken from InputBrake, not from the datagram, so it moves only while the link is up and
    // BrakeEnable is on. strgAng above is the raw value in radians; SteeringDeg below is the same
    // angle in degrees as last taken over.
    d.brkStrk = InputBrake;
    r.SetbrkStrk(d.brkStrk);
    d.TerravoxBrake = p_CurrentBrakeInput;
    r.SetTerravoxBrake(d.TerravoxBrake);
    d.strgAngVel = received.strgAngVel;
    r.SetstrgAngVel(d.strgAngVel);
    d.strgCarTrq = received.strgCarTrq;
    r.SetstrgCarTrq(d.strgCarTrq);
    d.strgCmdTrq = received.strgCmdTrq;
    r.SetstrgCmdTrq(d.strgCmdTrq);
    d.strgAmpTrq = received.strgAmpTrq;
    r.SetstrgAmpTrq(d.strgAmpTrq);
    d.strgSnsTrq = received.strgSnsTrq;
    r.SetstrgSnsTrq(d.strgSnsTrq);
    d.strgAngAcc = received.strgAngAcc;
    r.SetstrgAngAcc(d.strgAngAcc);
    d.brkStrkVel = received.brkStrkVel;
    r.SetbrkStrkVel(d.brkStrkVel);
    d.brkCarFce = received.brkCarFce;
    r.SetbrkCarFce(d.brkCarFce);
    d.brkCmdFce = received.brkCmdFce;
    r.SetbrkCmdFce(d.brkCmdFce);
    d.brkAmpFce = received.brkAmpFce;
    r.SetbrkAmpFce(d.brkAmpFce);
    d.brkSnsFce = received.brkSnsFce;
    r.SetbrkSnsFce(d.brkSnsFce);
    d.brkStrkAcc = received.brkStrkAcc;
    r.SetbrkStrkAcc(d.brkStrkAcc);
    d.voltInput = p_VoltInput;
    r.SetvoltInput(d.voltInput);
    d.averageVoltInput = p_InputACC;
    r.SetaverageVoltInput(d.averageVoltInput);
    d.TerravoxACC = p_CurrentACCInput;
    r.SetTerravoxACC(d.TerravoxACC);
    d.SteeringDeg = InputSteering;
    r.SetSteeringDeg(d.SteeringDeg);
  } else {
    IZqApplicationServices& services = Services();
    // Clears the host's whole range of user variables on each time step, not just the twenty
    // mirrored ones.
    for (int n = 0; n < USER_VARIABLE_COUNT; ++n) services.SetUserVariable(n, 0);
  }
}

void TKELTDSSimulation::OnBeforeDoPhysics(IZqCarInstance*, bool& aOverrideDoPhysics, double) {
  // Set on each call, even when no link is open or there is no car.
  aOverrideDoPhysics = true;
  RefreshLimits();
  const bool hasCar = MainDriverCar() != nullptr;
  if (p_UPDIsConnected) {
    // Fetched afresh instead of using what OnTimeStep took over, so the physics step gets the
    // newest accepted datagram.
    const TUDPGetDataType received = p_UDPManager->GetUDPServer()->GetCurrentData();
    if (p_ParameterSettings->SteeringEnable() && hasCar) {
      TakeOverSteering(received);
      p_DynamicsModel->SetSteering(p_CurrentSteeringInput);
    }
    if (p_ParameterSettings->BrakeEnable() && hasCar) {
      TakeOverBrake(received);
      p_DynamicsModel->SetBrake(p_CurrentBrakeInput);
    }
  }
  if (p_AnalogUnitIsConnected && p_ParameterSettings->ACCEnable() && hasCar) {
    ReadPedal();
    if (p_AnalogUnitIsConnected) p_DynamicsModel->SetACC(p_CurrentACCInput);
  }
}

void TKELTDSSimulation::OnAfterDoPhysics(IZqCarInstance*, double) {
  if (!p_UPDIsConnected) return;
  IZqCarInstance* car = MainDriverCar();
  std::lock_guard lock(p_SendDataCS);
  // Without a car the unit is sent zeros, not the last speed. The timer thread picks the values up
  // at its next cycle.
  p_UDPSendData.velx = car ? static_cast<float>(car->GetSpeed()) : 0;
  p_UDPSendData.engRPM = car ? static_cast<float>(car->GetEngineRPM()) : 0;
}

TUDPSendDataType TKELTDSSimulation::SendData() {
  std::lock_guard lock(p_SendDataCS);
  return p_UDPSendData;
}

// ---------------------------------------------------------------- threads

void TKELTDSSimulation::RefreshData() {
  // Runs on the timer thread at the start of each send cycle. The lock covers only the copy, so
  // the physics hook never waits for the client.
  TUDPSendDataType copy;
  {
    std::lock_guard lock(p_SendDataCS);
    copy = p_UDPSendData;
  }
  p_UDPManager->GetUDPClient()->UDPSendData(copy);
}

void TKELTDSSimulation::OnSendDataLoging() {
  // The manager's SendData may be read only on the timer thread, which is where this hook runs.
  std::lock_guard lock(p_LogCS);
  if (p_UDPSendLoging && p_UDPSendLog) p_LogManager->DoUDPSendLog(p_UDPManager->SendData(), *p_UDPSendLog);
}

void TKELTDSSimulation::OnGetDataLoging() {
  // Fetched before p_LogCS is taken, so the parser's lock and the log lock are never held
  // together.
  const TUDPGetDataType received = p_UDPManager->GetUDPServer()->GetCurrentData();
  std::lock_guard lock(p_LogCS);
  if (p_UDPGetLoging && p_UDPGetLog) p_LogManager->DoUDPGetLog(received, *p_UDPGetLog);
}

// ---------------------------------------------------------------- project, menus

void TKELTDSSimulation::ProjectLoaded() {
  if (IZqMainForm* mainForm = Services().GetMainForm()) mainForm->NotifyProjectLoaded();
  p_RiboonsManager->AutoConnect();
}

void TKELTDSSimulation::AbleMenus(bool aEnabled) {
  if (!aEnabled) return;
  keltdsRiboonsManagerClass& r = *p_RiboonsManager;
  auto enable = [](TAdvGlowButton* button, bool on) {
    if (button) button->SetEnabled(on);
  };
  // The settings button is enabled only while the main driver has no car.
  enable(r.ButtonSettings, MainDriverCar() == nullptr);
  enable(r.ButtonUDPStart, !p_UPDIsConnected);
  enable(r.ButtonUDPStop, p_UPDIsConnected);
  enable(r.ButtonAUStart, !p_AnalogUnitIsConnected);
  enable(r.ButtonAUStop, p_AnalogUnitIsConnected);
  // Comes after the start and stop states because the last call wins: with the link up and
  // ConnectEnable off, the stop button is enabled above and disabled here.
  if (!p_UDPSetting->ConnectEnable()) {
    enable(r.ButtonUDPStart, false);
    enable(r.ButtonUDPStop, false);
  }
  if (!p_AnalogUnitSettings->ConnectEnable()) {
    enable(r.ButtonAUStart, false);
    enable(r.ButtonAUStop, false);
  }
}
