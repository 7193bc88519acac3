/*
 * Loads the analog I/O library at run time and hands out a table of its functions. The table and
 * the path it came from are shared by the process and change together under one mutex, which is
 * also held during loading.
 */
#include "keltdsAUAPIAIO.h"

#include "Windows/ZqDeviceLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace {

std::mutex gLibraryCS;
std::optional<TkeltdsAioFunctions> gFunctions;
std::string gLoadedPath;  // where gFunctions come from

// F is deduced from the table's field, so the symbol gets that field's signature; nothing checks
// it against the library.
template <class F>
void Bind(void* aHandle, const char* aName, F*& aFunction, const std::string& aPath) {
  void* symbol = dlsym(aHandle, aName);
  if (!symbol) throw EkeltdsAioLibraryError("The function " + std::string(aName) + " is missing from " + aPath);
  aFunction = reinterpret_cast<F*>(symbol);
}

}  // namespace

std::string keltdsAioLibraryPath() { return DeviceLibraryPath("caio"); }

const TkeltdsAioFunctions& keltdsAioLibrary() {
  const std::string path = keltdsAioLibraryPath();
  std::lock_guard lock(gLibraryCS);
  if (gFunctions && gLoadedPath == path) return *gFunctions;
  // Kept loaded for the life of the process, as a linked library would be.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when called and may answer null, so it is called once and its
    // result tested.
    const char* why = dlerror();
    throw EkeltdsAioLibraryError("Cannot load the analog I/O library " + path + ": " +
                                 (why ? why : "unknown reason"));
  }
  // Filled locally and published only when every function is bound, so a failure leaves the
  // earlier table in place.
  TkeltdsAioFunctions f{};
  try {
    Bind(handle, "AioInit", f.AioInit, path);
    Bind(handle, "AioExit", f.AioExit, path);
    Bind(handle, "AioSetAiInputMethod", f.AioSetAiInputMethod, path);
    Bind(handle, "AioGetAiMaxChannels", f.AioGetAiMaxChannels, path);
    Bind(handle, "AioSetAiRangeAll", f.AioSetAiRangeAll, path);
    Bind(handle, "AioMultiAiEx", f.AioMultiAiEx, path);
    Bind(handle, "AioQueryDeviceName", f.AioQueryDeviceName, path);
    Bind(handle, "AioGetErrorString", f.AioGetErrorString, path);
  } catch (...) {
    dlclose(handle);
    throw;
  }
  gFunctions = f;
  gLoadedPath = path;
  return *gFunctions;
}
