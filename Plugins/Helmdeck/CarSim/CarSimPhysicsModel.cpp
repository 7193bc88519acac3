/*
 * Drives the car through CarSimCtrl and turns its state back into the host's scene. The
 * before-physics handler starts a run when initializeNeeded is set and claims the step; the
 * override handler then turns host time into solver steps, and Step makes one exchange of inputs,
 * tyre contacts and results. LeaveCar and a car placed anew set initializeNeeded, and a successful
 * StartRun clears it. The first second of fullsimulationtime settles the car, and floatingCalcTime
 * carries the time remainder between host steps. Motion, rig, trailer and wheel outputs follow
 * once per host step, after the loop.
 */
#include "CarSimPhysicsModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "HelmdeckMessages.h"
#include "MotionControl.h"
#include "NerevoSimulation.h"
#include "SENSOWheelThread.h"
#include "Windows/WinSystem.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqHalvarSimulation.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqObject.h"

CarSimPhysicsModelClass* CarSimPhysicsModelClass::p_CarSimPhysicsModelInstance = nullptr;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double STEP = 0.001;
constexpr double FULL_BRAKE = 15000000.0;
// Bounds the loop of one host step. Ordinary use stays far below it: at most 0.2 s plus the
// settling second is about 1200 steps.
constexpr int MAX_STEPS = 10001;

int64_t Frequency() {
  static const int64_t frequency = [] {
    int64_t f = 0;
    // The fallback keeps the divisor in BeforeDoPhysics above zero when the query fails.
    return QueryPerformanceFrequency(f) && f > 0 ? f : int64_t{1000000000};
  }();
  return frequency;
}

int64_t Counter() {
  int64_t c = 0;
  QueryPerformanceCounter(c);
  return c;
}

double ClampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

TPoint3D Unit(const TPoint3D& p) { return Normalise(p); }

TWashoutVector Vector(const TPoint3D& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0};
}

// The x axis turned about z by climb, then about y by heading - pi/2: the
// host's forward direction (sin h, 0, cos h) climbing by sin(climb).
TPoint3D Heading(double heading, double climb) {
  // The result has length 1 for any pair of angles, so callers can scale it by a distance
  // directly.
  return {std::cos(climb) * std::sin(heading), std::sin(climb), std::cos(climb) * std::cos(heading)};
}

}  // namespace

int CarSimTransmissionMode(int gearBoxStatus) {
  switch (gearBoxStatus) {
    case 1: return -1;  // reverse
    case 2: return 0;   // neutral
    case 3: return 4;   // drive
    case 4: return 2;   // second
    default: return 1;
  }
}

bool TryReadHeightVariation(const std::string& text, double& value) {
  std::string number = text;
  std::replace(number.begin(), number.end(), ',', '.');
  return TryStrToFloat(number, value);
}

double CarSimHeightFactor(const std::string& text) {
  double value = 0;
  // ToRoadSpace divides by this factor and a negative one would turn the heights upside down, so
  // neither zero nor a negative value may get through.
  if (!TryReadHeightVariation(text, value) || !std::isfinite(value) || value <= 0) return 1.0;
  return value;
}

std::string CarSimPhysicsModelClass::SimfilePath(const std::string& stored) const {
  const std::string folder = p_simfileFolder ? p_simfileFolder() : std::string();
  // A backslash marks a Windows path even where the filesystem library does not count it as
  // absolute. "simfile" is joined to the folder, while "runs\simfile" is returned as stored.
  if (stored.empty() || folder.empty() || std::filesystem::path(stored).is_absolute() ||
      stored.find('\\') != std::string::npos)
    return stored;
  return (std::filesystem::path(folder) / stored).string();
}

CarSimPhysicsModelClass::CarSimPhysicsModelClass(TZqNerevoSimulation* controller, MotionControlClass* motion)
    : p_controller(controller), p_motion(motion), startDelayInSec(std::numeric_limits<double>::quiet_NaN()) {
  // Thrown before the instance pointer is touched, and a constructor that throws runs no
  // destructor, so the first instance stays registered.
  if (p_CarSimPhysicsModelInstance) throw EZqAssertionFailed("Should be a singleton", __FILE__, __LINE__);
  p_CarSimPhysicsModelInstance = this;
  startT = Counter();
}

