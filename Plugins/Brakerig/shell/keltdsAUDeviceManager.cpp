/*
 * Opens, reads and closes the analog unit through the function table that keltdsAioLibrary() hands
 * out. Guarded turns a nonzero code or a raised exception into false and an error box, and
 * normally resets p_ID to -1. InitDevice has to succeed before GetData can return voltages, since
 * p_ID carries the handle from one to the other. Listing the devices needs no open unit.
 */
#include "keltdsAUDeviceManager.h"

#include <algorithm>
#include <array>
#include <exception>

#include "Vcl/Dialogs.h"
#include "keltdsAUAPIAIO.h"
#include "keltdsAUCommonUtils.h"

namespace {

void ShowErrorBox(const std::string& aText) { MessageDlg(aText, mtError, TMsgDlgButtons{mbOK}, 0); }

// The library's text for the code; empty when it has none.
std::string LibraryErrorText(int32_t aCode) {
  // This runs while another error is being reported, so an exception must not escape; the box then
  // shows just the call's name.
  try {
    std::array<char, 256> text{};
    if (keltdsAioLibrary().AioGetErrorString(aCode, text.data()) != 0) return {};
    return AnsiCharsToString(text);
  } catch (const std::exception&) {
    return {};
  }
}

// "AIOInit Failed." CR LF and the library's text.
void ShowFailed(const char* aName, int32_t aCode) {
  ShowErrorBox(std::string(aName) + " Failed.\r\n" + LibraryErrorText(aCode));
}

// "AIOInit Error." CR LF and the error's message.
void ShowRaised(const char* aName, const std::string& aMessage) {
  ShowErrorBox(std::string(aName) + " Error.\r\n" + aMessage);
}

}  // namespace

void keltdsAUDeviceManagerClass::SetName(const std::string& aValue) {
  if (aValue != p_Name) p_Name = aValue;
}

template <class Call>
bool keltdsAUDeviceManagerClass::Guarded(const char* aName, Call aCall, bool aKeepIdOnRaise) {
  int32_t code = 0;
  try {
    code = aCall(keltdsAioLibrary());
  } catch (const std::exception& e) {
    if (!aKeepIdOnRaise) p_ID = -1;
    ShowRaised(aName, e.what());
    return false;
  }
  if (code == 0) return true;
  // The handle is dropped before the box opens. The box is modal but still lets messages through,
  // so a read arriving meanwhile finds no unit and opens no second box.
  p_ID = -1;
  ShowFailed(aName, code);
  return false;
}

void keltdsAUDeviceManagerClass::Release(int16_t aId) {
  try {
    keltdsAioLibrary().AioExit(aId);
  } catch (const std::exception&) {
    // The library that opened the unit is loaded; nothing else can fail here.
  }
}

bool keltdsAUDeviceManagerClass::InitDevice(bool aInput, bool /*aOutput*/) {
  if (GetIsActive()) ExitDevice();
  int16_t id = -1;
  const std::array<char, 256> name = StringToAnsiChars(p_Name);
  if (!Guarded("AIOInit", [&](const TkeltdsAioFunctions& f) { return f.AioInit(name.data(), &id); }))
    return false;
  p_ID = id;
  if (!aInput) return true;
  int16_t channels = 0;
  if (!Guarded("AIOSetAiInputMethod",
               [&](const TkeltdsAioFunctions& f) { return f.AioSetAiInputMethod(id, 0); }) ||
      !Guarded("AIOGetAiMaxChannels",
               [&](const TkeltdsAioFunctions& f) { return f.AioGetAiMaxChannels(id, &channels); })) {
    // Guarded has already set p_ID to -1, so the handle has to come from the local id.
    Release(id);
    return false;
  }
  p_AiMaxChannels = channels;
  if (!Guarded("AIOSetAiRangeAll", [&](const TkeltdsAioFunctions& f) { return f.AioSetAiRangeAll(id, PM10); })) {
    Release(id);
    return false;
  }
  return true;
}

bool keltdsAUDeviceManagerClass::ExitDevice() {
  if (!GetIsActive()) return false;
  const auto id = static_cast<int16_t>(p_ID);
  // A raised error skips the reset in the lambda and, through the last argument, the one in
  // Guarded, so the unit still counts as open and ExitDevice can be tried again.
  return Guarded("AIOExit", [&](const TkeltdsAioFunctions& f) {
    int32_t code = f.AioExit(id);
    p_ID = -1;
    return code;
  }, true);
}

bool keltdsAUDeviceManagerClass::GetData(int32_t aCount, AIDataType& aValues) {
  // The library writes count floats: never more than the buffer holds.
  const int32_t count = std::min({aCount, p_AiMaxChannels, static_cast<int32_t>(AIDataType().size())});
  if (!GetIsActive()) return false;
  // Asked for 8 values on a unit with 4 channels, count is 4 and elements 4 to 7 keep these zeros.
  AIDataType buffer{};
  const auto id = static_cast<int16_t>(p_ID);
  if (!Guarded("AIOMultiAiEx", [&](const TkeltdsAioFunctions& f) {
        return f.AioMultiAiEx(id, static_cast<int16_t>(count), buffer.data());
      })) {
    aValues.fill(0);
    return false;
  }
  aValues = buffer;
  return true;
}

CDAIODeviceNamesType keltdsAUDeviceManagerClass::GetAIODeviceNameList() {
  CDAIODeviceNamesType list;
  try {
    const TkeltdsAioFunctions& f = keltdsAioLibrary();
    // The first index the library rejects ends the list; the bound keeps the 16-bit index from
    // overflowing.
    for (int16_t index = 0; index < INT16_MAX; ++index) {
      std::array<char, 257> name{};
      std::array<char, 257> device{};
      if (f.AioQueryDeviceName(index, name.data(), device.data()) != 0) break;
      list.push_back({AnsiCharsToString(name), AnsiCharsToString(device)});
    }
  } catch (const std::exception& e) {
    ShowRaised("AIOQueryDeviceName", e.what());
  }
  return list;
}
