// The world's scenarios with their events and procedures, contexts,
// waypoints with commands, and the weather.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostObject.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqScenario.h"
#include "ZqPluginCore/ZqSimulation.h"
#include "ZqPluginCore/ZqWeather.h"

// Each side needs the other: an event holds a reference to its scenario and the scenario owns its
// events, so one name has to be declared before its class. The car is only pointed to here, which
// takes no more than its name.
class TZqHostScenario;
class TZqHostCar;

// Belongs to one scenario from construction on. The moving objects are kept as plain pointers that
// this class does not delete, so whoever owns them must keep them alive as long as the event may
// be asked for them.
class TZqHostEvent final : public TZqHostDBObject, public virtual IZqEvent {
 public:
  TZqHostEvent(const TGUID& guid, TZqHostScenario& owner, std::string name, double start, double end);

  std::string GetName() override { return p_name; }
  IZqUnknown* GetOwner() override;
  double GetStartTime() override { return p_start; }
  double GetEndTime() override { return p_end; }
  int GetProcedureCount() override { return static_cast<int>(p_procedures.size()); }
  bool GetProcedure(int index, TZqEventProcedure& procedure) override;
  int GetProcedureCountByName(const std::string& name) override;
  bool GetProcedureByName(const std::string& name, TZqEventProcedure& procedure) override;
  void AddProcedure(const std::string& name, const void* data, int size) override;
  bool DeleteProcedure(const std::string& name) override;
  using IZqEvent::GetMovingObjectInstanceCount;
  int GetMovingObjectCount() override { return static_cast<int>(p_objects.size()); }
  int GetMovingObjectInstanceCount(int object) override;
  // The one-argument form passes 1 as the instance number, so both forms share a single lookup and
  // an object with one instance can be reached by its own number alone.
  IZqMovingObjectInstance* GetMovingObjectInstance(int index) override { return GetMovingObjectInstance(index, 1); }
  IZqMovingObjectInstance* GetMovingObjectInstance(int object, int instance) override;

  // A moving object of the event with its instances; none raises EZqError.
  void AddMovingObject(std::vector<IZqMovingObjectInstance*> instances);
  // Wraps the pointer in a list of one, so it counts as one object with one instance. The list
  // passed on is never empty.
  void AddMovingObject(IZqMovingObjectInstance* object) { AddMovingObject(std::vector{object}); }
  // The outer position is the moving object, the inner one its instance: objects with two and one
  // instances give an outer size of 2, which is what GetMovingObjectCount reports. The reference
  // is to the live list, so adding an object can invalidate iterators into it.
  const std::vector<std::vector<IZqMovingObjectInstance*>>& MovingObjects() const { return p_objects; }
  const std::vector<TZqEventProcedure>& Procedures() const { return p_procedures; }

  // Run state within its scenario's run.
  bool started = false;
  bool ended = false;

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  // A reference cannot be bound anew, so an event cannot change scenarios, and the scenario has to
  // outlive it.
  TZqHostScenario& p_owner;
  std::string p_name;
  double p_start, p_end;
  std::vector<TZqEventProcedure> p_procedures;
  std::vector<std::vector<IZqMovingObjectInstance*>> p_objects;
};

// Owns its events but not its car. The events refer back to this object, so it has to stay at one
// address once it has any.
class TZqHostScenario final : public TZqHostDBObject, public virtual IZqScenarioClass {
 public:
  TZqHostScenario(const TGUID& guid, std::string name) : TZqHostDBObject(guid), p_name(std::move(name)) {}

  std::string GetName() override { return p_name; }
  int GetEventCount() override { return static_cast<int>(p_events.size()); }
  IZqEvent* GetEvent(int index) override;
  IZqCarInstance* GetCar() override;

  // start: seconds after the scenario's start; end negative: until it stops.
  TZqHostEvent* AddEvent(const TGUID& guid, const std::string& name, double start, double end = -1);
  std::string GetPicture() override { return p_picture; }
  void SetPicture(std::string file) { p_picture = std::move(file); }
  // Stores the pointer without taking ownership; a car that is destroyed must be taken out here
  // first, with nullptr.
  void SetCar(TZqHostCar* car) { p_car = car; }
  TZqHostCar* Car() const { return p_car; }
  // Callers can walk the list and change the events' run state through it, but cannot add or drop
  // events.
  const std::vector<std::unique_ptr<TZqHostEvent>>& Events() const { return p_events; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  std::string p_name;
  TZqHostCar* p_car = nullptr;
  std::string p_picture;
  // Held by unique_ptr so that an event keeps its address when the vector grows, and pointers to
  // it stay valid. The events are destroyed with the scenario.
  std::vector<std::unique_ptr<TZqHostEvent>> p_events;
};

class TZqHostContext final : public TZqHostDBObject, public virtual IZqContext {
 public:
  TZqHostContext(const TGUID& guid, std::string name) : TZqHostDBObject(guid), p_name(std::move(name)) {}
  std::string GetName() override { return p_name; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  std::string p_name;
};

// A point with commands: a car that comes within its radius passes it.
class TZqHostWaypoint final : public TZqHostDBObject {
 public:
  // Position, radius and commands have no setters and stay as given here; only the public list of
  // objects inside changes from step to step.
  TZqHostWaypoint(const TGUID& guid, const TPoint3D& position, double radius, std::vector<std::string> commands);
  const TPoint3D& Position() const { return p_position; }
  double Radius() const { return p_radius; }
  const std::vector<std::string>& Commands() const { return p_commands; }
  // The objects within its radius at the last step.
  std::vector<const void*> inside;

