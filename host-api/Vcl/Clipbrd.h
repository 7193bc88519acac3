// The clipboard, holding text; the host may read what plug-ins copy.
#pragma once

#include <string>

#include "ZqPluginCore/ZqBase.h"

class ZQ_API TClipboard {
 public:
  const std::string& GetAsText() const { return p_text; }
  void SetAsText(const std::string& text) { p_text = text; p_hasText = true; }
  bool HasText() const { return p_hasText; }
  void Clear() { p_text.clear(); p_hasText = false; }

 private:
  std::string p_text;
  bool p_hasText = false;
};

// The process-wide clipboard (main thread only).
ZQ_API TClipboard* Clipboard();
