/*
 * Keeps a list of live plots, lays them out in a grid, feeds them at each simulation step and
 * draws them. AddPlotter and DeletePlotter change the list and lay it out again;
 * AfterTransientMove, hooked to the host's step event, calls the value sources and applies the
 * operations they answer. During that pass the current vehicle log and step length are set for the
 * sources to read, and they are reset afterwards. A recursive lock guards the list, so a source
 * may call back into the manager on the same thread. A separate accessor turns variable names into
 * values of a vehicle's logs.
 */
#include "LogExportPlotters.h"

#include <algorithm>
#include <array>

#include "ZqGL/ZqGLVBuffer.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// The position of a name here is the case number in GetValue, so a change of order or a new entry
// has to be made in both places, and in COUNT.
const std::array<const char*, CarInstanceAccessorClass::COUNT> CAR_VARIABLES = {
    "CAR_POS_X",       "CAR_POS_Y",        "CAR_POS_Z",           "CAR_YAW",
    "CAR_PITCH",       "CAR_ROLL",         "CAR_BODYPITCH",       "CAR_BODYROLL",
    "CAR_ACCEL_SURGE", "CAR_ACCEL_SWAY",   "CAR_ACCEL_HEAVE",     "CAR_SPEED_KPH",
    "CAR_SPEED_X_MPS", "CAR_SPEED_Y_MPS",  "CAR_SPEED_Z_MPS",     "CAR_STEERING",
    "CAR_THROTTLE",    "CAR_BRAKE",        "CAR_CLUTCH",          "CAR_APPLIED_STEERING",
    "CAR_APPLIED_THROTTLE", "CAR_APPLIED_BRAKE", "CAR_APPLIED_CLUTCH", "CAR_AUTO_DRIVE",
    "CAR_ROAD_DIST",   "CAR_ROAD_OFFSET",  "CAR_LANE_NB",         "CAR_LANE_OFFSET"};

}  // namespace

std::string CarInstanceAccessorClass::GetName(int index) const {
  return index >= 0 && index < COUNT ? CAR_VARIABLES[static_cast<size_t>(index)] : "";
}

int CarInstanceAccessorClass::IndexOf(const std::string& name) const {
  for (int i = 0; i < COUNT; ++i)
    if (name == CAR_VARIABLES[static_cast<size_t>(i)]) return i;
  return -1;
}

double CarInstanceAccessorClass::GetValue(const std::string& name, IZqVehicleLogs* logs) const {
  if (!logs) return 0;
  // Yaw, pitch and roll come from a second interface of the same object; where it is not
  // supported, those three read 0 and the others still work.
  IZqLoggedVehicle* pose = Supports<IZqLoggedVehicle>(logs);
  switch (IndexOf(name)) {
    case 0: return logs->GetLogPosition().x;
    case 1: return logs->GetLogPosition().y;
    case 2: return logs->GetLogPosition().z;
    case 3: return pose ? pose->GetYaw() : 0;
    case 4: return pose ? pose->GetPitch() : 0;
    case 5: return pose ? pose->GetRoll() : 0;
    // The three accelerations do not follow the x, y, z order: surge reads z, sway reads x and
    // heave reads y.
    case 6: return logs->GetBodyPitchAngle();
    case 7: return logs->GetBodyRollAngle();
    case 8: return logs->GetLocalAcceleration().z;
    case 9: return logs->GetLocalAcceleration().x;
    case 10: return logs->GetLocalAcceleration().y;
    case 11: return logs->GetSpeedInKmPerHour();
    case 12: return logs->GetSpeedVector().x;
    case 13: return logs->GetSpeedVector().y;
    case 14: return logs->GetSpeedVector().z;
    case 15: return logs->GetSteering();
    case 16: return logs->GetThrottle();
    case 17: return logs->GetBrake();
    case 18: return logs->GetClutch();
    case 19: return logs->GetAppliedSteering();
    case 20: return logs->GetAppliedThrottle();
    case 21: return logs->GetAppliedBrake();
    case 22: return logs->GetAppliedClutch();
    case 23: return logs->IsAutoDriving() ? 1 : 0;
    case 24: return logs->GetDistanceAlongRoad();
    case 25: return logs->GetOffsetFromRoadCenter();
    case 26: return logs->GetLaneNumber();
    case 27: return logs->GetOffsetFromLaneCenter();
    default: return 0;
  }
}

// ------------------------------------------------------------ the manager

PlottersManagerClass::PlottersManagerClass(IZqApplicationServices* services) : p_services(services) {
  // The manager itself is the key of the hook, and the destructor unhooks with the same key.
  if (p_services) HookEvent<ZqEvent::AfterTransientMove>(p_services, this, [this](double dt) { AfterTransientMove(dt); });
}

PlottersManagerClass::~PlottersManagerClass() {
  // Draw and AfterTransientMove return at once when this is false, so it is cleared before the
  // unhooking and the emptying of the list.
  p_enable = false;
  if (p_services) UnhookEvent(p_services, ZqEvent::AfterTransientMove, this);
  Clear();
}

int PlottersManagerClass::GetNumberOfDisplayCol() const {
  std::lock_guard lock(p_criticalSection);
  return p_numberOfDisplayCol;
}

void PlottersManagerClass::SetNumberOfDisplayCol(int columns) {
  std::lock_guard lock(p_criticalSection);
  p_numberOfDisplayCol = columns;
  UpdatePlottersLayout();
}

