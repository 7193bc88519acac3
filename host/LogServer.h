// The stand-in host's log server over the open project's world: while any
// method is started, every step in which the world moves is a logged frame.
//
// Which objects a per-object callback receives, and as what: the world's
// cars, moving objects and characters, in the order they joined it; the
// driven car as the user's vehicle; the car in front of it as the vehicle
// in front; objects within the callback's radius of the driven car as
// surrounding objects; every object not reported under one of these as
// another moving object. Each comes at most once per callback and frame,
// under the first of those kinds that the callback asked for. Without a
// driven car, objects can only be other moving objects. The world has no
// pedestrian areas or flux lines, so kinds 4 and 5 never come. Every object
// is logged by the master station (index 0, "Master"), whose vehicle is the
// driven car.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ModuleTags.h"
#include "ZqPluginCore/ZqLogServer.h"

class TZqHostWorld;

class TZqHostLogServer : public IZqLogServer {
 public:
  // The world of the open project; nullptr without one.
  using TWorldSource = std::function<TZqHostWorld*()>;
  explicit TZqHostLogServer(TWorldSource world) : p_world(std::move(world)) {}
  virtual ~TZqHostLogServer() = default;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  void AddFrameStartHandler(const void* owner, TZqLogFrameMethod method) override;
  void RemoveFrameStartHandler(const void* owner) override;
  void AddFrameStartExHandler(const void* owner, TZqLogFrameExMethod method) override;
  void RemoveFrameStartExHandler(const void* owner) override;
  void AddFrameEndHandler(const void* owner, TZqLogFrameMethod method) override;
  void RemoveFrameEndHandler(const void* owner) override;
  void AddLogCallback(const void* owner, TZqLogObjectMethod method, TLogExportOptions kinds, double radius) override;
  void RemoveLogCallback(const void* owner) override;
  void StartLogging(const TZqLogMethods& methods) override;
  void StopLogging(const TZqLogMethods& methods) override;

  // ---- for the host, the tour and tests
  // One frame: calls what is started, as the header says; nothing when
  // nothing is started. A handler that adds, removes, starts or stops
  // methods takes effect for the methods not yet called in this frame.
  void LogFrame(double dt);
  bool IsLogging() const;
  bool IsStarted(const TZqLogMethod& method) const;

  struct TCallbackInfo {
    const void* owner;
    TLogExportOptions kinds;
    double radius;
    bool started;
  };
  std::vector<TCallbackInfo> Callbacks() const;
  // Takes out the methods a module added (and their starts); returns how
  // many went.
  int PurgeModule(TZqModuleTag module);
  int GetFramesLogged() const { return p_framesLogged; }
  int GetObjectsLogged() const { return p_objectsLogged; }
  // "log server: logging|idle, N frame(s), M object(s) logged" and one line
  // per callback: "callback: kinds uv so, radius 200 m, started".
  std::string Describe() const;

 private:
  template <class M>
  struct THandler {
    const void* owner;
    M method;
    TZqModuleTag module;
  };
  struct TCallback {
    const void* owner;
    TZqLogObjectMethod method;
    TLogExportOptions kinds;
    double radius;
    TZqModuleTag module;
  };

  TWorldSource p_world;
  std::vector<THandler<TZqLogFrameMethod>> p_frameStart;
  std::vector<THandler<TZqLogFrameExMethod>> p_frameStartEx;
  std::vector<THandler<TZqLogFrameMethod>> p_frameEnd;
  std::vector<TCallback> p_callbacks;
  std::map<std::pair<const void*, TZqLogMethodKind>, int> p_started;
  int p_framesLogged = 0;
  int p_objectsLogged = 0;

  void CallCallback(const void* owner, double dt);
};

// "uv so" for the kinds in a set, in kind order; "none" for an empty set.
std::string DescribeLogKinds(TLogExportOptions kinds);