CarSimPhysicsModelClass::~CarSimPhysicsModelClass() {
  // The car's handlers capture this object, so they must be off the car before the object goes.
  LeaveCar();
  CarSimCtrl.reset();
  if (p_CarSimPhysicsModelInstance == this) p_CarSimPhysicsModelInstance = nullptr;
}

void CarSimPhysicsModelClass::SetCarInstance(IZqCarInstance* car) {
  // Also runs when the same car is handed in again, so each call leads to a fresh solver run.
  LeaveCar();
  if (!car) return;
  p_carInstance = car;
  car->SetBeforePhysicsHandler(
      [this](IZqCarInstance* instance, bool& overridePhysics, double dt) { BeforeDoPhysics(instance, overridePhysics, dt); });
  car->SetPhysicsOverrideHandler([this](IZqCarInstance* instance, double dt) { OverrideDoPhysics(instance, dt); });
  car->AddBeforeDestroyHandler(this, [this](IZqDBObject*) { LeaveCar(); });
}

void CarSimPhysicsModelClass::LeaveCar() {
  if (p_carInstance) {
    p_carInstance->RemoveBeforeDestroyHandler(this);
    p_carInstance->SetBeforePhysicsHandler(nullptr);
    p_carInstance->SetPhysicsOverrideHandler(nullptr);
    p_carInstance = nullptr;
  }
  // Set even when no car was held. CarSimCtrl stays alive here; the next InitializeVehicle or the
  // destructor releases it.
  initializeNeeded = true;
}

// ------------------------------------------------------------ heights

double CarSimPhysicsModelClass::CalculateNewHeightCarSim(const TPoint3D& p) { return CalculateNewHeightCarSim(p, p); }

double CarSimPhysicsModelClass::CalculateNewHeightCarSim(const TPoint3D& p, const TPoint3D& q) {
  const double M = car_Position_H_Multiplier;
  if (!p_carInstance) return p.y;
  try {
    const double h = p_carInstance->GetRoadHeight(ToRoadSpace(p), ToRoadSpace(q)) * M;
    // A road more than 5 M away from the reference is approached by half a unit times M instead of
    // being jumped to. With M = 2 and p.y = 10, a height of 25 gives 11, while 18 is taken as it
    // is.
    if (std::abs(h - p.y) > 5 * M) return p.y + (h > p.y ? 0.5 : -0.5) * M;
    return h;
  } catch (const EZqError&) {
    return p.y;  // no road there: the height stands for this query
  }
}

// ------------------------------------------------------------ start

