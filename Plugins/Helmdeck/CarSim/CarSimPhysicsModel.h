// The CarSim solver in place of the host's physics for the driven car. The
// plug-in hands it the car (PrepareCar); it installs itself as the car's
// before-physics and physics-override handler, starts a solver run and, on
// every host physics step, runs the solver in 1 ms steps: the driver's
// inputs and the road under each tyre in, the car's pose, speed, engine
// speed, slips, distance, brake lamp, trailer and dynamics record out. It
// also feeds the washout motion, the Halvar rig and the SENSO-Wheel.
//
// Heights are scaled for the solver by the model's height factor M:
// heights going in are multiplied by it, heights coming back divided.
// Scaled space is scene space with y times M; the solver frame has its
// origin at the car's scaled place at the run's start, X = x - x0,
// Y = -(z - z0), Z = y - y0, and yaw = heading - pi/2.
//
// A run that cannot start (ECarSimError from the binding) is reported once
// and the car is left to the host's physics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "CarSim.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

struct IZqCarInstance;
class TZqNerevoSimulation;
class MotionControlClass;
class TZqHalvarSimulation;

// Plug-in data of a car model that the CarSim model reads (data id 21).
constexpr int CARSIM_DATA_ID = 21;

// "CarSim_HeightVariation" as stored: "." or "," as the decimal separator.
// False for a text that is no number.
bool TryReadHeightVariation(const std::string& text, double& value);
// The factor the physics applies: a text that is no number, or a factor
// of 0, below 0 or not finite: 1.
double CarSimHeightFactor(const std::string& text);

// The solver's transmission mode for the car's automatic gearbox status.
int CarSimTransmissionMode(int gearBoxStatus);

class CarSimPhysicsModelClass : public TObject {
 public:
  // One instance at a time: a second fails "Should be a singleton".
  CarSimPhysicsModelClass(TZqNerevoSimulation* controller, MotionControlClass* motion);
  ~CarSimPhysicsModelClass() override;
  static CarSimPhysicsModelClass* Instance() { return p_CarSimPhysicsModelInstance; }

  // The Halvar controller while the Halvar rig is served; the CarSim
  // auxiliary values 1 to 5 of scenario events.
  void SetHalvarSource(std::function<TZqHalvarSimulation*()> source) { p_halvar = std::move(source); }
  void SetAuxSource(std::function<double(int)> source) { p_aux = std::move(source); }

  // Where a simfile named without a folder path lies (the host's data
  // folder); none: the current folder.
  void SetSimfileFolder(std::function<std::string()> source) { p_simfileFolder = std::move(source); }
  std::string SimfilePath(const std::string& stored) const;

  IZqCarInstance* GetCarInstance() const { return p_carInstance; }
  // Takes the car and installs both handlers; none: LeaveCar.
  void SetCarInstance(IZqCarInstance* car);
  void SetUseCarSimVersion(const std::string& version) { CarSimVersion = version; }

  void BeforeDoPhysics(IZqCarInstance* instance, bool& overrideDoPhysics, double dTimeInSec);
  void OverrideDoPhysics(IZqCarInstance* instance, double dTimeInSec);
  void LeaveCar();

  // The scaled road height under q (p when omitted), p the reference.
  double CalculateNewHeightCarSim(const TPoint3D& p);
  double CalculateNewHeightCarSim(const TPoint3D& p, const TPoint3D& q);

  TPoint3D ToCarSimSpace(const TPoint3D& p) const { return {p.x, p.y * car_Position_H_Multiplier, p.z}; }
  TPoint3D ToRoadSpace(const TPoint3D& p) const { return {p.x, p.y / car_Position_H_Multiplier, p.z}; }

  double GetHeightMultiplier() const { return car_Position_H_Multiplier; }
  double GetFullSimulationTime() const { return fullsimulationtime; }
  double GetFloatingCalcTime() const { return floatingCalcTime; }
  double GetStartDelay() const { return p_lastStartDelay; }
  bool GetInitializeNeeded() const { return initializeNeeded; }
  // Solver steps of the last host step.
  int GetStepsLastFrame() const { return p_stepsLastFrame; }
  float GetWheelBase() const { return wheelBase; }
  float GetFrontTrack() const { return frontTrack; }
  float GetRearTrack() const { return rearTrack; }

 private:
  bool InitializeVehicle();
  // InitializeVehicle, or on its error: the message, and the car released.
  bool StartRun();
  void UpdateTires();
  void Step(double& r);
  void SetTire(TagTireCondition& tire, const TPoint3D& p) const;
  TPoint3D Forward(double pitch) const;

  static CarSimPhysicsModelClass* p_CarSimPhysicsModelInstance;

  TZqNerevoSimulation* p_controller;
  MotionControlClass* p_motion;
  std::function<TZqHalvarSimulation*()> p_halvar;
  std::function<double(int)> p_aux;
  std::function<std::string()> p_simfileFolder;

  float wheelBase = 2.702148f, frontTrack = 1.527344f, rearTrack = 1.494141f;
  TPoint3D BasePos_CarSim, offset_CarSim;
  TagTireCondition FL_Tire_CarSim, FR_Tire_CarSim, RL_Tire_CarSim, RR_Tire_CarSim;
  TPoint3D p_tires[4];
  double startDelayInSec;
  double p_lastStartDelay = 0;
  int64_t t = 0, startT = 0;
  double floatingCalcTime = 0;
  double fullsimulationtime = 0;
  bool initializeNeeded = true;
  bool p_advanced = false;
  int p_stepsLastFrame = 0;
  IZqCarInstance* p_carInstance = nullptr;
  double preDelayTimeTorque = 0, preHysteresis = 0;
  TPoint3D position_old;
  double car_Position_H_Multiplier = 1;
};
