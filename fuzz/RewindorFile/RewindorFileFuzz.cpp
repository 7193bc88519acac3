// Loads any bytes as a recording file and, when they load, seeks and steps
// through every block. A clear refusal is a fine answer; a crash, or a
// block lying outside the file, is not.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRStreamManager.h"
#include "DRTestContainer.h"
#include "Vcl/Dialogs.h"

namespace {

// Answers every dialog with OK, so a message shown during loading does not wait for a user.
struct AnswerOk : IZqDialogResponder {
  void Answer(TZqDialog& aDialog) override { aDialog.Result = mrOk; }
};

std::string InputFile() {
  // The process id keeps fuzzers running side by side from overwriting each other's file; the name
  // is built once per process.
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("rewindor-file-fuzz-" + std::to_string(getpid()) + ".rr")).string();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static AnswerOk responder;
  SetDialogResponder(&responder);
  {
    // The inner scope closes the stream, so all bytes are in the file before it is loaded.
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
  }
  DRTestContainer sections;
  DRStreamContainerClass& container = sections.container;

  DRStreamManagerClass manager;
  if (!manager.LoadFromFile(InputFile(), container)) {
    // A refused load must leave no blocks listed.
    if (manager.BlockProxies().Count() != 0) std::abort();
    return 0;
  }
  DRStreamBlockProxyListClass& blocks = manager.BlockProxies();
  for (int32_t i = 0; i < blocks.Count(); ++i) {
    const DRStreamBlockProxyClass& b = blocks.Item(i);
    // Subtracting the position avoids the overflow that adding position and size could cause. In a
    // file of 100 bytes, a block at 90 may hold 10 bytes at most.
    if (b.BlockPosition() < 0 || b.BlockSize() > static_cast<int64_t>(aSize) - b.BlockPosition()) std::abort();
  }
  manager.Open(ProcessStateType::_psReadOpen);
  for (int32_t i = 0; i < blocks.Count(); ++i) {
    // Catching inside the loop lets the remaining blocks be tried after one fails to read.
    try {
      // Block times include the manager's time offset, so it is taken off before seeking.
      manager.Seek(SeekModeType::_smtFront, blocks.Item(i).TimeAtStart() - manager.TimeOffset());
      uint8_t buffer[64];
      manager.Read(buffer, sizeof buffer);
      std::string text;
      manager.Read(text);
      while (manager.SeekNextFrame(SearchFrameType::_stNext)) {
        // Stepping can run on into another block; stopping there leaves that block to its own turn
        // of the outer loop.
        if (manager.CurrentBlock() != &blocks.Item(i)) break;
      }
    } catch (const EZqError&) {
    }
  }
  manager.Close();
  return 0;
}
