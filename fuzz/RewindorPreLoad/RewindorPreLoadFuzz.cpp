// Reads the header and appendix of any bytes, with and without raising.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRStreamManager.h"
#include "Vcl/Dialogs.h"

namespace {
struct AnswerOk : IZqDialogResponder {
  void Answer(TZqDialog& aDialog) override { aDialog.Result = mrOk; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static AnswerOk responder;
  SetDialogResponder(&responder);
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("rewindor-preload-fuzz-" + std::to_string(getpid()) + ".rr")).string();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
  }
  for (bool raise : {false, true}) {
    DRStreamFileRecord record;
    record.FileName = name;
    try {
      if (DRStreamManagerClass::PreLoad(record, raise)) {
        // A record read whole names a version that is read.
        if (record.Version < DRFileVersionOldest || record.Version > DRFileVersionCurrent) std::abort();
      }
    } catch (const EZqError&) {
      if (!raise) std::abort();  // only raising reports a wrong magic
    }
  }
  return 0;
}
