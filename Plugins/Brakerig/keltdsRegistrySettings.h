// The one object of each settings group, shared by every part of the
// plug-in: made and loaded on its first request, saved and freed when the
// package unloads. Main thread only.
#pragma once

#include <memory>
#include <typeindex>

#include "keltdsCustomRegistry.h"

class keltdsRegistrySettingsClass {
 public:
  keltdsRegistrySettingsClass() = delete;

  // The group's object (TkeltdsUDPSettingData, ...); its first request
  // makes it under keltdsRegistryKey() and loads it. Callers keep the
  // pointer and never free it.
  template <class T>
  static T* GetRegistry() {
    return static_cast<T*>(GetRegistry(typeid(T), []() -> Owned<TkeltdsCustomRegistry> {
      return Create<T>(keltdsRegistryKey());
    }));
  }

  // Package load and unload. Finalize saves every group that was asked
  // for, in the order they were, and frees them; a group whose save fails
  // is freed as well and the first error is raised once all are done.
  static void Initialize();
  static void Finalize();

 private:
  using TMake = Owned<TkeltdsCustomRegistry> (*)();
  static TkeltdsCustomRegistry* GetRegistry(std::type_index aClass, TMake aMake);
};
