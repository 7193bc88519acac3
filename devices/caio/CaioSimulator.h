// The stand-in analog I/O library ("caio.so"): the library's functions over
// simulated units, and the CaioSim functions through which a test or a tour
// sets the units up. A process that loads the library sees two units:
// "AIO000" (8 input channels) and "AIO001" (4 input channels), every
// channel at 0 V.
//
// Library functions, 0 on success or an error code:
//   AioInit(name, out id)               opens a unit by name
//   AioExit(id)
//   AioSetAiInputMethod(id, method)     method 0 or 1
//   AioGetAiMaxChannels(id, out count)
//   AioSetAiRangeAll(id, range)         range 0 (PM10, +-10 V) to 50
//   AioMultiAiEx(id, count, out volts)  channels 0 to count-1, clamped to the range
//   AioQueryDeviceName(index, out name, out product)  buffers of 257 bytes
//   AioGetErrorString(code, out text)   buffer of 256 bytes
#pragma once

#include <cstdint>

// Error codes of the stand-in.
enum : int32_t {
  CAIO_ERR_DEVICE_NAME = 10001,     // no unit of that name
  CAIO_ERR_DEVICE_IN_USE = 10002,   // the unit is open already
  CAIO_ERR_DEVICE_ID = 10003,       // no open unit has that id
  CAIO_ERR_ARGUMENT = 10004,        // input method or range not known
  CAIO_ERR_CHANNEL_COUNT = 10005,   // count below 1 or above the unit's channels
  CAIO_ERR_NO_DEVICE = 10006,       // no unit at that index
  CAIO_ERR_NULL_BUFFER = 10007,     // an out argument is missing
};

#define CAIO_API __attribute__((visibility("default")))

extern "C" {
CAIO_API int32_t AioInit(const char* aDeviceName, int16_t* aId);
CAIO_API int32_t AioExit(int16_t aId);
CAIO_API int32_t AioSetAiInputMethod(int16_t aId, int16_t aMethod);
CAIO_API int32_t AioGetAiMaxChannels(int16_t aId, int16_t* aChannels);
CAIO_API int32_t AioSetAiRangeAll(int16_t aId, int16_t aRange);
CAIO_API int32_t AioMultiAiEx(int16_t aId, int16_t aCount, float* aVolts);
CAIO_API int32_t AioQueryDeviceName(int16_t aIndex, char* aDeviceName, char* aDevice);
CAIO_API int32_t AioGetErrorString(int32_t aCode, char* aText);

// Back to the two units of a fresh load, closed, with no failures and no calls counted.
CAIO_API void CaioSimReset();
CAIO_API void CaioSimClearUnits();
// A closed unit; channels 1 to 64.
CAIO_API void CaioSimAddUnit(const char* aName, const char* aProduct, int aChannels);
// 0 when the unit and channel exist.
CAIO_API int CaioSimSetVoltage(const char* aName, int aChannel, float aVolts);
// Every later call of that library function answers the code; 0 clears it.
CAIO_API void CaioSimFailCall(const char* aFunction, int32_t aCode);
// Calls of a library function since the last reset.
CAIO_API int CaioSimCallCount(const char* aFunction);
// The bytes of the name of the last AioInit (zero-terminated, cut to aSize).
CAIO_API void CaioSimLastInitName(char* aBuffer, int aSize);
// 1 while the unit is open.
CAIO_API int CaioSimIsOpen(const char* aName);
}
