// The binding to the CarSim VS solver library. The library is not linked:
// the simfile names it on its "DLLFILE" line, it is loaded from the device
// folder by that name's base name and its entry points are bound by name.
// TCarSimClass wraps one solver run: before each 1 ms step it hands the
// solver the driver's inputs, the four tyre contacts and the auxiliary
// values; after it, it copies the vehicle state.
//
// The solver's callbacks carry no object, so the bindings live at unit
// level: one solver run per process, whichever instance drives it.
//
// Anything the binding relies on that is missing (the simfile, its
// "DLLFILE" line, the library, an entry point, a solver variable) raises
// ECarSimError with one clear message and leaves nothing half bound:
// no call ever goes through a missing entry point or variable.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "ZqCore/ZqFilters.h"
#include "ZqPluginCore/ZqBase.h"

class ECarSimError : public EZqError {
 public:
  using EZqError::EZqError;
};

// Tyre contact of one wheel, solver frame.
struct TagTireCondition {
  double XPos = 0, YPos = 0, ZPos = 0;
  double SlopeX = 0, SlopeY = 0;
  double MueX = 0, MueY = 0;
};

struct TagVehicleCondition {
  double Xo = 0, Yo = 0, Zo = 0, Roll = 0, Pitch = 0, Yaw = 0;
  double AxBf_SM = 0, AyBf_SM = 0, AzBf_SM = 0;
  double AVx = 0, AVy = 0, AVz = 0, AAx = 0, AAy = 0, AAz = 0;
  double Vx = 0, Vx_sm = 0, Vy_sm = 0, Vz_sm = 0;
  double AV_ENG = 0, GearState = 0, M_SW = 0, Steer_SW = 0;
  double L_track1 = 0, L_track2 = 0, Lx_axle1 = 0, Lx_axle2 = 0;
  double Alpha_L1 = 0, Alpha_L2 = 0, Alpha_R1 = 0, Alpha_R2 = 0;
  double Kappa_L1 = 0, Kappa_L2 = 0, Kappa_R1 = 0, Kappa_R2 = 0;
  double car_throttle = 0, car_steer = 0, car_brake = 0;
};
static_assert(sizeof(TagVehicleCondition) == 38 * sizeof(double));

struct TagWindForce {
  double FY_FrontRight = 0, FY_FrontLeft = 0, FY_RearRight = 0, FY_RearLeft = 0;
};

// Not packed: the solver reads and writes these doubles through their addresses.
struct TagAuxValue {
  bool ChangeAux = false;
  double Imp_Aux[5]{};  // IMP_AUX1 to IMP_AUX5
};

struct TagAuxValueSuport {
  bool Imp_Aux[5]{};
};

struct TTirePositions {
  double FrontLeftX = 0, FrontLeftY = 0, FrontRightX = 0, FrontRightY = 0;
  double RearLeftX = 0, RearLeftY = 0, RearRightX = 0, RearRightY = 0;
};

// Where the solver's name for the acceleration outputs depends on.
extern std::string CarSimVersion;

// The simfile used when the model names none that exists: setting
// "CarSimDefaultSimFile" of section "Helmdeck".
constexpr const char* CARSIM_DEFAULT_SIMFILE = "C:\\SimData\\simfile";
std::string CarSimDefaultSimFile();

class TCarSimClass : public TObject {
 public:
  // Uses simfile when that file exists, else the default simfile; loads the
  // library and reads the simfile (LoadSimData). Raises ECarSimError.
  TCarSimClass(const std::string& simfile, int FilterLength);
  // An initialised run is terminated first; then the library goes.
  ~TCarSimClass() override;
  TCarSimClass(const TCarSimClass&) = delete;
  TCarSimClass& operator=(const TCarSimClass&) = delete;

  // The library path of the simfile's first line holding "DLLFILE": the
  // line less its first seven characters and leading blanks.
  static std::string GetDLLPath(const std::string& simfile);
  // The same from the simfile's lines; empty when none names a library.
  static std::string FindDLLPath(std::istream& simfile);
  void LoadSimData();

  // Starts the run; only Xo, Yo and Yaw reach the solver.
  void Initialize(double Xo, double Yo, double Zo, double Roll, double Pitch, double Yaw,
                  const TagTireCondition& LeftFrontTire, const TagTireCondition& RightFrontTire,
                  const TagTireCondition& LeftRearTire, const TagTireCondition& RightRearTire);
  // One solver step; nothing without a bound run.
  void Integrate();
  void Terminate();
  void SetAux(int No, double Value);  // No 1 to 5, any other ignored

  static TTirePositions TirePosition(double Xo, double Yo, double Yaw, double FrontTread, double RearTread,
                                     double WheelBase);
  // "2016.1": "AX_SM" ...; any other text "AXBF_SM" ...
  static void SetCarSimVersion(const std::string& version);
  static std::string AccelerationName(int axis);  // 0 x, 1 y, 2 z, as bound now

  void SetSteerSw(double value);
  void SetThrottle(double value);
  void SetBrake(double value);
  void SetClutch(double value);
  void SetModeTrans(double value);
  void SetGearTrans(double value);
  void SetWind_FrontRight(double value);
  void SetWind_FrontLeft(double value);
  void SetWind_RearRight(double value);
  void SetWind_RearLeft(double value);

  TagTireCondition GetLeftFrontTire() const;
  TagTireCondition GetRightFrontTire() const;
  TagTireCondition GetLeftRearTire() const;
  TagTireCondition GetRightRearTire() const;
  void SetLeftFrontTire(const TagTireCondition& tire);
  void SetRightFrontTire(const TagTireCondition& tire);
  void SetLeftRearTire(const TagTireCondition& tire);
  void SetRightRearTire(const TagTireCondition& tire);

  TagVehicleCondition GetVehicleCondition() const;
  double L_track1() const;
  double L_track2() const;
  double Lx_axle1() const;
  double Lx_axle2() const;
  double RunTime() const;
  bool bStop() const;
  TagWindForce GetWindForce() const;

  // The solver library's export of that name, nullptr when none is loaded
  // or it has none (for the solver's own control interface).
  void* SolverExport(const std::string& name) const;
  // The location code the step callback saw last.
  static int32_t LastLocation();

  const std::string& SimFile() const { return FSimFile; }
  const std::string& PathDLL() const { return FPathDLL; }
  double Time() const { return FTime; }
  bool Active = false;

 private:
  void Unload();

  void* CarSimDLL = nullptr;
  std::string FSimFile;
  std::string FPathDLL;
  double FTime = 0;
  double FRunTime = 0;
  std::unique_ptr<TAverageFilterClass> FThrottle, FBrake, FClutch;
  bool p_runStarted = false;
};

// The one instance, owned by the CarSim physics model; none when none.
extern std::unique_ptr<TCarSimClass> CarSimCtrl;
