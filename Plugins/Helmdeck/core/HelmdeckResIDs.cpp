/*
 * Fills the shared text table under one mutex, on request or at the first lookup that finds it
 * empty.
 */
#include "HelmdeckResIDs.h"

#include <mutex>

UnicodeResClass HelmdeckRes;

namespace {
std::mutex g_loading;
}

void LoadResourceStr() {
  std::lock_guard lock(g_loading);
  HelmdeckRes.LoadFromModule(HInstance());
}

std::string HelmdeckText(int number) {
  {
    std::lock_guard lock(g_loading);
    if (HelmdeckRes.GetCount() == 0) HelmdeckRes.LoadFromModule(HInstance());
  }
  return HelmdeckRes.GetString(number);
}
