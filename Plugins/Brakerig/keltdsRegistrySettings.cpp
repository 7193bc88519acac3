/*
 * Keeps one loaded settings object per class in a list that Initialize or the first request
 * creates. GetRegistry searches it by type and adds what is missing; Finalize saves and frees the
 * entries.
 */
#include "keltdsRegistrySettings.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

// The dictionary from group class to its object, in the order of arrival.
using TRegistries = std::vector<std::pair<std::type_index, Owned<TkeltdsCustomRegistry>>>;
std::unique_ptr<TRegistries> p_RegistriesDic;

}  // namespace

void keltdsRegistrySettingsClass::Initialize() {
  if (!p_RegistriesDic) p_RegistriesDic = std::make_unique<TRegistries>();
}

void keltdsRegistrySettingsClass::Finalize() {
  // Taking the list out first makes a second Finalize do nothing, and keeps a request made during
  // a save from changing the list being walked.
  std::unique_ptr<TRegistries> registries = std::move(p_RegistriesDic);
  if (!registries) return;
  std::exception_ptr firstError;
  for (auto& [type, registry] : *registries) {
    try {
      registry->SaveToRegistry();
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
    registry.reset();
  }
  if (firstError) std::rethrow_exception(firstError);
}

TkeltdsCustomRegistry* keltdsRegistrySettingsClass::GetRegistry(std::type_index aClass, TMake aMake) {
  Initialize();
  for (auto& [type, registry] : *p_RegistriesDic)
    if (type == aClass) return registry.get();
  Owned<TkeltdsCustomRegistry> made = aMake();
  // Loaded before it is added, so a load that throws leaves no entry and the next request tries
  // again.
  made->LoadFromRegistry();
  p_RegistriesDic->emplace_back(aClass, std::move(made));
  return p_RegistriesDic->back().second.get();
}
