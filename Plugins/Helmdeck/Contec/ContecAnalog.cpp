/*
 * Lets several objects share one analog board through the driver library "caio.dll". The first
 * ContecAnalogClass loads the library and fills the table CAIO; Open then keeps the driver's
 * device id in the static Analog_Id, and the board operations hand that id on through Call.
 * Opening or closing through one instance therefore does so for all of them. The last destructor,
 * or analogUnitEnd at process end, closes the device and unloads the library. The range lookups
 * need no driver, only the table RANGES.
 */
#include "ContecAnalog.h"

#include <array>
#include <cstdint>

#include "Vcl/Strings.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqCore/ZqEncoding.h"

namespace {

// Bounds are in the unit shown in the text, so P20MA runs from 0 to 20 milliamps, not volts.
struct TRange {
  int16_t code;
  const char* text;
  float minimum, maximum;
};
// The position here is the list row. Rows 0 to 14 equal their codes, but row 15 is P10 with code
// 50 and row 30 is P1TO5 with code 150, so reordering changes what a row number means.
// CONTEC_RANGE_COUNT must grow with the table: with too few entries the rest would be zeroed, with
// code 0 and no text.
constexpr std::array<TRange, CONTEC_RANGE_COUNT> RANGES{{
    {PM10, "\u00B110V", -10, 10},          {PM5, "\u00B15V", -5, 5},
    {PM25, "\u00B12.5V", -2.5f, 2.5f},      {PM125, "\u00B11.25V", -1.25f, 1.25f},
    {PM1, "\u00B11V", -1, 1},              {PM0625, "\u00B10.625V", -0.625f, 0.625f},
    {PM05, "\u00B10.5V", -0.5f, 0.5f},      {PM03125, "\u00B10.3125V", -0.3125f, 0.3125f},
    {PM025, "\u00B10.25V", -0.25f, 0.25f},  {PM0125, "\u00B10.125V", -0.125f, 0.125f},
    {PM01, "\u00B10.1V", -0.1f, 0.1f},      {PM005, "\u00B10.05V", -0.05f, 0.05f},
    {PM0025, "\u00B10.025V", -0.025f, 0.025f}, {PM00125, "\u00B10.0125V", -0.0125f, 0.0125f},
    {PM001, "\u00B10.01V", -0.01f, 0.01f},
    {P10, "0\uFF5E10V", 0, 10},            {P5, "0\uFF5E5V", 0, 5},
    {P4095, "0\uFF5E4.095V", 0, 4.095f},    {P25, "0\uFF5E2.5V", 0, 2.5f},
    {P125, "0\uFF5E1.25V", 0, 1.25f},       {P1, "0\uFF5E1V", 0, 1},
    {P05, "0\uFF5E0.5V", 0, 0.5f},          {P025, "0\uFF5E0.25V", 0, 0.25f},
    {P01, "0\uFF5E0.1V", 0, 0.1f},          {P005, "0\uFF5E0.05V", 0, 0.05f},
    {P0025, "0\uFF5E0.025V", 0, 0.025f},    {P00125, "0\uFF5E0.0125V", 0, 0.0125f},
    {P001, "0\uFF5E0.01V", 0, 0.01f},
    {P20MA, "0\uFF5E20mA", 0, 20},         {P4TO20MA, "4\uFF5E20mA", 4, 20},
    {P1TO5, "1\uFF5E5V", 1, 5},
}};

// The entry points of "caio.dll", none until found.
struct TCaio {
  // These signatures must match the library's own; the compiler cannot check a pointer that is
  // looked up by name at run time.
  int32_t (*AioInit)(const char*, int16_t*) = nullptr;
  int32_t (*AioExit)(int16_t) = nullptr;
  int32_t (*AioGetErrorString)(int32_t, char*) = nullptr;
  int32_t (*AioMultiAi)(int16_t, int16_t, int32_t*) = nullptr;
  int32_t (*AioMultiAiEx)(int16_t, int16_t, float*) = nullptr;
  int32_t (*AioGetAiMaxChannels)(int16_t, int16_t*) = nullptr;
  int32_t (*AioSetAiRange)(int16_t, int16_t, int16_t) = nullptr;
  int32_t (*AioSetAiRangeAll)(int16_t, int16_t) = nullptr;
  int32_t (*AioGetAiRange)(int16_t, int16_t, int16_t*) = nullptr;
  int32_t (*AioMultiAo)(int16_t, int16_t, const int32_t*) = nullptr;
  int32_t (*AioMultiAoEx)(int16_t, int16_t, const float*) = nullptr;
  int32_t (*AioGetAoMaxChannels)(int16_t, int16_t*) = nullptr;
  int32_t (*AioSetAoRange)(int16_t, int16_t, int16_t) = nullptr;
  int32_t (*AioSetAoRangeAll)(int16_t, int16_t) = nullptr;
  int32_t (*AioGetAoRange)(int16_t, int16_t, int16_t*) = nullptr;
  int32_t (*AioOutputDoBit)(int16_t, int16_t, int16_t) = nullptr;
  int32_t (*AioSingleAi)(int16_t, int16_t, int32_t*) = nullptr;
  int32_t (*AioSingleAiEx)(int16_t, int16_t, float*) = nullptr;
  int32_t (*AioSingleAo)(int16_t, int16_t, int32_t) = nullptr;
  int32_t (*AioSingleAoEx)(int16_t, int16_t, float) = nullptr;
};
TCaio CAIO;

// Names and members are paired by hand. AioMultiAi and AioSingleAi have the same signature, for
// example, so swapping them would still compile.
void FindEntryPoints(HMODULE library) {
  GetDeviceProc(library, "AioInit", CAIO.AioInit);
  GetDeviceProc(library, "AioExit", CAIO.AioExit);
  GetDeviceProc(library, "AioGetErrorString", CAIO.AioGetErrorString);
  GetDeviceProc(library, "AioMultiAi", CAIO.AioMultiAi);
  GetDeviceProc(library, "AioMultiAiEx", CAIO.AioMultiAiEx);
  GetDeviceProc(library, "AioGetAiMaxChannels", CAIO.AioGetAiMaxChannels);
  GetDeviceProc(library, "AioSetAiRange", CAIO.AioSetAiRange);
  GetDeviceProc(library, "AioSetAiRangeAll", CAIO.AioSetAiRangeAll);
  GetDeviceProc(library, "AioGetAiRange", CAIO.AioGetAiRange);
  GetDeviceProc(library, "AioMultiAo", CAIO.AioMultiAo);
  GetDeviceProc(library, "AioMultiAoEx", CAIO.AioMultiAoEx);
  GetDeviceProc(library, "AioGetAoMaxChannels", CAIO.AioGetAoMaxChannels);
  GetDeviceProc(library, "AioSetAoRange", CAIO.AioSetAoRange);
  GetDeviceProc(library, "AioSetAoRangeAll", CAIO.AioSetAoRangeAll);
  GetDeviceProc(library, "AioGetAoRange", CAIO.AioGetAoRange);
  GetDeviceProc(library, "AioOutputDoBit", CAIO.AioOutputDoBit);
  GetDeviceProc(library, "AioSingleAi", CAIO.AioSingleAi);
  GetDeviceProc(library, "AioSingleAiEx", CAIO.AioSingleAiEx);
  GetDeviceProc(library, "AioSingleAo", CAIO.AioSingleAo);
  GetDeviceProc(library, "AioSingleAoEx", CAIO.AioSingleAoEx);
}

// The entry point called with the arguments, or the missing-driver code.
template <class F, class... A>
int32_t Call(F* entry, A... arguments) {
  // Arguments are copied, so results come back through pointers. Without an entry point nothing is
  // written there and the caller's variables keep their old values.
  return entry ? entry(arguments...) : CONTEC_ERR_NO_DRIVER;
}

}  // namespace

