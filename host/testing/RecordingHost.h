// A stand-in host for tests that notes the event numbers of the handlers
// added and removed one by one, and the owners whose handlers went all at
// once, in order.
#pragma once

#include <vector>

#include "TerravoxHost.h"

class TZqRecordingHost : public TTerravoxHost {
 public:
  using TTerravoxHost::TTerravoxHost;
  void AddEventHandler(TZqEventHandler handler) override {
    added.push_back(handler.event);
    TTerravoxHost::AddEventHandler(std::move(handler));
  }
  void RemoveEventHandler(PluginEventType event, const void* owner) override {
    removed.push_back(event);
    TTerravoxHost::RemoveEventHandler(event, owner);
  }
  void RemoveEventHandlers(const void* owner) override {
    removedOwners.push_back(owner);
    TTerravoxHost::RemoveEventHandlers(owner);
  }
  std::vector<PluginEventType> added, removed;
  std::vector<const void*> removedOwners;
};
