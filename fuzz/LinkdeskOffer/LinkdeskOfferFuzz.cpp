#include <cstddef>
#include <cstdint>
#include <string>

#include "FileTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<TFileOffer> offer = ReadFileOffer(TChatLine::Parse(text));
  if (!offer) return 0;
  // A taken offer names a file inside the receive folder, of a size within the limit.
  const std::string& name = offer->ShortName;
  if (name.empty() || name == "." || name == ".." || name.find_first_of(":\\/") != std::string::npos)
    __builtin_trap();
  for (unsigned char c : name)
    if (c < 0x20) __builtin_trap();
  if (offer->Size > FILE_OFFER_MAX_SIZE) __builtin_trap();
  ReadOfferTime(offer->DateTime);
  return 0;
}
