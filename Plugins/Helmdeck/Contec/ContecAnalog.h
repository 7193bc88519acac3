// The CONTEC analog I/O board ("caio.dll"): one open device shared by every
// instance, the board's range codes, and the twenty driver operations. Each
// answers the driver's code (0 for success), CONTEC_ERR_NO_DRIVER when the
// library or the entry point is missing.
#pragma once

#include <cstdint>
#include <string>

#include "ContecIO.h"

class TStrings;

// The driver's range codes.
enum : int16_t {
  PM10 = 0, PM5 = 1, PM25 = 2, PM125 = 3, PM1 = 4, PM0625 = 5, PM05 = 6, PM03125 = 7, PM025 = 8, PM0125 = 9,
  PM01 = 10, PM005 = 11, PM0025 = 12, PM00125 = 13, PM001 = 14,
  P10 = 50, P5 = 51, P4095 = 52, P25 = 53, P125 = 54, P1 = 55, P05 = 56, P025 = 57, P01 = 58, P005 = 59,
  P0025 = 60, P00125 = 61, P001 = 62,
  P20MA = 100, P4TO20MA = 101, P1TO5 = 150
};
inline constexpr int CONTEC_RANGE_COUNT = 31;

// The bounds of a range code; false with 0 and 0 for a code not known.
bool GetRangeByMacro(int16_t code, float& minimum, float& maximum);
// Adds the 31 range texts in table order, each with its code as the object.
void AnalogRangeStringMacro(TStrings& list);
// The code of a list row; -1 outside 0..30.
int16_t GetRangeMacroByItemIndex(int index);
// The list row of a code; -1 for a code not known.
int GetItemIndexByRangeMacro(int16_t code);

class ContecAnalogClass : public AbstractContecIOClass {
 public:
  explicit ContecAnalogClass(const std::string& DeviceName);
  // The last instance closes a device still open before the library goes.
  ~ContecAnalogClass() override;
  ContecAnalogClass(const ContecAnalogClass&) = delete;
  ContecAnalogClass& operator=(const ContecAnalogClass&) = delete;

  void Assign(const ContecAnalogClass& source) { sDeviceName = source.sDeviceName; }
  const std::string& GetDeviceName() const { return sDeviceName; }
  int32_t Open();
  int32_t Close();
  bool opened() const { return Analog_Id != -1; }
  int32_t GetErrorString(int32_t ErrorCode, std::string& ErrorString);

  int32_t MultiAi(int16_t channels, int32_t* data);
  int32_t MultiAiEx(int16_t channels, float* volts);
  int32_t GetAiMaxChannels(int16_t& channels);
  int32_t SetAiRange(int16_t channel, int16_t range);
  int32_t SetAiRangeAll(int16_t range);
  int32_t GetAiRange(int16_t channel, int16_t& range);
  int32_t MultiAo(int16_t channels, const int32_t* data);
  int32_t MultiAoEx(int16_t channels, const float* volts);
  int32_t GetAoMaxChannels(int16_t& channels);
  int32_t SetAoRange(int16_t channel, int16_t range);
  int32_t SetAoRangeAll(int16_t range);
  int32_t GetAoRange(int16_t channel, int16_t& range);
  int32_t OutputDoBit(int16_t bit, int16_t value);
  int32_t SingleAi(int16_t channel, int32_t& data);
  int32_t SingleAiEx(int16_t channel, float& volts);
  int32_t SingleAo(int16_t channel, int32_t data);
  int32_t SingleAoEx(int16_t channel, float volts);

  // Process-wide state, for the tests.
  static int GetReferenceCount() { return p_ReferenceCount; }
  static bool LibraryLoaded() { return p_CAIOHandle != nullptr; }
  // The unit's end: a device still open is closed, the library unloaded.
  static void AnalogFinalize();

 private:
  std::string sDeviceName;

  static int16_t Analog_Id;
  static void* p_CAIOHandle;
  static int p_ReferenceCount;
  static void AssignedFunctions();
};
