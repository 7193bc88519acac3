/*
 * Turns each physics step's accelerations and tilt into heave, roll and pitch through a washout
 * filter, and starts and stops the platform by command handshakes over TheNerevoNetworkManager.
 * SendMovement does nothing until Start has run. The settings held here are the master copy and
 * are loaded into the filter on every change; services, controller, filter and link may each be
 * none.
 */
#include "MotionControl.h"

#include <chrono>
#include <filesystem>

#include "NerevoNetworkManager.h"
#include "NerevoSimulation.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Starts above 0, which stands for "no previous movement".
int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

}  // namespace

MotionControlClass::MotionControlClass(IZqApplicationServices* services, TZqNerevoSimulation* controller)
    : p_services(services), p_controller(controller), p_clock(SteadyMilliseconds) {
  p_washoutSettings.Initiate();
  auto washout = Create<ZqWashoutClass>(p_washoutSettings.GetCurrentSettings());
  p_washout = washout.get();
  p_washoutObject = std::move(washout);
}

MotionControlClass::~MotionControlClass() = default;

void MotionControlClass::UseWashout(Owned<TObject> object, IWashout* washout) {
  p_washoutObject = std::move(object);
  p_washout = washout;
}

void MotionControlClass::SetClock(std::function<int64_t()> milliseconds) {
  p_clock = milliseconds ? std::move(milliseconds) : std::function<int64_t()>(SteadyMilliseconds);
}

double MotionControlClass::CalculateDt() {
  int64_t now = p_clock();
  // Calls at 5000 and 5016 ms give 0.016; with p_previousTime cleared the step is 0.
  double dt = p_previousTime != 0 ? static_cast<double>(now - p_previousTime) / 1000 : 0;
  p_previousTime = now;
  return dt;
}

void MotionControlClass::SendMovement(const TWashoutVector& linearAcceleration,
                                      const TWashoutVector& angularAcceleration, const TWashoutVector& angularTilt) {
  if (!p_canRun || !p_controller || !p_controller->GetUseMotionPlatform()) return;
  // The step is taken before the link is checked, so the clock keeps moving while the link is down
  // and the first movement after it returns does not get the whole gap as its dt.
  WashoutInputType input = MakeWashoutInput(CalculateDt(), linearAcceleration, angularAcceleration, angularTilt);
  if (!TheNerevoNetworkManager || !TheNerevoNetworkManager->GetActive() || !p_washout) return;
  WashoutOutputType output{};
  if (p_washout->Process(input, output)) return;
  TheNerevoNetworkManager->SendMotionValues(output[2], RadToDeg(output[5]), RadToDeg(output[4]), false);
}

void MotionControlClass::Start() {
  p_canRun = true;
  if (TheNerevoNetworkManager) TheNerevoNetworkManager->ResetMotionControlValues();
  // The start commands go out only when every stop handshake was confirmed, or when there was no
  // active link to ask.
  if (Stop() && TheNerevoNetworkManager) {
    TheNerevoNetworkManager->Make(2, 4);
    TheNerevoNetworkManager->Make(4, 3);
  }
  // Must come after Stop, which turns the same switch off.
  if (p_services) p_services->SetSimulationSwitch(0, true);
  if (p_washout) p_washout->Reset();
  p_previousTime = 0;
}

bool MotionControlClass::Stop() {
  if (p_services) p_services->SetSimulationSwitch(0, false);
  NerevoNetworkManagerClass* link = TheNerevoNetworkManager;
  if (!link) return true;
  link->ResetMotionControlValues();
  return link->Make(5, 1) && link->Make(2, 4) && link->Make(5, 1);
}

void MotionControlClass::SetWashoutSettings(const TWashoutParameters& settings) {
  p_washoutSettings = settings;
  if (!p_washout) return;
  p_washout->Reset();
  p_washout->ApplyChannelSettings(WashoutChannelPart(p_washoutSettings.GetCurrentSettings()));
  p_washout->ApplySettings(p_washoutSettings.GetCurrentSettings());
}

void MotionControlClass::SetParameterFileName(const std::string& name) {
  std::error_code error;
  // The error argument keeps an unreadable path from throwing; it then counts as no file.
  if (name.empty() || !std::filesystem::is_regular_file(name, error)) return;
  TWashoutParameters imported = p_washoutSettings;
  imported.ImportINIFile(name);
  SetWashoutSettings(imported);
}
