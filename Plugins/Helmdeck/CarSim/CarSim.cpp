/*
 * Drives a vehicle solver library that is loaded at run time and exchanges values with it through
 * pointers to its own doubles. Loading reads the library path from the simfile, resolves the entry
 * points and lets the solver call SetupCallback, which collects the pointers. Initialize places
 * the car and starts the run; each Integrate then makes the solver call StepCallback, which sends
 * the stored inputs and copies the results back. The setters and getters work on the file-wide
 * binding record, so all TCarSimClass objects share one solver state. Terminate ends the run and
 * unloads the library.
 */
#include "CarSim.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Windows/ZqDeviceLibrary.h"
#include "ZqPluginControls/Environment.h"

std::string CarSimVersion;
std::unique_ptr<TCarSimClass> CarSimCtrl;

// Without an environment object the built-in constant is the answer; with one, the same constant
// serves as the default of the lookup.
std::string CarSimDefaultSimFile() {
  if (!globalEnvironment) return CARSIM_DEFAULT_SIMFILE;
  return globalEnvironment->ReadStringFrom("Helmdeck", "", "CarSimDefaultSimFile", CARSIM_DEFAULT_SIMFILE);
}

namespace {

using TVsSetupProc = void (*)();
using TVsEchoProc = int (*)();
using TVsStepProc = void (*)(double t, int32_t location);

using TVsSetdefAndRead = double (*)(const char*, TVsSetupProc, TVsEchoProc);
using TVsGetVarPtr = double* (*)(const char*);
using TVsDefineImport = void (*)(const char*, const char*, double*, const char*);
using TVsGetVersionProduct = const char* (*)();
using TVsInitialize = void (*)(double, TVsStepProc, void*);
using TVsIntegrate = void (*)(double*, TVsStepProc);
using TVsTerminate = void (*)(double, void*);
using TVsStopRun = int32_t (*)();

constexpr int kWheels = 4;  // L1, R1, L2, R2
const char* const kWheelNames[kWheels] = {"L1", "R1", "L2", "R2"};

// The solver's doubles for one tyre's contact.
struct TTireVars {
  double *XPos, *YPos, *ZPos, *SlopeX, *SlopeY, *MueX, *MueY;
};

// Everything the callbacks need sits in one file-wide record, because the setup and step callbacks
// are plain functions that receive no object pointer. The double pointers belong to the solver
// library and must not be used once it is freed.
struct TBinding {
  TVsSetdefAndRead setdefAndRead = nullptr;
  TVsGetVarPtr getVarPtr = nullptr;
  TVsDefineImport defineImport = nullptr;
  TVsGetVersionProduct versionProduct = nullptr;
  TVsInitialize initialize = nullptr;
  TVsIntegrate integrate = nullptr;
  TVsTerminate terminate = nullptr;
  TVsStopRun stopRun = nullptr;

  // SetupCallback looks these up for outputs 6 to 8, so they must be set before the solver reads
  // the simfile.
  std::string accelerationNames[3] = {"AXBF_SM", "AYBF_SM", "AZBF_SM"};

  // The 23 outputs copied after each step, in the order of the record.
  double* outputs[23]{};
  double *lTrack1 = nullptr, *lTrack2 = nullptr, *lxAxle1 = nullptr, *lxAxle2 = nullptr;
  double* alpha[kWheels]{};  // L1, L2, R1, R2 as the record has them
  double* kappa[kWheels]{};
  TTireVars tireVars[kWheels]{};
  double *clutch = nullptr, *steer = nullptr, *throttle = nullptr, *brake = nullptr;
  double *modeTrans = nullptr, *gearTrans = nullptr;
  double* aux[5]{};
  // Set-up went through with every variable there; until then the step
  // callback exchanges nothing.
  bool bound = false;
  std::string missing;  // the first variable the solver did not have

  // What the next step sends.
  double steerValue = 0, throttleValue = 0, brakeValue = 0, clutchValue = 0;
  double modeValue = 0, gearValue = 0;
  TagAuxValue auxValue;
  TagAuxValueSuport auxSupport;
  double runTime = 0;
  int32_t lastLocation = 0;