bool CarSimPhysicsModelClass::InitializeVehicle() {
  IZqCarInstance* car = p_carInstance;
  // The old run must end before the new one is built, because the solver bindings are shared by
  // the process; assigning over it would construct the new one first.
  CarSimCtrl.reset();
  if (IZqThreeDeeStudio* model = car->GetModel()) {
    CarSimCtrl = std::make_unique<TCarSimClass>(SimfilePath(model->GetPluginData(CARSIM_DATA_ID, "CarSim_SettingFile")), 10);
    car_Position_H_Multiplier = CarSimHeightFactor(model->GetPluginData(CARSIM_DATA_ID, "CarSim_HeightVariation"));
  } else {
    CarSimCtrl = std::make_unique<TCarSimClass>(std::string(), 10);
  }
  if (!(car_Position_H_Multiplier > 0) || !std::isfinite(car_Position_H_Multiplier)) car_Position_H_Multiplier = 1;
  if (p_controller && p_controller->GetUseMotionPlatform() && p_motion) p_motion->Start();
  startT = Counter();
  floatingCalcTime = 0;
  fullsimulationtime = 0;
  car->Reset();
  car->Refresh();
  TPoint3D s = ToCarSimSpace(car->GetPosition());
  BasePos_CarSim = s;
  // The vertical part is dropped and the vector normalised again, so the run starts level whatever
  // the slope the car stands on.
  TPoint3D dH = Unit(car->GetDirectionVector());
  dH.y = 0;
  dH = Unit(dH);
  car->SetDirectionVector(dH);
  car->SetPitchAngle(0);
  car->SetRollAngle(0);
  if (!CarSimCtrl->Active) CarSimCtrl->LoadSimData();
  wheelBase = static_cast<float>(CarSimCtrl->Lx_axle2());
  frontTrack = static_cast<float>(CarSimCtrl->L_track1());
  rearTrack = static_cast<float>(CarSimCtrl->L_track2());
  // A zero from the solver would later be a divisor in the pitch and roll correction, so fixed
  // dimensions take its place here and for the two tracks.
  if (wheelBase == 0) wheelBase = 2.702148f;
  if (frontTrack == 0) frontTrack = 1.527344f;
  if (rearTrack == 0) rearTrack = 1.494141f;
  for (int i = 0; i < 4; ++i) {
    // The car's position serves as the middle of the front axle; for wheels 2 and 3 the reference
    // moves back one wheelbase. The host's wheel position gives only the direction, and half the
    // track gives the distance: 1.527344 puts a front tyre 0.763672 from the middle.
    if (i == 2) s = s - wheelBase * dH;
    const TPoint3D p = ToCarSimSpace(car->GetWheelPosition(i));
    p_tires[i] = s + Unit(p - s) * ((i < 2 ? frontTrack : rearTrack) / 2.0);
  }
  TagTireCondition* tires[4] = {&FL_Tire_CarSim, &FR_Tire_CarSim, &RL_Tire_CarSim, &RR_Tire_CarSim};
  for (int i = 0; i < 4; ++i) {
    SetTire(*tires[i], p_tires[i]);
    tires[i]->SlopeX = tires[i]->SlopeY = 0;
    tires[i]->MueX = tires[i]->MueY = 1;
  }
  offset_CarSim = {};
  // The run starts at the solver's origin because BasePos_CarSim keeps the scene place, which Step
  // adds back. A heading of pi/2, along scene x, becomes yaw 0.
  CarSimCtrl->Initialize(0, 0, 0, car->GetRollAngle(), car->GetPitchAngle() + PI, car->GetDirection() - PI / 2,
                         FL_Tire_CarSim, FR_Tire_CarSim, RL_Tire_CarSim, RR_Tire_CarSim);
  car->SetRPM(0);
  position_old = BasePos_CarSim;
  return true;
}

// After a false return p_carInstance is null, so callers must return without touching the car.
// Errors other than ECarSimError pass through.
bool CarSimPhysicsModelClass::StartRun() {
  try {
    initializeNeeded = !InitializeVehicle();
    return !initializeNeeded;
  } catch (const ECarSimError& e) {
    CarSimCtrl.reset();
    HelmdeckMessage(THelmdeckMessage::Error,
                    std::string(e.what()) + ". The car keeps Terravox's car dynamics.");
    LeaveCar();
    return false;
  }
}

// ------------------------------------------------------------ per step

void CarSimPhysicsModelClass::SetTire(TagTireCondition& tire, const TPoint3D& p) const {
  // With the base at (100, 5, 200), a tyre at (101, 5.2, 198) becomes X 1, Y 2, Z 0.2.
  tire.XPos = p.x - BasePos_CarSim.x;
  tire.YPos = -(p.z - BasePos_CarSim.z);
  tire.ZPos = p.y - BasePos_CarSim.y;
}

