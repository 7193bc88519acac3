/*
 * Reads the input as a chat line carrying a view payload and, if it is accepted, checks that the
 * records write out and read back with the same camera move mode.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "ChatProtocol.h"
#include "ViewShare.h"
#include "ZqCore/ZqCommaText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TChatLine line = TChatLine::Parse(text);
  TViewRecords view;
  if (!ReadViewPayload(line.Items, 1, {true, true}, view)) return 0;
  // Whatever was read writes again as 28 fields that read back.
  const std::string payload = ViewPayload(view);
  const std::vector<std::string> fields = ZqSplitCommaText(payload);
  if (fields.size() != VIEW_PAYLOAD_FIELDS) __builtin_trap();
  // Reading starts at item 1, so a tag has to fill item 0 ahead of the 28 fields, making 29 items.
  std::vector<std::string> again = {"<Sync>"};
  again.insert(again.end(), fields.begin(), fields.end());
  TViewRecords reread;
  if (!ReadViewPayload(again, 1, {true, true}, reread)) __builtin_trap();
  if (reread.Camera.MoveMode != view.Camera.MoveMode) __builtin_trap();
  return 0;
}
