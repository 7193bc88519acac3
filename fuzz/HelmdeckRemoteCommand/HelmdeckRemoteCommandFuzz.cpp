/*
 * Parses the input as one remote command and checks that its numbers are finite and that a None
 * command carries no values.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "HelmdeckRemoteControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TRemoteCommand command = ParseRemoteCommand(data, size);
  if (!std::isfinite(command.value) || !std::isfinite(command.torque)) std::abort();
  if (command.kind == TRemoteCommandKind::None && (command.value != 0 || command.torque != 0 || command.flag))
    std::abort();
  // Testing for empty input first keeps data[0] from being read.
  if (command.kind != TRemoteCommandKind::None && (size == 0 || (data[0] != 'S' && data[0] != 'O'))) std::abort();
  return 0;
}