  TagVehicleCondition vehicle;
  TagTireCondition tires[kWheels];  // L1, R1, L2, R2
  TagWindForce wind;

  // Forgets the solver's pointers but keeps the values to send, the tyre records and the vehicle
  // record. Dropping bound here also turns StepCallback into a mere recorder of the location.
  void ClearVariables() {
    std::fill(std::begin(outputs), std::end(outputs), nullptr);
    lTrack1 = lTrack2 = lxAxle1 = lxAxle2 = nullptr;
    std::fill(std::begin(alpha), std::end(alpha), nullptr);
    std::fill(std::begin(kappa), std::end(kappa), nullptr);
    for (TTireVars& t : tireVars) t = TTireVars{};
    clutch = steer = throttle = brake = modeTrans = gearTrans = nullptr;
    std::fill(std::begin(aux), std::end(aux), nullptr);
    bound = false;
    missing.clear();
  }
  void ClearEntries() {
    setdefAndRead = nullptr;
    getVarPtr = nullptr;
    defineImport = nullptr;
    versionProduct = nullptr;
    initialize = nullptr;
    integrate = nullptr;
    terminate = nullptr;
    stopRun = nullptr;
  }
};
TBinding binding;

// Returns null for an unknown variable and lets the caller carry on, so that one pass tries all
// names. A later failure does not replace the first missing name, which is the one the error
// message shows.
double* Bind(const std::string& name) {
  double* p = binding.getVarPtr ? binding.getVarPtr(name.c_str()) : nullptr;
  if (!p && binding.missing.empty()) binding.missing = name;
  return p;
}

// Dereferences all 28 tyre pointers without a test, so it may run only after a set-up that ended
// with bound true.
void WriteTires() {
  for (int i = 0; i < kWheels; ++i) {
    const TagTireCondition& t = binding.tires[i];
    const TTireVars& v = binding.tireVars[i];
    *v.XPos = t.XPos;
    *v.YPos = t.YPos;
    *v.ZPos = t.ZPos;
    *v.SlopeX = t.SlopeX;
    *v.SlopeY = t.SlopeY;
    *v.MueX = t.MueX;
    *v.MueY = t.MueY;
  }
}

using V = TagVehicleCondition;
// Runs parallel to kOutputs in SetupCallback: entry i here receives the variable named at entry i
// there. For example, index 15 pairs VX with Vx. A change to one list needs the same change in the
// other.
double V::* const kOutputFields[23] = {&V::Xo,     &V::Yo,     &V::Zo,       &V::Roll,  &V::Pitch,   &V::Yaw,
                                       &V::AxBf_SM, &V::AyBf_SM, &V::AzBf_SM, &V::AVx,   &V::AVy,     &V::AVz,
                                       &V::AAx,    &V::AAy,    &V::AAz,      &V::Vx,    &V::Vx_sm,   &V::Vy_sm,
                                       &V::Vz_sm,  &V::AV_ENG, &V::GearState, &V::M_SW, &V::Steer_SW};

// The slip arrays are in record order, unlike the tyre arrays: index 1 is L2 here but R1 in
// binding.tires.
void CopyOutputs() {
  for (int i = 0; i < 23; ++i) binding.vehicle.*kOutputFields[i] = *binding.outputs[i];
  binding.vehicle.Alpha_L1 = *binding.alpha[0];
  binding.vehicle.Alpha_L2 = *binding.alpha[1];
  binding.vehicle.Alpha_R1 = *binding.alpha[2];
  binding.vehicle.Alpha_R2 = *binding.alpha[3];
  binding.vehicle.Kappa_L1 = *binding.kappa[0];
  binding.vehicle.Kappa_L2 = *binding.kappa[1];
  binding.vehicle.Kappa_R1 = *binding.kappa[2];
  binding.vehicle.Kappa_R2 = *binding.kappa[3];
}

// The solver calls this at several points of a step and location says which one. Location 5 sends
// inputs, 6 fetches results and 8 sets the transmission; other values are just remembered. The
// location is stored before the bound test, so LastLocation works even without variables.
void StepCallback(double t, int32_t location) {
  binding.lastLocation = location;
  if (!binding.bound) return;
  switch (location) {
    case 8:
      // The pending request is changed along with the solver's variables. Had modeValue stayed at
      // 1, the next location 5 would see 4 against 1 and put the old mode back.
      binding.modeValue = 4;
      binding.gearValue = 0;
      *binding.modeTrans = 4;
      *binding.gearTrans = 0;
      break;
    case 5:
      WriteTires();
      *binding.steer = binding.steerValue;
      *binding.throttle = binding.throttleValue;
      *binding.brake = binding.brakeValue;
      *binding.clutch = binding.clutchValue;
      // Written on a change only, so the solver's own shifting stands.
      if (std::isnan(*binding.modeTrans) || *binding.modeTrans != binding.modeValue) {
        *binding.modeTrans = binding.modeValue;
        *binding.gearTrans = binding.gearValue;
      }
      // An auxiliary value is sent only if its import was defined during set-up; with other solver
      // versions the pointers are null and the flags false.
      for (int k = 0; k < 5; ++k)
        if (binding.auxSupport.Imp_Aux[k] && binding.aux[k]) *binding.aux[k] = binding.auxValue.Imp_Aux[k];
      binding.runTime = t;
      break;
    case 6:
      // Reads the steering back from the solver, so without a new SetSteerSw the next location 5
      // sends this value again.
      binding.steerValue = *binding.steer;
      CopyOutputs();
      break;
    default: break;
  }
}

// Runs inside the setdefAndRead call of LoadSimData. It starts from cleared pointers, so nothing
// from an earlier load can survive, and sets bound at the end only if each lookup succeeded. The
// three null names stand for the accelerations, whose names depend on the version: index 6 takes
// accelerationNames[0], index 8 takes accelerationNames[2].
void SetupCallback() {
  static const char* const kOutputs[23] = {"XO",  "YO",  "ZO",  "ROLL", "PITCH", "YAW", nullptr, nullptr,
                                           nullptr, "AVX", "AVY", "AVZ", "AAX", "AAY", "AAZ", "VX",
                                           "VX_SM", "VY_SM", "VZ_SM", "AV_ENG", "GEARSTAT", "M_SW", "STEER_SW"};
  binding.ClearVariables();
  for (int i = 0; i < 23; ++i)
    binding.outputs[i] = Bind(kOutputs[i] ? kOutputs[i] : binding.accelerationNames[i - 6]);
  binding.lTrack1 = Bind("L_TRACK(1)");
  binding.lTrack2 = Bind("L_TRACK(2)");
  binding.lxAxle1 = Bind("LX_AXLE(1)");
  binding.lxAxle2 = Bind("LX_AXLE(2)");
  const char* const kRecordOrder[kWheels] = {"L1", "L2", "R1", "R2"};
  for (int i = 0; i < kWheels; ++i) binding.alpha[i] = Bind(std::string("ALPHA_") + kRecordOrder[i]);
  for (int i = 0; i < kWheels; ++i) binding.kappa[i] = Bind(std::string("KAPPA_") + kRecordOrder[i]);
  // The record order L1, L2, R1, R2 onto the wheels L1, R1, L2, R2.
  const int kWheelOf[kWheels] = {0, 2, 1, 3};
  // With i = 1 the name is XCTC_L2 and kWheelOf[1] is 2, so the pointer lands in the L2 slot of
  // tireVars. The IMP_ loops further down use kWheelNames and need no such mapping.
  for (int i = 0; i < kWheels; ++i) binding.tireVars[kWheelOf[i]].XPos = Bind(std::string("XCTC_") + kRecordOrder[i]);
  for (int i = 0; i < kWheels; ++i) binding.tireVars[kWheelOf[i]].YPos = Bind(std::string("YCTC_") + kRecordOrder[i]);
  binding.clutch = Bind("R_AV_TC");
  for (int i = 0; i < kWheels; ++i) binding.tireVars[i].SlopeX = Bind(std::string("IMP_DZDX_") + kWheelNames[i]);
  for (int i = 0; i < kWheels; ++i) binding.tireVars[i].SlopeY = Bind(std::string("IMP_DZDY_") + kWheelNames[i]);
  for (int i = 0; i < kWheels; ++i) binding.tireVars[i].ZPos = Bind(std::string("IMP_ZGND_") + kWheelNames[i]);
  for (int i = 0; i < kWheels; ++i) binding.tireVars[i].MueX = Bind(std::string("IMP_MUX_") + kWheelNames[i]);
  for (int i = 0; i < kWheels; ++i) binding.tireVars[i].MueY = Bind(std::string("IMP_MUY_") + kWheelNames[i]);
  binding.steer = Bind("IMP_STEER_SW");
  binding.throttle = Bind("IMP_THROTTLE_ENGINE");
  binding.brake = Bind("IMP_PCON_BK");
  binding.modeTrans = Bind("IMP_MODE_TRANS");
  binding.gearTrans = Bind("IMP_GEAR_TRANS");

  // Flags from an earlier library must go first, since another version may not get the imports
  // defined below.
  binding.auxSupport = TagAuxValueSuport{};
  const char* product = binding.versionProduct ? binding.versionProduct() : nullptr;
  if (product && std::string(product).find("CarSim 8.1") != std::string::npos && binding.defineImport) {
    for (int k = 0; k < 5; ++k) {
      const std::string name = "IMP_AUX" + std::to_string(k + 1);
      const std::string description = "Auxiliary memory variable " + std::to_string(k + 1);
      // The solver is handed the address of a field of the file-wide binding, which stays valid
      // for the whole program. The import has to be defined before the later loop can look it up
      // by name. Names count from 1, the array from 0: IMP_AUX1 belongs to Imp_Aux[0].
      binding.defineImport(name.c_str(), description.c_str(), &binding.auxValue.Imp_Aux[k], "M");
      binding.auxSupport.Imp_Aux[k] = true;
    }
  }
  for (int k = 0; k < 5; ++k)
    if (binding.auxSupport.Imp_Aux[k]) binding.aux[k] = Bind("IMP_AUX" + std::to_string(k + 1));
  // One missing name is enough to leave bound false, and LoadSimData then refuses the library.
  binding.bound = binding.missing.empty();
}

int EchoCallback() { return 0; }

// Resolves one entry point into a typed pointer. A missing one throws, and the caller's catch
// block then unloads the library with whatever was already resolved.
template <class F>
void BindEntry(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(GetDeviceProcAddress(library, name));
  if (!entry) throw ECarSimError(std::string("The CarSim solver library has no entry point \"") + name + "\"");
}

}  // namespace