void PlottersManagerClass::AddPlotter(GetVariableValueProc callback, const std::string& name, int displayOrder) {
  std::lock_guard lock(p_criticalSection);
  p_plotters.push_back({Create<OpenGLPlottingClass>(name), displayOrder, std::move(callback)});
  UpdatePlottersLayout();
}

void PlottersManagerClass::DeletePlotter(const std::string& name) {
  std::lock_guard lock(p_criticalSection);
  // Runs from the end because an erase moves the later items down: with A, B, B it erases index 2,
  // then 1, and still looks at 0.
  for (size_t i = p_plotters.size(); i-- > 0;)
    if (p_plotters[i].plotter->GetName() == name) p_plotters.erase(p_plotters.begin() + static_cast<long>(i));
  UpdatePlottersLayout();
}

void PlottersManagerClass::Clear() {
  std::lock_guard lock(p_criticalSection);
  p_plotters.clear();
}

void PlottersManagerClass::UpdatePlottersLayout() {
  // Plots whose state is false come first, then the lower display order, then the name; full ties
  // keep their former order. The sort runs when plots are added or deleted or the column count
  // changes, so a state set during a step moves a plot only at the next such call.
  std::stable_sort(p_plotters.begin(), p_plotters.end(), [](const PlotterItemType& a, const PlotterItemType& b) {
    if (a.plotter->GetState() != b.plotter->GetState()) return !a.plotter->GetState();
    if (a.displayOrder != b.displayOrder) return a.displayOrder < b.displayOrder;
    return a.plotter->GetName() < b.plotter->GetName();
  });
  // The layout divides by the count of columns.
  const int columns = std::max(p_numberOfDisplayCol, 1);
  const double width = 100.0 / columns;
  for (size_t i = 0; i < p_plotters.size(); ++i) {
    const int position = static_cast<int>(i);
    // With 3 columns the width is 33.33: the plot at index 4 gets column 1 and row 1, so its box
    // starts at 33.33 across and 150 down.
    p_plotters[i].plotter->SetBox(width * (position % columns), width, (position / columns) * p_LineHeight,
                                  p_LineHeight);
  }
}

void PlottersManagerClass::Draw(TZqOpenGL* view) {
  if (!p_enable) return;
  std::lock_guard lock(p_criticalSection);
  if (p_plotters.empty()) return;
  DisableVBO();
  for (const PlotterItemType& item : p_plotters) item.plotter->Draw(view);
}

void PlottersManagerClass::AfterTransientMove(double dt) {
  if (!p_enable) return;
  p_currentdTimeInSeconds = dt;
  p_currentVehicleLog = nullptr;
  IZqMainForm* mainForm = p_services ? p_services->GetMainForm() : nullptr;
  const bool running = mainForm && mainForm->IsSimulationRunning() && !mainForm->IsSimulationPaused();
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  // Stays null when there is no driver, no car or no log support; sources are still asked then, so
  // they must expect a null CurrentVehicleLog.
  if (running && driver && driver->GetCar()) p_currentVehicleLog = Supports<IZqVehicleLogs>(driver->GetCar());
  if (running) {
    std::lock_guard lock(p_criticalSection);
    // The plots present when the pass starts; one that a source deletes
    // meanwhile is passed over.
    std::vector<std::pair<OpenGLPlottingClass*, GetVariableValueProc>> pass;
    // The pass runs over copies because a source that adds or deletes a plot resizes and sorts
    // p_plotters, which would break a loop over it. The copied callback also stays alive while it
    // runs, even if its own list item is erased.
    for (const PlotterItemType& item : p_plotters) pass.emplace_back(item.plotter.get(), item.getvariableCallback);
    auto present = [this](OpenGLPlottingClass* plot) {
      return std::any_of(p_plotters.begin(), p_plotters.end(),
                         [plot](const PlotterItemType& item) { return item.plotter.get() == plot; });
    };
    for (auto& [plot, source] : pass) {
      if (!source) continue;
      double value = 0, second = 0;
      // Starts with no bit set, so a source that leaves it alone changes nothing on its plot.
      PlotterOperations operations = 0;
      source(plot->GetName(), value, second, operations);
      if (!present(plot)) continue;
      // The bits are applied in this fixed order, whatever the source meant by combining them:
      // clear flag with set flag ends in true, and a value added together with poClear is cleared
      // again.
      if (operations & PlotterOperationBit(poAddValue)) plot->AddValue(value);
      if (operations & PlotterOperationBit(poClearFlag)) plot->SetState(false);
      if (operations & PlotterOperationBit(poSetFlag)) plot->SetState(true);
      if (operations & PlotterOperationBit(poClear)) plot->Clear();
    }
  }
  p_currentdTimeInSeconds = 0;
  p_currentVehicleLog = nullptr;
}

std::vector<std::string> PlottersManagerClass::PlotterNames() const {
  std::lock_guard lock(p_criticalSection);
  std::vector<std::string> names;
  for (const PlotterItemType& p : p_plotters) names.push_back(p.plotter->GetName());
  return names;
}

// The lock covers the lookup alone. The manager keeps the plot, so the pointer must not be used
// after that plot is deleted or the list cleared.
const OpenGLPlottingClass* PlottersManagerClass::Plotter(size_t index) const {
  std::lock_guard lock(p_criticalSection);
  return index < p_plotters.size() ? p_plotters[index].plotter.get() : nullptr;
}