void CarSimPhysicsModelClass::UpdateTires() {
  IZqCarInstance* car = p_carInstance;
  car->Refresh();
  TPoint3D s = ToCarSimSpace(car->GetPosition());
  // Heights are M times larger in the solver's space, so the climb is too: a direction with y 0.1
  // and M = 2 gives a climb whose sine is 0.2.
  const TPoint3D d = Unit(car->GetDirectionVector());
  // A steep car on a large factor would leave the arc sine's range.
  const double a = std::asin(ClampUnit(d.y * car_Position_H_Multiplier));
  const TPoint3D f = Heading(car->GetDirection(), a);
  TagTireCondition* tires[4] = {&FL_Tire_CarSim, &FR_Tire_CarSim, &RL_Tire_CarSim, &RR_Tire_CarSim};
  for (int i = 0; i < 4; ++i) {
    if (i == 2) s = s + f * (-static_cast<double>(wheelBase));
    const TPoint3D p0 = ToCarSimSpace(car->GetWheelPosition(i));
    const TPoint3D p = s + Unit(p0 - s) * ((i < 2 ? frontTrack : rearTrack) / 2.0);
    p_tires[i] = p;
    TagTireCondition& tire = *tires[i];
    SetTire(tire, p);
    // Slopes are height differences over one unit of length. Solver Y runs against scene z, hence
    // the step of -1 below. Where there is no road the query returns p.y and the slope is 0.
    tire.SlopeX = CalculateNewHeightCarSim(p + TPoint3D{1, 0, 0}) - p.y;
    tire.SlopeY = CalculateNewHeightCarSim(p + TPoint3D{0, 0, -1}) - p.y;
    tire.MueX = car->GetWheelFrictionX(i);
    tire.MueY = car->GetWheelFrictionY(i);
  }
}

// Positive pitch points the nose down, so it is negated to give a climb.
TPoint3D CarSimPhysicsModelClass::Forward(double pitch) const { return Heading(p_carInstance->GetDirection(), -pitch); }

