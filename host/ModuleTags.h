// Which plug-in module something registered with the host belongs to, so
// that the host can take it out before it closes the module.
#pragma once

#include <string>
#include <utility>
#include <vector>

using TZqModuleTag = const void*;

// Set by the host: the module whose code lies at `code`, else the module
// being loaded; nullptr for the host's own code.
inline TZqModuleTag (*ZqModuleAt)(const void* code) = nullptr;

// Set by the host: the file name of a module, for reports.
inline std::string (*ZqModuleFileName)(TZqModuleTag module) = nullptr;

// Called with __builtin_return_address(0) by a registering entry point, so
// the registration goes to the module that called it.
inline TZqModuleTag ZqModuleOfCaller(const void* returnAddress) {
  return ZqModuleAt ? ZqModuleAt(returnAddress) : nullptr;
}

// Removes from a list what the module registered; returns how many.
template <class List>
int ZqPurgeModule(List& list, TZqModuleTag module) {
  if (!module) return 0;
  return static_cast<int>(std::erase_if(list, [&](const auto& entry) { return entry.module == module; }));
}

// A callback kept per owner, with the module that set it.
template <class F>
struct TZqOwnedCallback {
  const void* owner;
  F callback;
  TZqModuleTag module;
};

// Sets or replaces the owner's callback.
template <class F>
void ZqPutOwnedCallback(std::vector<TZqOwnedCallback<F>>& list, const void* owner, F callback, TZqModuleTag module) {
  for (TZqOwnedCallback<F>& c : list)
    if (c.owner == owner) {
      c.callback = std::move(callback);
      c.module = module;
      return;
    }
  list.push_back({owner, std::move(callback), module});
}

// Drops one callback the module set; returns 1 when it did.
template <class F>
int ZqPurgeCallback(F& callback, TZqModuleTag& tag, TZqModuleTag module) {
  if (!module || !callback || tag != module) return 0;
  callback = nullptr;
  tag = nullptr;
  return 1;
}
