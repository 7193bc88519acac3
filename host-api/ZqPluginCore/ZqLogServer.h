// The host's log server. While logging, every logged frame (one per
// simulation step) calls, on the main thread and in this order:
//   1. the frame-start handlers, then the extended ones (with the step length);
//   2. each per-object callback once per logged object, with the step length,
//      the object and its log identity;
//   3. the frame-end handlers.
// A handler or callback is called only while a StartLogging call that named
// it has not been matched by a StopLogging call naming it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"

// The kinds of logged objects (one byte).
enum TLogExportOption : uint8_t {
  loUserVehicle = 0,         // the user's vehicle
  loFrontVehicle = 1,        // the vehicle in front of the user's vehicle
  loSurroundingObjects = 2,  // moving objects within the log radius
  loOtherObjects = 3,        // all other moving objects
  loPedestrianAreas = 4,     // pedestrian density areas
  loFluxLines = 5,           // pedestrian flux lines
};
inline constexpr int LOG_EXPORT_OPTION_COUNT = 6;

// A set of object kinds, bit n for kind n, as the host stores such sets
// (5 is the user's vehicle and the surrounding objects).
struct ZQ_API TLogExportOptions {
  uint8_t Bits = 0;

  constexpr TLogExportOptions() = default;
  constexpr explicit TLogExportOptions(uint8_t bits) : Bits(bits) {}
  constexpr TLogExportOptions(std::initializer_list<TLogExportOption> kinds) {
    for (TLogExportOption k : kinds) Include(k);
  }
  constexpr bool Contains(TLogExportOption kind) const { return (Bits >> kind) & 1u; }
  constexpr void Include(TLogExportOption kind) { Bits = static_cast<uint8_t>(Bits | (1u << kind)); }
  constexpr void Exclude(TLogExportOption kind) { Bits = static_cast<uint8_t>(Bits & ~(1u << kind)); }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TLogExportOptions, TLogExportOptions) = default;
};

// Who logged an object and as what.
struct ZQ_API TLogInstanceIdInformation {
  TLogExportOption Kind = loUserVehicle;
  int32_t ClientIndex = 0;            // the logging station; 0 is the master
  std::string ClientName;             // that station's name
  IZqObject* ClientVehicle = nullptr; // that station's own vehicle; may be absent
};

using TZqLogFrameMethod = std::function<void()>;
using TZqLogFrameExMethod = std::function<void(double dt)>;
// dt: the frame's step length in seconds.
using TZqLogObjectMethod =
    std::function<void(double dt, IZqObject* object, const TLogInstanceIdInformation& info)>;

// A method handed to the log server is named by its owner and its kind; an
// owner has at most one method of each kind there.
enum class TZqLogMethodKind : uint8_t { FrameStart, FrameStartEx, FrameEnd, Object };

struct ZQ_API TZqLogMethod {
  const void* Owner = nullptr;
  TZqLogMethodKind Kind = TZqLogMethodKind::Object;
  friend bool operator==(const TZqLogMethod&, const TZqLogMethod&) = default;
};
using TZqLogMethods = std::vector<TZqLogMethod>;

struct ZQ_API IZqLogServer : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{2B8E4F17-6D3C-4A95-B0E2-91C7F5A3D468}");

  // Adding again under the same owner replaces the earlier method.
  virtual void AddFrameStartHandler(const void* owner, TZqLogFrameMethod method) = 0;
  virtual void RemoveFrameStartHandler(const void* owner) = 0;
  virtual void AddFrameStartExHandler(const void* owner, TZqLogFrameExMethod method) = 0;
  virtual void RemoveFrameStartExHandler(const void* owner) = 0;
  virtual void AddFrameEndHandler(const void* owner, TZqLogFrameMethod method) = 0;
  virtual void RemoveFrameEndHandler(const void* owner) = 0;

  // The callback receives the objects of the given kinds; surrounding
  // objects are those within radius metres of the user's vehicle.
  virtual void AddLogCallback(const void* owner, TZqLogObjectMethod method, TLogExportOptions kinds,
                              double radius) = 0;
  virtual void RemoveLogCallback(const void* owner) = 0;

  // Starts and stops logging for the named methods. Starts and stops of
  // one method pair up: it is called until it was stopped as often as it
  // was started. Stopping a method that is not started does nothing.
  virtual void StartLogging(const TZqLogMethods& methods) = 0;
  virtual void StopLogging(const TZqLogMethods& methods) = 0;
};
