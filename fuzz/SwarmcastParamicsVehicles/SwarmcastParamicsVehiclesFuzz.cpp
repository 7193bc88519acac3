#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/SiasParamicsParser.h"

// Any vehicles file reads; its types then name profiles of an import.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  ProfileListType profiles;
  SimulationClass simulation;
  SiasParamicsParserClass parser(_SIAS_PARAMICS_2010, profiles);
  parser.ReadVehicleText(std::string_view(reinterpret_cast<const char*>(aData), aSize));
  parser.ParseText("Timestamp,Tag number,Vehicle Type,Section Number\n1,1,1,1\n1,2,2,2\n2,3,3,3\n", simulation);
  return 0;
}
