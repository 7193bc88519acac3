#include "Vcl/Clipbrd.h"

TClipboard* Clipboard() {
  static TClipboard* clipboard = new TClipboard;  // lives as long as the process
  return clipboard;
}
