// The host's scenarios, their events with plug-in procedures, and the
// project's contexts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqObject.h"

struct IZqCarInstance;
struct IZqMovingObjectInstance;

// A plug-in's procedure kept on a scenario event: a name and a block of
// bytes that only its plug-in reads. Event 101 delivers it.
struct ZQ_API TZqEventProcedure {
  std::string Name;
  std::vector<uint8_t> Data;
  int Size() const { return static_cast<int>(Data.size()); }
};

// One event of a scenario; it keeps plug-in data, which the host saves with
// the project.
struct ZQ_API IZqEvent : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{8A2C6E14-3B7F-4D95-9E01-D4F6A8B2C537}");
  virtual std::string GetName() = 0;
  // The scenario the event belongs to.
  virtual IZqUnknown* GetOwner() = 0;
  // Seconds after the scenario's start; the end is negative for an event
  // that runs until the scenario stops.
  virtual double GetStartTime() = 0;
  virtual double GetEndTime() = 0;

  // Procedures from 0, in the order added.
  virtual int GetProcedureCount() = 0;
  // False, the record untouched, out of range.
  virtual bool GetProcedure(int index, TZqEventProcedure& procedure) = 0;
  virtual int GetProcedureCountByName(const std::string& name) = 0;
  virtual bool GetProcedureByName(const std::string& name, TZqEventProcedure& procedure) = 0;
  // Adds a procedure (another of the same name is kept beside it); a
  // negative size or no data for a positive one raises EZqError.
  virtual void AddProcedure(const std::string& name, const void* data, int size) = 0;
  // Removes every procedure of that name; false when there was none.
  virtual bool DeleteProcedure(const std::string& name) = 0;
  bool RemoveProcedure(const std::string& name) { return DeleteProcedure(name); }

  // The moving objects the event acts on, from 1; each has instances, from
  // 1. Out of range answers 0 or nullptr.
  virtual int GetMovingObjectCount() = 0;
  int GetMovingObjectInstanceCount() { return GetMovingObjectCount(); }
  virtual int GetMovingObjectInstanceCount(int object) = 0;
  // Object `index`'s first instance.
  virtual IZqMovingObjectInstance* GetMovingObjectInstance(int index) = 0;
  virtual IZqMovingObjectInstance* GetMovingObjectInstance(int object, int instance) = 0;
};

struct ZQ_API IZqScenarioClass : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{E7B03F58-91C4-4A2D-8B6E-0F5A3C9D1E72}");
  virtual std::string GetName() = 0;
  virtual int GetEventCount() = 0;
  virtual IZqEvent* GetEvent(int index) = 0;  // 1-based; nullptr out of range
  // The car the user drives in it; nullptr for none.
  virtual IZqCarInstance* GetCar() = 0;
  // Its picture file, as a model answers its own; "" for none.
  virtual std::string GetPicture() = 0;
};

// A context: one set of the project's visible objects and settings.
struct ZQ_API IZqContext : virtual IZqDBObject {
  static constexpr TGUID IID = TGUID::Parse("{4C8E2B16-A9D3-4F70-B5E2-D1F6A0C3B948}");
  virtual std::string GetName() = 0;
};
