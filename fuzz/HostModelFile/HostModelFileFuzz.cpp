// Any bytes as a model file: reading must end in one model or an EZqError
// naming the file; a file read imports as one new model, a refused one adds
// none.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HostProject.h"
#include "ModelFile.h"
#include "TerravoxHost.h"
#include "Vcl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::ostringstream log;
  static TTerravoxHost host(log);
  static int imported = 0;
  if (!host.Project() || imported > 1000) {
    host.NewProject("fuzz");
    imported = 0;
  }
  log.str({});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool read = true;
  try {
    ZqReadModelFile(bytes, "fuzz");
  } catch (const EZqError& e) {
    if (std::string(e.what()).find("Model file \"fuzz\" line ") != 0) std::abort();
    read = false;
  }
  TZqHostWorld& world = host.Project()->World();
  const size_t before = world.Models().size() + world.QuakeIIIs().size() + world.FBXScenes().size();
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  const int index = host.Project()->ImportModelFromStream(stream, -1);
  const size_t after = world.Models().size() + world.QuakeIIIs().size() + world.FBXScenes().size();
  if (index > 0) ++imported;
  if (after != before + (index > 0 ? 1 : 0)) std::abort();
  if (index > 0 && !read) std::abort();
  return 0;
}
