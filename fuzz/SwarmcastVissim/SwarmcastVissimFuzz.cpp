/*
 * Feeds the input as text to a Vissim parser with fresh profiles and simulation on each run, where
 * only EImportReadError counts as a refusal.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/VissimParser.h"

// Any bytes read or refuse with the reading error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  ProfileListType profiles;
  SimulationClass simulation;
  try {
    VissimParserClass("fuzz.txt", profiles).ParseText(std::string_view(reinterpret_cast<const char*>(aData), aSize),
                                                      simulation);
  } catch (const EImportReadError&) {
  }
  return 0;
}
