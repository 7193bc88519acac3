// Stand-in for the CarSim VS solver library. It keeps a table of named
// double variables (the ones the Helmdeck binding uses), calls the set-up
// callback while it "reads" the simfile, and advances a small vehicle model
// by 1 ms per vs_integrate, calling the step callback with code 5 before
// and 6 after each step:
//   VX' = 4 throttle - 8 min(1, brake / 15000000), VX >= 0
//   YAW' = VX tan(steer / 16) / 2.7, XO' = VX cos YAW, YO' = VX sin YAW
//   AV_ENG = 80 + 10 VX
// Tests steer it through the CarSimSim_ functions: the product text, a
// variable that the solver does not know (nil pointer), counters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

using TVsSetupProc = void (*)();
using TVsEchoProc = int (*)();
using TVsStepProc = void (*)(double t, int32_t location);

namespace {

constexpr double STEP = 0.001;

const char* const kNames[] = {
    "XO", "YO", "ZO", "ROLL", "PITCH", "YAW", "AX_SM", "AY_SM", "AZ_SM", "AXBF_SM", "AYBF_SM", "AZBF_SM",
    "AVX", "AVY", "AVZ", "AAX", "AAY", "AAZ", "VX", "VX_SM", "VY_SM", "VZ_SM", "AV_ENG", "GEARSTAT", "M_SW",
    "STEER_SW", "L_TRACK(1)", "L_TRACK(2)", "LX_AXLE(1)", "LX_AXLE(2)", "ALPHA_L1", "ALPHA_L2", "ALPHA_R1",
    "ALPHA_R2", "KAPPA_L1", "KAPPA_L2", "KAPPA_R1", "KAPPA_R2", "XCTC_L1", "XCTC_L2", "XCTC_R1", "XCTC_R2",
    "YCTC_L1", "YCTC_L2", "YCTC_R1", "YCTC_R2", "R_AV_TC", "IMP_DZDX_L1", "IMP_DZDX_L2", "IMP_DZDX_R1",
    "IMP_DZDX_R2", "IMP_DZDY_L1", "IMP_DZDY_L2", "IMP_DZDY_R1", "IMP_DZDY_R2", "IMP_ZGND_L1", "IMP_ZGND_L2",
    "IMP_ZGND_R1", "IMP_ZGND_R2", "IMP_MUX_L1", "IMP_MUX_L2", "IMP_MUX_R1", "IMP_MUX_R2", "IMP_MUY_L1",
    "IMP_MUY_L2", "IMP_MUY_R1", "IMP_MUY_R2", "IMP_STEER_SW", "IMP_THROTTLE_ENGINE", "IMP_PCON_BK",
    "IMP_MODE_TRANS", "IMP_GEAR_TRANS", "SV_XO", "SV_YO", "SV_YAW"};

struct TSolver {
  std::map<std::string, double> values;       // node addresses stay put
  std::map<std::string, double*> imports;     // defined by the caller
  std::set<std::string> unknown;              // answered with nil
  std::string product = "CarSim 2016.1";
  int32_t runs = 0, steps = 0, reads = 0, terminates = 0, stop = 0;
  std::string lastSimfile;

  TSolver() { Reset(); }
  void Reset() {
    values.clear();
    imports.clear();
    unknown.clear();
    product = "CarSim 2016.1";
    runs = steps = reads = terminates = stop = 0;
    lastSimfile.clear();
    for (const char* name : kNames) values[name] = 0;
    values["L_TRACK(1)"] = 1.55;
    values["L_TRACK(2)"] = 1.5;
    values["LX_AXLE(2)"] = 2.7;
    values["GEARSTAT"] = 3;
  }
  double* Find(const std::string& name) {
    if (unknown.count(name)) return nullptr;
    if (auto at = imports.find(name); at != imports.end()) return at->second;
    auto at = values.find(name);
    return at == values.end() ? nullptr : &at->second;
  }
  double& V(const char* name) { return values[name]; }
  void Step() {
    double& vx = V("VX");
    double& yaw = V("YAW");
    double brake = std::min(1.0, V("IMP_PCON_BK") / 15000000.0);
    vx = std::max(0.0, vx + (4 * V("IMP_THROTTLE_ENGINE") - 8 * brake) * STEP);
    yaw += vx * std::tan(V("IMP_STEER_SW") / 16) / 2.7 * STEP;
    V("XO") += vx * std::cos(yaw) * STEP;
    V("YO") += vx * std::sin(yaw) * STEP;
    V("VX_SM") = vx;
    V("AV_ENG") = 80 + 10 * vx;
  }
};
TSolver solver;

}  // namespace

EXPORT double vs_setdef_and_read(const char* simfile, TVsSetupProc setup, TVsEchoProc echo) {
  ++solver.reads;
  solver.imports.clear();  // a new read: the caller defines its imports again
  solver.lastSimfile = simfile ? simfile : "";
  if (setup) setup();
  if (echo) echo();
  return 0.0;
}

EXPORT double* vs_get_var_ptr(const char* name) { return name ? solver.Find(name) : nullptr; }

EXPORT void vs_define_import(const char* name, const char* /*description*/, double* address,
                             const char* /*component*/) {
  if (name && address) solver.imports[name] = address;
}

EXPORT const char* vs_get_version_product() { return solver.product.c_str(); }

EXPORT void vs_initialize(double t, TVsStepProc step, void* /*nil*/) {
  ++solver.runs;
  solver.V("XO") = solver.V("SV_XO");
  solver.V("YO") = solver.V("SV_YO");
  solver.V("YAW") = solver.V("SV_YAW");
  solver.V("VX") = solver.V("VX_SM") = 0;
  solver.V("AV_ENG") = 80;
  if (step) step(t, 8);
}

EXPORT void vs_integrate(double* t, TVsStepProc step) {
  if (!t) return;
  if (step) step(*t, 5);
  solver.Step();
  *t += STEP;
  ++solver.steps;
  if (step) step(*t, 6);
}

EXPORT void vs_terminate(double /*t*/, void* /*nil*/) { ++solver.terminates; }

EXPORT int32_t vs_stop_run() { return solver.stop; }

// ------------------------------------------------------------ control

EXPORT void CarSimSim_Reset() { solver.Reset(); }
EXPORT void CarSimSim_SetProduct(const char* text) { solver.product = text ? text : ""; }
// The solver answers nil for this name from now on.
EXPORT void CarSimSim_SetUnknown(const char* name) {
  if (name) solver.unknown.insert(name);
}
EXPORT void CarSimSim_SetStop(int32_t stop) { solver.stop = stop; }
// The solver's own double of that name (not an import), nullptr if none.
EXPORT double* CarSimSim_Variable(const char* name) {
  if (!name) return nullptr;
  auto at = solver.values.find(name);
  return at == solver.values.end() ? nullptr : &at->second;
}
EXPORT int32_t CarSimSim_Runs() { return solver.runs; }
EXPORT int32_t CarSimSim_Steps() { return solver.steps; }
EXPORT int32_t CarSimSim_Reads() { return solver.reads; }
EXPORT int32_t CarSimSim_Terminates() { return solver.terminates; }
EXPORT int32_t CarSimSim_Imports() { return static_cast<int32_t>(solver.imports.size()); }
EXPORT const char* CarSimSim_LastSimfile() { return solver.lastSimfile.c_str(); }