void CarSimPhysicsModelClass::Step(double& r) {
  if (r <= 0) return;
  IZqCarInstance* car = p_carInstance;
  TCarSimClass& sim = *CarSimCtrl;
  // Placed anew: a new run starts from where it was put, settling again.
  // Looked at before this step writes the solver's place over it.
  if (fullsimulationtime >= 1 && car->IsPositionReset()) {
    // Keeps the caller's loop going, so that the new run starts and passes its settling second
    // within this same host step.
    r = 1.0;
    initializeNeeded = true;
    return;
  }
  fullsimulationtime += STEP;
  if (fullsimulationtime < 1) {
    // While settling, the driver's inputs are ignored and the car is held on full brake.
    sim.SetSteerSw(0);
    sim.SetThrottle(0);
    sim.SetBrake(FULL_BRAKE);
    sim.SetClutch(0);
  } else {
    if (SENSOWheelInterface && SENSOWheel_GameController) {
      const double e = DegToRad(SENSOWheelInterface->GetEndStopPositions());
      const double w = SENSOWheelInterface->GetCopyPosition();
      // The wheel's own position wins once it differs from the car's steering by more than 0.001.
      // The sign flips for the solver: end stops of 450 degrees and a position of 0.5 give -225
      // degrees, about -3.927 rad.
      sim.SetSteerSw(std::abs(w - car->GetSteering()) > 0.001 ? -e * w : -e * car->GetSteering());
    } else {
      sim.SetSteerSw(-DegToRad(540.0) * ClampUnit(car->GetSteering()));
    }
    sim.SetThrottle(std::clamp(car->GetThrottle(), 0.0, 1.0));
    sim.SetBrake(std::clamp(car->GetBrake(), 0.0, 1.0) * FULL_BRAKE);
    sim.SetClutch(std::clamp(car->GetClutch(), 0.0, 1.0));
    sim.SetModeTrans(CarSimTransmissionMode(car->GetAutoGearBoxStatus()));
    sim.SetGearTrans(0);
  }
  // Must come before the four setters, which hand over the contacts it fills from the pose the
  // previous step left.
  UpdateTires();
  sim.SetLeftFrontTire(FL_Tire_CarSim);
  sim.SetLeftRearTire(RL_Tire_CarSim);
  sim.SetRightFrontTire(FR_Tire_CarSim);
  sim.SetRightRearTire(RR_Tire_CarSim);
  for (int k = 1; k <= 5; ++k) sim.SetAux(k, p_aux ? p_aux(k) : 0.0);
  sim.Integrate();
  p_advanced = true;
  ++p_stepsLastFrame;

  // Read before SetSpeedMS overwrites it; the distance at the end needs the old and the new speed.
  const double w = car->GetSpeedMS();
  const TagVehicleCondition vc = sim.GetVehicleCondition();
  const double v = std::abs(vc.Vx_sm);
  r -= STEP;
  car->SetRPM(std::nearbyint(vc.AV_ENG * 10));
  car->SetBrakeLamp(car->GetBrake() > 0.05);

  CarDynamicsStateType state;
  state.Distance = car->GetDistance();
  state.Speed = v;
  const TPoint3D dv = Unit(car->GetDirectionVector()) * v;
  state.Velocity = GLPointType{static_cast<float>(dv.x), static_cast<float>(dv.y), static_cast<float>(dv.z), 0};
  // The record takes the solver's y, negated z and x accelerations as its x, y and z; the rig
  // output in OverrideDoPhysics relies on this order.
  state.LinearAcceleration = {static_cast<float>(vc.AyBf_SM), static_cast<float>(-vc.AzBf_SM),
                              static_cast<float>(vc.AxBf_SM)};
  state.AngularAcceleration = {static_cast<float>(vc.AAz), static_cast<float>(vc.AAy), static_cast<float>(vc.AAx)};
  state.AngularVelocity = {static_cast<float>(vc.AVz), static_cast<float>(vc.AVy), static_cast<float>(vc.AVx)};
  state.Gear = static_cast<int32_t>(std::nearbyint(vc.GearState)) - 2;
  state.Steering = car->GetSteering();
  state.Throttle = car->GetThrottle();
  state.Brake = car->GetBrake();
  state.Clutch = car->GetClutch();
  state.StateValue = car->GetStateValue();
  state.WheelBase = sim.Lx_axle2();
  car->SetDynamicsState(state);
  car->SetSpeedMS(v);

  // The solver's pitch and roll over the scaled road, back to the real one.
  const double M = car_Position_H_Multiplier;
  auto middle = [&](int i, int j) { return (p_tires[i] + p_tires[j]) * 0.5; };
  auto correction = [&](double dh, double length) {
    // dh is a difference of scaled heights, so dh / (M * length) is the sine of the real road's
    // slope and dh / length that of the slope the solver drove on. With M = 2, length 2.7 and dh
    // 0.54 the correction is asin(0.1) - asin(0.2), about -0.101. With M = 1 it is 0.
    const double scaled = dh / (M * length), real = dh / length;
    return std::abs(scaled) <= 1 && std::abs(real) <= 1 ? std::asin(scaled) - std::asin(real) : 0.0;
  };
  const double hF = CalculateNewHeightCarSim(middle(0, 1));
  const double hR = CalculateNewHeightCarSim(middle(2, 3));
  // Rear minus front, because pitch counts positive with the nose down.
  const double cp = correction(hR - hF, wheelBase);
  const double hL = CalculateNewHeightCarSim(middle(0, 2));
  const double hRt = CalculateNewHeightCarSim(middle(1, 3));
  const double cr = correction(hL - hRt, (frontTrack + rearTrack) / 2.0);
  car->SetRollAngle(vc.Roll + cr);
  car->SetPitchAngle(vc.Pitch + cp);
  car->SetDirection(vc.Yaw + PI / 2);
  car->SetRoll(static_cast<float>(car->GetRollAngle()));
  car->SetPitch(static_cast<float>(-car->GetPitchAngle()));
  // Forward reads the car's heading, so this has to follow SetDirection.
  car->SetDirectionVector(Forward(car->GetPitchAngle()));
  car->SetDirection3(ToPoint3S(car->GetDirectionVector()));

  // Undoes the axis change of SetTire: solver (1, 2, 0.2) is scene offset (1, 0.2, -2).
  offset_CarSim = {vc.Xo, vc.Zo, -vc.Yo};
  TPoint3D p = car->AdjustPosition(BasePos_CarSim + offset_CarSim);
  const double h = CalculateNewHeightCarSim(ToCarSimSpace(position_old), ToCarSimSpace(p));
  // Only the road height is divided by M; the car's clearance above it is kept. With M = 2, h = 10
  // and p.y = 10.3 the car ends at 5.3, still 0.3 above a road at 5.
  p.y = p.y + h / M - h;
  car->SetPosition(p, 3.0);
  position_old = p;

  // Left front, right front, left rear, right rear: the host's wheel order 0 to 3, as in p_tires.
  const double kappa[4] = {vc.Kappa_L1, vc.Kappa_R1, vc.Kappa_L2, vc.Kappa_R2};
  const double alpha[4] = {vc.Alpha_L1, vc.Alpha_R1, vc.Alpha_L2, vc.Alpha_R2};
  for (int i = 0; i < 4; ++i) car->SetWheelSlip(i, kappa[i], alpha[i]);
  for (int i = 0; i < 4; ++i) car->SetWheelState(i, TZqWheelState{alpha[i], 0, kappa[i]});

  // Mean of old and new speed times 1 ms: 20 and 20.01 add 0.020005.
  car->SetDistance(car->GetDistance() + (w + v) * 0.0005);
}