 private:
  TPoint3D p_position;
  double p_radius;
  std::vector<std::string> p_commands;
};

// A plain store of settings: the inline setters each write one field and touch no other, so they
// can be called in any order. Real numbers go through Finite first, while flags and bytes are
// stored as they come.
class TZqHostWeather final : public IZqWeather {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  // The count is fixed: neither call changes anything or deletes the object, so an interface
  // pointer to it is good only while its holder keeps it alive.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  bool GetRain() override { return p_rain; }
  void SetRain(bool value) override { p_rain = value; }
  double GetHeaviness() override { return p_heaviness; }
  void SetHeaviness(double value) override { p_heaviness = Finite(value); }
  float GetFlakeSize() override { return p_flakeSize; }
  void SetFlakeSize(float value) override { p_flakeSize = Finite(value); }
  float GetNoiseSize() override { return p_noiseSize; }
  void SetNoiseSize(float value) override { p_noiseSize = Finite(value); }
  float GetThickness() override { return p_thickness; }
  void SetThickness(float value) override { p_thickness = Finite(value); }
  bool GetDrawSnowParicles() override { return p_drawSnow; }
  void SetDrawSnowParicles(bool value) override { p_drawSnow = value; }
  bool GetUseSnowTexture() override { return p_snowTexture; }
  void SetUseSnowTexture(bool value) override { p_snowTexture = value; }
  uint8_t GetWiperStatus() override { return p_wiperStatus; }
  void SetWiperStatus(uint8_t value) override { p_wiperStatus = value; }
  float GetCustomWiperSpeed() override { return p_wiperSpeed; }
  void SetCustomWiperSpeed(float value) override { p_wiperSpeed = Finite(value); }
  float GetWiperMaxAngle() override { return p_wiperMaxAngle; }
  void SetWiperMaxAngle(float value) override { p_wiperMaxAngle = Finite(value); }
  float GetWiperOrigin(int axis) override;
  void SetWiperOrigin(int axis, float value) override;
  float GetCustomWiperIntervalRatio() override { return p_intervalRatio; }
  void SetCustomWiperIntervalRatio(float value) override { p_intervalRatio = Finite(value); }
  float GetWiperOuterLengthRatio() override { return p_outerRatio; }
  void SetWiperOuterLengthRatio(float value) override { p_outerRatio = Finite(value); }
  float GetWiperInnerLengthRatio() override { return p_innerRatio; }
  void SetWiperInnerLengthRatio(float value) override { p_innerRatio = Finite(value); }
  float GetWiperAlphaRatio() override { return p_alphaRatio; }
  void SetWiperAlphaRatio(float value) override { p_alphaRatio = Finite(value); }
  bool GetWiperDrawTwo() override { return p_drawTwo; }
  void SetWiperDrawTwo(bool value) override { p_drawTwo = value; }
  float GetWiperDistance() override { return p_wiperDistance; }
  void SetWiperDistance(float value) override { p_wiperDistance = Finite(value); }
  uint8_t GetWiperShape() override { return p_wiperShape; }
  void SetWiperShape(uint8_t value) override { p_wiperShape = value; }
  float GetWiperVerticalAngle() override { return p_verticalAngle; }
  void SetWiperVerticalAngle(float value) override { p_verticalAngle = Finite(value); }
  float GetWiperDistanceFromEye() override { return p_distanceFromEye; }
  void SetWiperDistanceFromEye(float value) override { p_distanceFromEye = Finite(value); }

 private:
  // Static, so it sees the value passed but not the field being set. The overload for float keeps
  // float settings from passing through double and being narrowed again.
  static double Finite(double v);
  static float Finite(float v);
  bool p_rain = false;
  double p_heaviness = 0;
  float p_flakeSize = 1, p_noiseSize = 1, p_thickness = 1;
  bool p_drawSnow = false, p_snowTexture = false;
  uint8_t p_wiperStatus = 0;
  float p_wiperSpeed = 1, p_wiperMaxAngle = 90, p_originX = 0, p_originY = 0;
  // The inner ratio starts below the outer one, 0.2 against 1. Their setters take each value by
  // itself and do not compare the two.
  float p_intervalRatio = 1, p_outerRatio = 1, p_innerRatio = 0.2f, p_alphaRatio = 1;
  bool p_drawTwo = true;
  float p_wiperDistance = 0.5f;
  uint8_t p_wiperShape = 0;
  float p_verticalAngle = 0, p_distanceFromEye = 0.6f;
};
