// Any bytes as a rendering-properties ini file: loading never fails, and
// what a save writes loads back to the same properties.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzTempFile.h"
#include "core/CustomShaderSampleRenderingProperty.h"

namespace {

const std::string& FileName() { return FuzzTempFileName("glintwork-ini-fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto store = Create<CustomShaderSampleRenderingPropertyClass>();
  try {
    store->LoadFromIniFile(FileName());
    store->SaveToIniFile(FileName());
  } catch (const EZqAssertionFailed&) {
    std::abort();
  } catch (const EZqError&) {
    return 0;  // a file the ini layer cannot hold or write
  }
  auto back = Create<CustomShaderSampleRenderingPropertyClass>();
  back->LoadFromIniFile(FileName());
  for (int p = 0; p < CustomShaderSampleRenderingPropertyClass::PROPERTY_COUNT; ++p)
    if (!(back->GetProperty(p) == store->GetProperty(p))) std::abort();
  if (back->GetGlobalParametersArray() != store->GetGlobalParametersArray()) std::abort();
  return 0;
}
