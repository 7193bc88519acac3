#include <cstddef>
#include <cstdint>
#include <string>

#include "Vcl/Classes.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqStreams.h"

// Reads strings until one does not fit; a refused count must leave the
// position where it was, and a string read must write back to the same
// number of units.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  for (;;) {
    const int64_t at = stream.GetPosition();
    std::string text;
    try {
      text = ZqReadStringFromStream(stream);
    } catch (const EZqError&) {
      if (stream.GetPosition() != at) __builtin_trap();
      break;
    }
    const int64_t units = (stream.GetPosition() - at - 2) / 2;
    if (!IsValidUtf8(text) || static_cast<int64_t>(Utf8ToUtf16(text).size()) != units) __builtin_trap();
    TMemoryStream copy;
    ZqWriteStringToStream(copy, text);
    if (copy.GetSize() != 2 + 2 * units) __builtin_trap();
  }
  return 0;
}
