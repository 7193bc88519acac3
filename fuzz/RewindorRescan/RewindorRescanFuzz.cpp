// Rebuilds the block list of any bytes taken as a temporary recording; the
// blocks found must lie back to back inside the file and load again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRStreamManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("rewindor-rescan-fuzz-" + std::to_string(getpid()) + ".tmp")).string();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
  }
  DRStreamManagerClass manager;
  const int32_t count = manager.RecoverTemporaryFile(name);
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const DRStreamBlockProxyClass& b = manager.BlockProxies().Item(i);
    if (b.BlockPosition() != at) std::abort();
    at += b.BlockSize();
  }
  if (at > static_cast<int64_t>(aSize)) std::abort();
  manager.Open(ProcessStateType::_psReadOpen);
  for (int32_t i = 0; i < count; ++i)
    if (!manager.BlockProxies().Item(i).MakeBlockInstance()) std::abort();
  manager.Close();
  // The manager deletes its temporary file when it goes; write it again next time.
  return 0;
}
