#include "Vcl/AppEvnts.h"

#include <algorithm>
#include <vector>

#include "Vcl/Thread.h"

namespace {
// Main thread only, as the components and the pump are.
std::vector<TApplicationEvents*>& Listeners() {
  static std::vector<TApplicationEvents*> listeners;
  return listeners;
}

void Deliver(TMsg msg) {
  // A copy: a handler may make or free components.
  const std::vector<TApplicationEvents*> listeners = Listeners();
  bool handled = false;
  for (TApplicationEvents* events : listeners) {
    auto& live = Listeners();
    if (std::find(live.begin(), live.end(), events) == live.end() || !events->OnMessage) continue;
    events->OnMessage(msg, handled);
    if (handled) return;
  }
}
}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) { Listeners().push_back(this); }

TApplicationEvents::~TApplicationEvents() { std::erase(Listeners(), this); }

void PostMessage(TCustomForm* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TMsg msg{window, message, wParam, lParam};
  TThread::ForceQueue(nullptr, [msg] { Deliver(msg); });
}
