// Messages posted to a window and the application-events component that
// hears every message the main thread takes from its queue.
#pragma once

#include <cstdint>
#include <functional>

#include "Vcl/Classes.h"

class TCustomForm;

struct ZQ_API TMsg {
  TCustomForm* hwnd = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Set handled to stop the message going to later components.
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;

// Hears the messages while it exists, in the order the components were
// made.
class ZQ_API TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* owner);
  ~TApplicationEvents() override;

  TMessageEvent OnMessage;
};

// Puts the message on the main-thread queue and returns: it reaches the
// application-events components when the host's loop next pumps the queue
// (CheckSynchronize), in the order posted. A handler that raises passes its
// exception out of that pump.
ZQ_API void PostMessage(TCustomForm* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
