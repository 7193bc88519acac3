// The analog I/O library's constants and functions. The library ("caio.so")
// is loaded from the device folder at its first use, not with the plug-in,
// so Brakerig loads without it.
#pragma once

#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqBase.h"

// Range code of +-10 V.
constexpr int16_t PM10 = 0;

// Every function answers 0 on success, else an error code.
struct TkeltdsAioFunctions {
  int32_t (*AioInit)(const char* aDeviceName, int16_t* aId);
  int32_t (*AioExit)(int16_t aId);
  int32_t (*AioSetAiInputMethod)(int16_t aId, int16_t aMethod);
  int32_t (*AioGetAiMaxChannels)(int16_t aId, int16_t* aChannels);
  int32_t (*AioSetAiRangeAll)(int16_t aId, int16_t aRange);
  int32_t (*AioMultiAiEx)(int16_t aId, int16_t aCount, float* aVolts);
  // Buffers of 257 bytes.
  int32_t (*AioQueryDeviceName)(int16_t aIndex, char* aDeviceName, char* aDevice);
  // A buffer of 256 bytes.
  int32_t (*AioGetErrorString)(int32_t aCode, char* aText);
};

class EkeltdsAioLibraryError : public EZqError {
 public:
  using EZqError::EZqError;
};

// The library's full path in the host's device folder.
std::string keltdsAioLibraryPath();

// The functions, loading the library on first use. Raises
// EkeltdsAioLibraryError naming the file when it cannot be loaded or lacks
// a function; a later call tries again. A change of device folder loads
// the library of the new folder at the next call.
const TkeltdsAioFunctions& keltdsAioLibrary();
