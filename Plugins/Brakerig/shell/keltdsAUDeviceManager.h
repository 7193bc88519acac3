// The analog I/O unit that reads the accelerator pedal: opened by device
// name for analog input at +-10 V on every channel, read 8 channels at a
// time. A library call that fails closes the wrapper (it reads nothing
// until opened again) and shows an error box with the library's text.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "keltdsAUDataType.h"

class keltdsAUDeviceManagerClass : public TObject {
 public:
  keltdsAUDeviceManagerClass() = default;
  // Does not close an open unit.
  ~keltdsAUDeviceManagerClass() override = default;

  const std::string& Name() const { return p_Name; }
  void SetName(const std::string& aValue);
  int32_t ID() const { return p_ID; }
  bool IsActive() const { return GetIsActive(); }
  bool GetIsActive() const { return p_ID != -1; }
  int32_t AiMaxChannels() const { return p_AiMaxChannels; }

  // Opens the unit named Name, closing one open before; for input it sets
  // the input method, learns the channel count and sets +-10 V. True when
  // every step succeeded; a unit opened by a step that later failed is
  // closed again. Output needs nothing of the library here.
  bool InitDevice(bool aInput, bool aOutput);
  // False without calling anything when no unit is open.
  bool ExitDevice();
  // The voltages of the first aCount channels (at most the unit's and 8);
  // the others read 0. On failure all read 0 and the unit is closed.
  bool GetData(int32_t aCount, AIDataType& aValues);

  // The units present, in index order; empty when none.
  static CDAIODeviceNamesType GetAIODeviceNameList();

 private:
  // Runs one library call under the error handling above; aCall answers
  // the library's code. A raised error closes the wrapper unless
  // aKeepIdOnRaise.
  template <class Call>
  bool Guarded(const char* aName, Call aCall, bool aKeepIdOnRaise = false);
  // Releases a unit opened by an InitDevice that failed later, quietly.
  static void Release(int16_t aId);

  std::string p_Name;
  int32_t p_ID = -1;
  int32_t p_AoMaxChannels = 0;
  int32_t p_AiMaxChannels = 0;
};
