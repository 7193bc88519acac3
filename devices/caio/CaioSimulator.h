// The stand-in analog I/O library ("caio.so"): the library's functions over
// simulated units, and the CaioSim functions through which a test or a tour
// sets the units up. A process that loads the library sees two units:
// "AIO000" (8 input channels, 2 output channels and 4 output bits) and
// "AIO001" (4 input channels, no outputs), every channel at 0 V.
//
// Library functions, 0 on success or an error code:
//   AioInit(name, out id)               opens a unit by name
//   AioExit(id)
//   AioSetAiInputMethod(id, method)     method 0 or 1
//   AioGetAiMaxChannels(id, out count)
//   AioSetAiRangeAll(id, range)         range 0 (PM10, +-10 V) to 50
//   AioMultiAiEx(id, count, out volts)  channels 0 to count-1, clamped to the range
//   AioMultiAi, AioSingleAi(Ex)         inputs as 16-bit data (range over 0..65535) or volts
//   AioSetAiRange, AioGetAiRange        one input channel's range
//   AioGetAoMaxChannels(id, out count)
//   AioSetAoRange(All), AioGetAoRange   output ranges
//   AioMultiAo(Ex), AioSingleAo(Ex)     output channels as data or volts
//   AioOutputDoBit(id, bit, value)      one output bit, value 0 or 1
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
  CAIO_DATA_CONVERTING = 21861,     // answered with the data when CaioSimAnswerCall asks it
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
CAIO_API int32_t AioMultiAi(int16_t aId, int16_t aCount, int32_t* aData);
CAIO_API int32_t AioSingleAi(int16_t aId, int16_t aChannel, int32_t* aData);
CAIO_API int32_t AioSingleAiEx(int16_t aId, int16_t aChannel, float* aVolts);
CAIO_API int32_t AioSetAiRange(int16_t aId, int16_t aChannel, int16_t aRange);
CAIO_API int32_t AioGetAiRange(int16_t aId, int16_t aChannel, int16_t* aRange);
CAIO_API int32_t AioGetAoMaxChannels(int16_t aId, int16_t* aChannels);
CAIO_API int32_t AioSetAoRange(int16_t aId, int16_t aChannel, int16_t aRange);
CAIO_API int32_t AioSetAoRangeAll(int16_t aId, int16_t aRange);
CAIO_API int32_t AioGetAoRange(int16_t aId, int16_t aChannel, int16_t* aRange);
CAIO_API int32_t AioMultiAoEx(int16_t aId, int16_t aCount, const float* aVolts);
CAIO_API int32_t AioMultiAo(int16_t aId, int16_t aCount, const int32_t* aData);
CAIO_API int32_t AioSingleAoEx(int16_t aId, int16_t aChannel, float aVolts);
CAIO_API int32_t AioSingleAo(int16_t aId, int16_t aChannel, int32_t aData);
CAIO_API int32_t AioOutputDoBit(int16_t aId, int16_t aBit, int16_t aValue);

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
// A closed unit with output channels (0 to 64) and output bits (0 to 16).
CAIO_API void CaioSimAddOutputUnit(const char* aName, const char* aProduct, int aChannels, int aOutputs, int aBits);
// Every later call of that function does its work and then answers the
// code (CAIO_DATA_CONVERTING, say); 0 clears it.
CAIO_API void CaioSimAnswerCall(const char* aFunction, int32_t aCode);
// AioGetAoMaxChannels reports that count from now on (a board that claims
// more than it has); -1 goes back to the real count. 0 when the unit exists.
CAIO_API int CaioSimReportOutputChannels(const char* aName, int aCount);
// The volts last written to an output channel, the value of an output bit
// (-1 for no such bit).
CAIO_API float CaioSimOutputVoltage(const char* aName, int aChannel);
CAIO_API int CaioSimOutputBit(const char* aName, int aBit);
// Every call since the reset, in order, one line each: the function's name
// and its arguments ("AioExit -1", "AioMultiAoEx 2 0.0000 2.5000"). Writes
// what fits and answers the size the whole text needs.
CAIO_API int CaioSimCallLog(char* aBuffer, int aSize);
CAIO_API void CaioSimClearCallLog();
}