// ------------------------------------------------------------ TCarSimClass

TCarSimClass::TCarSimClass(const std::string& simfile, int FilterLength)
    : FThrottle(std::make_unique<TAverageFilterClass>(FilterLength)),
      FBrake(std::make_unique<TAverageFilterClass>(FilterLength)),
      FClutch(std::make_unique<TAverageFilterClass>(FilterLength)) {
  // The error_code overload makes a missing or unreadable file count as false instead of throwing,
  // so such a name falls back to the default simfile, just as an empty one does.
  std::error_code error;
  FSimFile = !simfile.empty() && std::filesystem::is_regular_file(simfile, error) ? simfile : CarSimDefaultSimFile();
  // A throw here leaves the constructor and the destructor will not run, which is why LoadSimData
  // unloads the library itself on failure.
  LoadSimData();
}

// The solver's own terminate call is made only for a run that Initialize started; a library that
// was merely loaded is just freed.
TCarSimClass::~TCarSimClass() {
  if (Active && p_runStarted) {
    Terminate();
    return;
  }
  Unload();
}

// Takes the first line containing the key and drops seven characters, the length of the key, then
// leading blanks. "DLLFILE  C:\sim\solver.dll" gives "C:\sim\solver.dll". A key without a path
// gives an empty string, as does a file without the key.
std::string TCarSimClass::FindDLLPath(std::istream& simfile) {
  std::string line;
  while (std::getline(simfile, line)) {
    if (line.find("DLLFILE") == std::string::npos) continue;
    // GetDLLPath opens the file in binary mode, so a Windows line end leaves its carriage return
    // here, which would otherwise become part of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, std::min<size_t>(7, line.size()));
    const size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

std::string TCarSimClass::GetDLLPath(const std::string& simfile) {
  std::ifstream in(simfile, std::ios::binary);
  if (!in) throw ECarSimError("The CarSim simfile \"" + simfile + "\" cannot be opened");
  std::string path = FindDLLPath(in);
  if (path.empty())
    throw ECarSimError("The CarSim simfile \"" + simfile + "\" names no solver library (no \"DLLFILE\" line)");
  return path;
}

// Any earlier library is released first, as the binding has room for one. Either everything is
// loaded, resolved and bound and Active becomes true, or an ECarSimError leaves nothing loaded.
void TCarSimClass::LoadSimData() {
  Unload();
  FPathDLL = GetDLLPath(FSimFile);
  // Only the device folder is searched, by the base name of the path.
  CarSimDLL = LoadDeviceLibrary(FPathDLL);
  if (!CarSimDLL)
    throw ECarSimError("The CarSim solver library \"" + FPathDLL + "\" is not in the device folder (" +
                       DeviceLibraryPath(FPathDLL) + ") or does not load");
  try {
    BindEntry(CarSimDLL, "vs_setdef_and_read", binding.setdefAndRead);
    BindEntry(CarSimDLL, "vs_get_var_ptr", binding.getVarPtr);
    BindEntry(CarSimDLL, "vs_define_import", binding.defineImport);
    BindEntry(CarSimDLL, "vs_get_version_product", binding.versionProduct);
    BindEntry(CarSimDLL, "vs_initialize", binding.initialize);
    BindEntry(CarSimDLL, "vs_integrate", binding.integrate);
    BindEntry(CarSimDLL, "vs_terminate", binding.terminate);
    BindEntry(CarSimDLL, "vs_stop_run", binding.stopRun);
    // Has to come before the next call, during which SetupCallback reads the acceleration names.
    SetCarSimVersion(CarSimVersion);
    // The solver reads the simfile and calls SetupCallback before returning, so bound can be
    // tested straight afterwards. The returned value becomes the start time that Initialize passes
    // on.
    FTime = binding.setdefAndRead(FSimFile.c_str(), &SetupCallback, &EchoCallback);
    if (!binding.bound)
      throw ECarSimError("The CarSim solver has no variable \"" +
                         (binding.missing.empty() ? std::string("?") : binding.missing) + "\"");
  } catch (...) {
    // The message was already built when the exception was thrown, so clearing binding.missing
    // here does not lose the name.
    Unload();
    throw;
  }
  Active = true;
}

// Starts a run at the given position and heading; height, roll and pitch are ignored. The tyre
// records supply height and slopes, while their contact positions and friction are replaced below.
void TCarSimClass::Initialize(double Xo, double Yo, double /*Zo*/, double /*Roll*/, double /*Pitch*/, double Yaw,
                              const TagTireCondition& LeftFrontTire, const TagTireCondition& RightFrontTire,
                              const TagTireCondition& LeftRearTire, const TagTireCondition& RightRearTire) {
  // Terminate unloads the library, so a second run loads it again from the same simfile.
  if (!Active) LoadSimData();
  binding.tires[0] = LeftFrontTire;
  binding.tires[1] = RightFrontTire;
  binding.tires[2] = LeftRearTire;
  binding.tires[3] = RightRearTire;
  binding.vehicle.L_track1 = *binding.lTrack1;
  binding.vehicle.L_track2 = *binding.lTrack2;
  binding.vehicle.Lx_axle1 = *binding.lxAxle1;
  binding.vehicle.Lx_axle2 = *binding.lxAxle2;
  // Clears the name so that an error below reports the start variable that failed in this call.
  binding.missing.clear();
  double* svXo = Bind("SV_XO");
  double* svYo = Bind("SV_YO");
  double* svYaw = Bind("SV_YAW");
  if (!svXo || !svYo || !svYaw) throw ECarSimError("The CarSim solver has no variable \"" + binding.missing + "\"");
  *svXo = Xo;
  *svYo = Yo;
  *svYaw = Yaw;
  // The second axle's Lx value serves as the wheelbase, and the track widths just read from the
  // solver give the sideways offsets.
  const TTirePositions p = TirePosition(Xo, Yo, Yaw, binding.vehicle.L_track1, binding.vehicle.L_track2,
                                        binding.vehicle.Lx_axle2);
  const double xs[kWheels] = {p.FrontLeftX, p.FrontRightX, p.RearLeftX, p.RearRightX};
  const double ys[kWheels] = {p.FrontLeftY, p.FrontRightY, p.RearLeftY, p.RearRightY};
  for (int i = 0; i < kWheels; ++i) {
    binding.tires[i].XPos = xs[i];
    binding.tires[i].YPos = ys[i];
    binding.tires[i].MueX = binding.tires[i].MueY = 1.0;
  }
  // The contact values are written before the solver starts, so its initial calculation does not
  // have to wait for the first location 5.
  WriteTires();
  binding.wind = TagWindForce{};
  binding.initialize(FTime, &StepCallback, nullptr);
  // Set after the solver's initialize has returned, so that the destructor knows a terminate call
  // is due.
  p_runStarted = true;
}

// Does nothing when no library is loaded. FTime goes by address so that the solver can advance it;
// StepCallback runs inside this call, and the stored inputs must be set beforehand.
void TCarSimClass::Integrate() {
  if (!Active || !binding.integrate) return;
  binding.integrate(&FTime, &StepCallback);
}

void TCarSimClass::Terminate() {
  // Location 7 has no case in StepCallback, so this just leaves 7 as the last location.
  StepCallback(FTime, 7);
  // Must precede Unload, which clears the entry pointer and frees the code behind it.
  if (Active && binding.terminate) binding.terminate(FTime, nullptr);
  Unload();
}

// May be called at any time, also twice or with nothing loaded. The pointers are cleared before
// the library is freed, so none is left pointing into unloaded memory. Inputs and the last vehicle
// record stay readable.
void TCarSimClass::Unload() {
  binding.ClearVariables();
  binding.ClearEntries();
  if (CarSimDLL) FreeDeviceLibrary(CarSimDLL);
  CarSimDLL = nullptr;
  Active = false;
  p_runStarted = false;
}

// Numbers run from 1 to 5 and others are ignored. The value is stored and goes out at the next
// location 5 if the solver has the import.
void TCarSimClass::SetAux(int No, double Value) {
  if (No >= 1 && No <= 5) binding.auxValue.Imp_Aux[No - 1] = Value;
}

// The reference point is the middle of the front axle, and left is the positive sideways
// direction. With Xo 10, Yo 20, Yaw 0, both treads 1.5 and wheelbase 2.7, the front left wheel is
// at (10, 20.75) and the rear right one at (7.3, 19.25).
TTirePositions TCarSimClass::TirePosition(double Xo, double Yo, double Yaw, double FrontTread, double RearTread,
                                          double WheelBase) {
  const double theta = -Yaw;
  const double s = std::sin(theta), c = std::cos(theta);
  auto x = [&](double lat, double lon) { return Xo + lat * s + lon * c; };
  auto y = [&](double lat, double lon) { return Yo + lat * c + lon * s; };
  TTirePositions r;
  r.FrontLeftX = x(FrontTread / 2, 0);
  r.FrontLeftY = y(FrontTread / 2, 0);
  r.FrontRightX = x(-FrontTread / 2, 0);
  r.FrontRightY = y(-FrontTread / 2, 0);
  r.RearLeftX = x(RearTread / 2, -WheelBase);
  r.RearLeftY = y(RearTread / 2, -WheelBase);
  r.RearRightX = x(-RearTread / 2, -WheelBase);
  r.RearRightY = y(-RearTread / 2, -WheelBase);
  return r;
}

// An exact match with "2016.1" selects the other set of names; any other text, including an empty
// one, gives the default set. A change has no effect on pointers already bound, and LoadSimData
// sets the names again from CarSimVersion at each load.
void TCarSimClass::SetCarSimVersion(const std::string& version) {
  const bool v2016 = version == "2016.1";
  binding.accelerationNames[0] = v2016 ? "AX_SM" : "AXBF_SM";
  binding.accelerationNames[1] = v2016 ? "AY_SM" : "AYBF_SM";
  binding.accelerationNames[2] = v2016 ? "AZ_SM" : "AZBF_SM";
}

// An axis outside 0 to 2 gives an empty string instead of reading past the array.
std::string TCarSimClass::AccelerationName(int axis) {
  return axis >= 0 && axis < 3 ? binding.accelerationNames[axis] : std::string();
}

// Steering is passed on unfiltered, unlike the pedals, and is also shown at once in the vehicle
// record.
void TCarSimClass::SetSteerSw(double value) {
  binding.steerValue = value;
  binding.vehicle.car_steer = value;
}
// Each call pushes one sample and sends the filter's average, so the call rate affects how fast
// the pedal responds. The vehicle record shows the averaged value, not the raw one.
void TCarSimClass::SetThrottle(double value) {
  FThrottle->Push(value);
  binding.throttleValue = binding.vehicle.car_throttle = FThrottle->FGetAveVal();
}
void TCarSimClass::SetBrake(double value) {
  FBrake->Push(value);
  binding.brakeValue = binding.vehicle.car_brake = FBrake->FGetAveVal();
}
// Filtered like the other pedals, but not entered in the vehicle record.
void TCarSimClass::SetClutch(double value) {
  FClutch->Push(value);
  binding.clutchValue = FClutch->FGetAveVal();
}
void TCarSimClass::SetModeTrans(double value) { binding.modeValue = value; }
// A new gear goes out together with a mode change; while the solver's mode equals the requested
// one, StepCallback leaves the gear alone.
void TCarSimClass::SetGearTrans(double value) { binding.gearValue = value; }
// The four wind values are kept for GetWindForce. Initialize resets them, so values set before it
// are lost.
void TCarSimClass::SetWind_FrontRight(double value) { binding.wind.FY_FrontRight = value; }
void TCarSimClass::SetWind_FrontLeft(double value) { binding.wind.FY_FrontLeft = value; }
void TCarSimClass::SetWind_RearRight(double value) { binding.wind.FY_RearRight = value; }
void TCarSimClass::SetWind_RearLeft(double value) { binding.wind.FY_RearLeft = value; }

TagTireCondition TCarSimClass::GetLeftFrontTire() const { return binding.tires[0]; }
TagTireCondition TCarSimClass::GetRightFrontTire() const { return binding.tires[1]; }
TagTireCondition TCarSimClass::GetLeftRearTire() const { return binding.tires[2]; }
TagTireCondition TCarSimClass::GetRightRearTire() const { return binding.tires[3]; }
// Replaces the whole record, position and friction included, so the caller must fill every field.
// The new contact reaches the solver at the next location 5.
void TCarSimClass::SetLeftFrontTire(const TagTireCondition& tire) { binding.tires[0] = tire; }
void TCarSimClass::SetRightFrontTire(const TagTireCondition& tire) { binding.tires[1] = tire; }
void TCarSimClass::SetLeftRearTire(const TagTireCondition& tire) { binding.tires[2] = tire; }
void TCarSimClass::SetRightRearTire(const TagTireCondition& tire) { binding.tires[3] = tire; }

// Returns a copy: solver outputs date from the last location 6, while steering, throttle and brake
// inputs show the latest setter calls.
TagVehicleCondition TCarSimClass::GetVehicleCondition() const { return binding.vehicle; }
double TCarSimClass::L_track1() const { return binding.vehicle.L_track1; }
double TCarSimClass::L_track2() const { return binding.vehicle.L_track2; }
double TCarSimClass::Lx_axle1() const { return binding.vehicle.Lx_axle1; }
double TCarSimClass::Lx_axle2() const { return binding.vehicle.Lx_axle2; }
double TCarSimClass::RunTime() const { return binding.runTime; }
// Without a loaded solver the answer is false, so a caller looping on this must check Active as
// well.
bool TCarSimClass::bStop() const { return Active && binding.stopRun && binding.stopRun() != 0; }
TagWindForce TCarSimClass::GetWindForce() const { return binding.wind; }

// The address is valid until the library is unloaded, so it must be fetched again after Terminate
// or a reload.
void* TCarSimClass::SolverExport(const std::string& name) const {
  return CarSimDLL ? GetDeviceProcAddress(CarSimDLL, name) : nullptr;
}

int32_t TCarSimClass::LastLocation() { return binding.lastLocation; }
