/*
 * Parses the input once per version, with new profiles, simulation and parser each time. Two
 * vehicle types are read beforehand, outside the try; from the parse, only EImportReadError is
 * accepted, and other exceptions end the run.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/SiasParamicsParser.h"

// Any bytes read or refuse with the reading error, as either version.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string_view text(reinterpret_cast<const char*>(aData), aSize);
  for (SimulationFileType version : {_SIAS_PARAMICS_2007, _SIAS_PARAMICS_2010}) {
    ProfileListType profiles;
    SimulationClass simulation;
    SiasParamicsParserClass parser(version, profiles);
    parser.ReadVehicleText("type 1 Car\ntype 2 Bus\n");
    try {
      parser.ParseText(text, simulation);
    } catch (const EImportReadError&) {
    }
  }
  return 0;
}