bool GetRangeByMacro(int16_t code, float& minimum, float& maximum) {
  for (const TRange& r : RANGES)
    if (r.code == code) {
      minimum = r.minimum;
      maximum = r.maximum;
      return true;
    }
  // A miss overwrites the outputs too, so test the result before dividing by the span, which is
  // then 0.
  minimum = maximum = 0;
  return false;
}

void AnalogRangeStringMacro(TStrings& list) {
  // The object is the code itself packed into a pointer, never to be dereferenced or freed. PM10
  // has code 0 and so gives a null object, which does not mean that the code is absent.
  for (const TRange& r : RANGES) list.AddObject(r.text, reinterpret_cast<TObject*>(static_cast<intptr_t>(r.code)));
}

int16_t GetRangeMacroByItemIndex(int index) {
  // The -1 is not a range code, and SetAiRange and its relatives pass on what they get, so test
  // for it first.
  return index >= 0 && index < CONTEC_RANGE_COUNT ? RANGES[static_cast<size_t>(index)].code : int16_t{-1};
}

// The inverse of GetRangeMacroByItemIndex: code 101 gives row 29, and row 29 gives 101 again.
int GetItemIndexByRangeMacro(int16_t code) {
  for (size_t i = 0; i < RANGES.size(); ++i)
    if (RANGES[i].code == code) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------------ the board

int16_t ContecAnalogClass::Analog_Id = -1;
void* ContecAnalogClass::p_CAIOHandle = nullptr;
int ContecAnalogClass::p_ReferenceCount = 0;

ContecAnalogClass::ContecAnalogClass(const std::string& DeviceName) : sDeviceName(DeviceName) {
  // Tested before the count goes up, so only the first instance tries to load. If that fails,
  // later instances do not retry until the count has been back to 0.
  if (p_ReferenceCount == 0) AssignedFunctions();
  ++p_ReferenceCount;
}

ContecAnalogClass::~ContecAnalogClass() {
  if (p_ReferenceCount > 0) --p_ReferenceCount;
  // Once the library is gone nothing could close the device any more.
  if (p_ReferenceCount == 0 && p_CAIOHandle) AnalogFinalize();
}

void ContecAnalogClass::AnalogFinalize() {
  // The order matters: the device is closed while the entry point is still valid, and the table is
  // emptied before the library goes, so that Call cannot jump into unloaded code. A second run
  // finds everything reset and does nothing.
  if (Analog_Id != -1 && CAIO.AioExit) CAIO.AioExit(Analog_Id);
  Analog_Id = -1;
  CAIO = TCaio{};
  if (p_CAIOHandle) FreeDeviceLibrary(p_CAIOHandle);
  p_CAIOHandle = nullptr;
}

namespace {
// Instances still alive when the process ends leave no device open.
struct TAnalogUnitEnd {
  // An instance destroyed after this finds no library handle and skips its own finalizing; calls
  // made through it answer CONTEC_ERR_NO_DRIVER.
  ~TAnalogUnitEnd() { ContecAnalogClass::AnalogFinalize(); }
} analogUnitEnd;
}  // namespace

void ContecAnalogClass::AssignedFunctions() {
  // Without a bridge object the library route is the only one.
  if (GetCOMLibrary() || p_CAIOHandle) return;
  p_CAIOHandle = LoadDeviceLibrary("caio.dll");
  if (p_CAIOHandle) FindEntryPoints(p_CAIOHandle);
}

int32_t ContecAnalogClass::Open() {
  const std::string name = Utf8ToAnsi(sDeviceName);
  const int32_t code = Call(CAIO.AioInit, name.c_str(), &Analog_Id);
  // opened() looks only at the id, so whatever a failed call may have left there is replaced by
  // -1.
  if (code != 0) Analog_Id = -1;
  return code;
}

int32_t ContecAnalogClass::Close() {
  const int32_t code = Call(CAIO.AioExit, Analog_Id);
  // The id is forgotten even when the driver reports an error, so opened() is false afterwards for
  // every instance.
  Analog_Id = -1;
  return code;
}

int32_t ContecAnalogClass::GetErrorString(int32_t ErrorCode, std::string& ErrorString) {
  std::array<char, 256> buffer{};
  const int32_t code = Call(CAIO.AioGetErrorString, ErrorCode, buffer.data());
  // Ends the text inside the buffer for the conversion, even if the last byte was written. The
  // returned code tells whether the lookup worked; it is not ErrorCode.
  buffer.back() = '\0';
  ErrorString = code == 0 ? AnsiToUtf8(buffer.data()) : std::string();
  return code;
}

// The array's length is not checked here or in the other Multi calls; the caller must provide at
// least as many elements as channels.
int32_t ContecAnalogClass::MultiAi(int16_t channels, int32_t* data) {
  return Call(CAIO.AioMultiAi, Analog_Id, channels, data);
}
int32_t ContecAnalogClass::MultiAiEx(int16_t channels, float* volts) {
  return Call(CAIO.AioMultiAiEx, Analog_Id, channels, volts);
}
// Check the code before using channels: without a driver the reference is left as it was.
int32_t ContecAnalogClass::GetAiMaxChannels(int16_t& channels) {
  return Call(CAIO.AioGetAiMaxChannels, Analog_Id, &channels);
}
int32_t ContecAnalogClass::SetAiRange(int16_t channel, int16_t range) {
  return Call(CAIO.AioSetAiRange, Analog_Id, channel, range);
}
int32_t ContecAnalogClass::SetAiRangeAll(int16_t range) { return Call(CAIO.AioSetAiRangeAll, Analog_Id, range); }
// The code read back can go to GetRangeByMacro for its bounds or to GetItemIndexByRangeMacro for
// its list row.
int32_t ContecAnalogClass::GetAiRange(int16_t channel, int16_t& range) {
  return Call(CAIO.AioGetAiRange, Analog_Id, channel, &range);
}
int32_t ContecAnalogClass::MultiAo(int16_t channels, const int32_t* data) {
  return Call(CAIO.AioMultiAo, Analog_Id, channels, data);
}
int32_t ContecAnalogClass::MultiAoEx(int16_t channels, const float* volts) {
  return Call(CAIO.AioMultiAoEx, Analog_Id, channels, volts);
}
int32_t ContecAnalogClass::GetAoMaxChannels(int16_t& channels) {
  return Call(CAIO.AioGetAoMaxChannels, Analog_Id, &channels);
}
int32_t ContecAnalogClass::SetAoRange(int16_t channel, int16_t range) {
  return Call(CAIO.AioSetAoRange, Analog_Id, channel, range);
}
int32_t ContecAnalogClass::SetAoRangeAll(int16_t range) { return Call(CAIO.AioSetAoRangeAll, Analog_Id, range); }
int32_t ContecAnalogClass::GetAoRange(int16_t channel, int16_t& range) {
  return Call(CAIO.AioGetAoRange, Analog_Id, channel, &range);
}
int32_t ContecAnalogClass::OutputDoBit(int16_t bit, int16_t value) {
  return Call(CAIO.AioOutputDoBit, Analog_Id, bit, value);
}
int32_t ContecAnalogClass::SingleAi(int16_t channel, int32_t& data) {
  return Call(CAIO.AioSingleAi, Analog_Id, channel, &data);
}
int32_t ContecAnalogClass::SingleAiEx(int16_t channel, float& volts) {
  return Call(CAIO.AioSingleAiEx, Analog_Id, channel, &volts);
}
int32_t ContecAnalogClass::SingleAo(int16_t channel, int32_t data) {
  return Call(CAIO.AioSingleAo, Analog_Id, channel, data);
}
int32_t ContecAnalogClass::SingleAoEx(int16_t channel, float volts) {
  return Call(CAIO.AioSingleAoEx, Analog_Id, channel, volts);
}