// ------------------------------------------------------------ handlers

void CarSimPhysicsModelClass::BeforeDoPhysics(IZqCarInstance* instance, bool& overrideDoPhysics, double) {
  if (!instance) return;
  // The handler may still sit on a car that is no longer the driven one; it is taken off there and
  // that car keeps the host's physics.
  if (p_carInstance && instance->GetSelf() != p_carInstance->GetSelf()) {
    instance->SetBeforePhysicsHandler(nullptr);
    return;
  }
  if (instance->IsAutoDriven()) return;
  // A run that cannot start leaves this step, and the car, to the host.
  if (initializeNeeded && p_carInstance) {
    if (!StartRun()) return;
    t = Counter();
    // InitializeVehicle resets startT after the library is loaded, so the delay covers only the
    // rest of the start.
    startDelayInSec = static_cast<double>(t - startT) / static_cast<double>(Frequency());
    p_lastStartDelay = startDelayInSec;
  }
  overrideDoPhysics = p_carInstance != nullptr;
}

void CarSimPhysicsModelClass::OverrideDoPhysics(IZqCarInstance* instance, double dTimeInSec) {
  if (!p_carInstance || !CarSimCtrl || (instance && instance->GetSelf() != p_carInstance->GetSelf())) return;
  p_advanced = false;
  p_stepsLastFrame = 0;
  double r = dTimeInSec;
  if (!std::isnan(startDelayInSec) && startDelayInSec > 0) {
    // Host time that passed during the start is not simulated. A delay of 0.05 with host steps of
    // 0.02 yields 0, 0 and then 0.01, before any settling time is added.
    r = std::max(0.0, dTimeInSec - startDelayInSec);
    startDelayInSec = std::max(0.0, startDelayInSec - dTimeInSec);
  }
  const bool platform = p_controller && p_controller->GetUseMotionPlatform();
  // floatingCalcTime is zero or negative after a full loop: 0.0165 s takes 17 steps and leaves
  // -0.0005 for the next host step to repay. Time above the cap is dropped, so a long stall slows
  // the simulation instead of causing a burst of steps.
  r = std::min(platform ? 0.015 : 0.2, r + floatingCalcTime);
  // Adds what is left of the settling second, so that it passes within one host step.
  if (fullsimulationtime < 1) r = r - fullsimulationtime + 1;
  // The loop uses r up; the torque filter below needs the whole time span.
  const double R = r;
  for (int n = 0; r > 0 && n < MAX_STEPS; ++n) {
    if (initializeNeeded) {
      if (!StartRun()) return;
      startDelayInSec = 0;
    }
    Step(r);
  }
  floatingCalcTime = r;
  IZqCarInstance* car = p_carInstance;

  if (p_advanced && p_motion) {
    const TWashoutVector tilt{static_cast<float>(car->GetDirection()), car->GetPitch(), car->GetRoll(), 0};
    p_motion->SendMovement(Vector(car->GetLinearAcceleration()), Vector(car->GetAngularAcceleration()), tilt);
  }
  if (TZqHalvarSimulation* halvar = p_halvar ? p_halvar() : nullptr) {
    TMotionParamStructureType motion;
    motion.steering = car->GetSteering();
    motion.throttle = car->GetThrottle();
    motion.brake = car->GetBrake();
    motion.speedinkm = std::max(0.0, car->GetSpeed());
    motion.pitchAngle = -car->GetPitchAngle();
    motion.rollAngle = -car->GetRollAngle();
    const TPoint3D a = car->GetLinearAcceleration();
    motion.longitidunalAcceleration = a.z;
    motion.lateralAcceleration = -a.x;
    motion.verticalAcceleration = -a.y;
    halvar->DSM_SetParamForDynamics2(motion);
    halvar->SetSpeed(std::max(0.0, car->GetSpeed()));
    halvar->SetRPM(car->GetRPM());
  }
  if (car->GetTrailer()) {
    car->SetTrailerAngle(car->GetDirection());
    const double length = car->GetTrailerLength();
    TPoint3D c = car->GetHitchPosition();
    c.y = CalculateNewHeightCarSim(c);
    const double turn = car->GetTrailerAngle();
    const TPoint3D d = car->GetDirectionVector();
    // The car's direction turned about the vertical axis by the trailer angle. It points forward,
    // and the negative length on the next line leads from the hitch to the trailer's far end.
    const TPoint3D back{d.x * std::cos(turn) + d.z * std::sin(turn), d.y, -d.x * std::sin(turn) + d.z * std::cos(turn)};
    TPoint3D q = c + back * (-length);
    q.y = CalculateNewHeightCarSim(q);
    // A hitch height difference beyond the trailer's length: held at +-90 degrees.
    if (length > 0) car->SetTrailerPitch(-car->GetPitchAngle() - std::asin(ClampUnit((c.y - q.y) / length)));
  }
  if (SENSOWheelInterface && SENSOWheel_GameController) {
    TSENSOWheelThread& wheel = *SENSOWheelInterface;
    // Low-pass with a time constant of 0.06 s that does not depend on the host's step length: 0.02
    // s gives k of about 0.717, so the torque moves some 28 percent towards its target.
    const double k = std::exp(-R / 0.06);
    const double tau = -CarSimCtrl->GetVehicleCondition().M_SW * wheel.GetGainTorque() / 100;
    preDelayTimeTorque += (1 - k) * (tau - preDelayTimeTorque);
    // The output rests while the input stays within b of it and otherwise trails it by b. With b =
    // 0.1 and an output of 1.0, an input of 1.05 changes nothing and 1.3 gives 1.2.
    const double b = wheel.GetHysteresis() / 2;
    if (preDelayTimeTorque < preHysteresis - b)
      preHysteresis = preDelayTimeTorque + b;
    else if (preDelayTimeTorque > preHysteresis + b)
      preHysteresis = preDelayTimeTorque - b;
    // The wheel stays without torque through settling and half a second beyond, so settling forces
    // do not reach the driver's hands.
    wheel.SetDesiredTorque(fullsimulationtime > 1.5 ? static_cast<int32_t>(std::nearbyint(preHysteresis * 1000)) : 0);
    if (!wheel.ConstantDamping) {
      const double u = CarSimCtrl->GetVehicleCondition().Vx * 3.6;
      // Limited to 40 to 200 before the cast, since a negative speed does not fit the unsigned
      // type. 20 m/s gives 72 and standstill gives 40.
      wheel.SetDamping(static_cast<uint16_t>(u < 40 ? 40 : u > 200 ? 200 : std::nearbyint(u)));
    }
  }
}
