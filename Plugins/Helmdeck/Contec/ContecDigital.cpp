/*
 * Drives a digital I/O board through either of two driver libraries behind one interface.
 * TContecDigitalClass owns a state object whose type is settled by the constructor used: a device
 * name gives the WDM state, a drive and group number the API state. The calls are forwarded to
 * that state, which passes its static device id or handle to the driver through Call. Each mode
 * has its own library, entry table and instance count, so the two can be open side by side. A
 * device must be opened before its bits or ports are used.
 */
#include "ContecDigital.h"

#include "Windows/ZqDeviceLibrary.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqPluginCore/ZqBase.h"

namespace {

// The value fits in 31 bits, so the cast keeps it unchanged and it stays distinct from the success
// code 0.
constexpr uint32_t NO_DRIVER = static_cast<uint32_t>(CONTEC_ERR_NO_DRIVER);

template <class F, class... A>
uint32_t Call(F* entry, A... arguments) {
  // Casting a signed code keeps zero as zero and nonzero as nonzero, so tests against 0 still
  // hold; a negative code shows up as a large number.
  return entry ? static_cast<uint32_t>(entry(arguments...)) : NO_DRIVER;
}

// The entry points of "CDIO.dll".
struct TCdio {
  int32_t (*DioInit)(const char*, int16_t*) = nullptr;
  int32_t (*DioExit)(int16_t) = nullptr;
  int32_t (*DioInpByte)(int16_t, int16_t, uint8_t*) = nullptr;
  int32_t (*DioInpBit)(int16_t, int16_t, uint8_t*) = nullptr;
  int32_t (*DioOutByte)(int16_t, int16_t, uint8_t) = nullptr;
  int32_t (*DioOutBit)(int16_t, int16_t, uint8_t) = nullptr;
};
TCdio CDIO;

// The entry points of "ApiDIO.dll".
struct TApiDio {
  // Some names also occur in "CDIO.dll", but here the device is a 64-bit handle and the numbers
  // are unsigned, so the two tables cannot be exchanged.
  uint32_t (*DioOpen)(int64_t*, uint16_t, uint16_t) = nullptr;
  uint32_t (*DioClose)(int64_t) = nullptr;
  uint32_t (*DioInpByte)(int64_t, uint16_t, uint8_t*) = nullptr;
  uint32_t (*DioOutByte)(int64_t, uint16_t, uint8_t) = nullptr;
  uint32_t (*DioInpBit)(int64_t, uint16_t, uint8_t*) = nullptr;
  uint32_t (*DioOutBit)(int64_t, uint16_t, uint8_t) = nullptr;
};
TApiDio APIDIO;

// Throws in every build, whereas the standard assert vanishes under NDEBUG; callers can rely on
// the condition afterwards.
void Assertion(bool condition, const char* text) {
  if (!condition) throw EZqAssertionFailed(text, __FILE__, __LINE__);
}

}  // namespace

// ------------------------------------------------------------ WDM mode

int16_t WDMContecDigitalStateClass::Id = -1;
void* WDMContecDigitalStateClass::p_Handle = nullptr;
int WDMContecDigitalStateClass::p_Count = 0;

WDMContecDigitalStateClass::WDMContecDigitalStateClass(const std::string& DeviceName) : sDeviceName(DeviceName) {
  // Without a bridge object the library route is the only one.
  if (p_Count == 0 && !GetCOMLibrary() && !p_Handle) {
    p_Handle = LoadDeviceLibrary("CDIO.dll");
    if (p_Handle) {
      GetDeviceProc(p_Handle, "DioInit", CDIO.DioInit);
      GetDeviceProc(p_Handle, "DioExit", CDIO.DioExit);
      GetDeviceProc(p_Handle, "DioInpByte", CDIO.DioInpByte);
      GetDeviceProc(p_Handle, "DioInpBit", CDIO.DioInpBit);
      GetDeviceProc(p_Handle, "DioOutByte", CDIO.DioOutByte);
      GetDeviceProc(p_Handle, "DioOutBit", CDIO.DioOutBit);
    }
  }
  // Counted even when the library did not load, because the destructor counts down in either case.
  // The operations then answer NO_DRIVER.
  ++p_Count;
}

WDMContecDigitalStateClass::~WDMContecDigitalStateClass() {
  if (p_Count > 0) --p_Count;
  if (p_Count == 0 && p_Handle) Finalize();
}

void WDMContecDigitalStateClass::Finalize() {
  // Closing comes first, while DioExit can still be called; the table is cleared before the
  // library is freed so that no stale pointer remains.
  if (Id != -1 && CDIO.DioExit) CDIO.DioExit(Id);
  Id = -1;
  CDIO = TCdio{};
  if (p_Handle) FreeDeviceLibrary(p_Handle);
  p_Handle = nullptr;
}

void WDMContecDigitalStateClass::Assign(const AbstractContecDigitalStateClass& source) {
  // A source in API mode makes the cast throw std::bad_cast. Only the name is copied, and it is
  // read at the next open; a device already open stays as it is.
  sDeviceName = dynamic_cast<const WDMContecDigitalStateClass&>(source).sDeviceName;
}

uint32_t WDMContecDigitalStateClass::DigitalIOOpen() {
  if (!CDIO.DioInit) {
    Id = -1;
    return NO_DRIVER;
  }
  const std::string name = Utf8ToAnsi(sDeviceName);
  const uint32_t code = static_cast<uint32_t>(CDIO.DioInit(name.c_str(), &Id));
  // A failed call may have written to Id, and opened() would take anything but -1 for an open
  // device.
  if (code != 0) Id = -1;
  return code;
}

uint32_t WDMContecDigitalStateClass::DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) {
  // The driver takes a signed number here, so only 0 to 32767 pass unchanged. Val is not touched
  // when the entry point is missing.
  return Call(CDIO.DioInpBit, Id, static_cast<int16_t>(wBitNo), &Val);
}
uint32_t WDMContecDigitalStateClass::DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) {
  return Call(CDIO.DioOutBit, Id, static_cast<int16_t>(wBitNo), Val);
}
uint32_t WDMContecDigitalStateClass::DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) {
  return Call(CDIO.DioInpByte, Id, static_cast<int16_t>(wPortNo), &Val);
}
uint32_t WDMContecDigitalStateClass::DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) {
  return Call(CDIO.DioOutByte, Id, static_cast<int16_t>(wPortNo), Val);
}

uint32_t WDMContecDigitalStateClass::DigitalIOClose() {
  // Closing twice is harmless in this mode and answers 0; the API state throws instead.
  if (Id == -1) return 0;
  const uint32_t code = Call(CDIO.DioExit, Id);
  Id = -1;
  return code;
}

// ------------------------------------------------------------ API mode

int64_t APIContecDigitalStateClass::Handle = -1;
void* APIContecDigitalStateClass::p_Handle = nullptr;
uint8_t APIContecDigitalStateClass::p_Count = 0;

APIContecDigitalStateClass::APIContecDigitalStateClass(uint16_t DriveNo, uint16_t GroupNo)
    : wDriveNo(DriveNo), wGroupNo(GroupNo) {
  // Unlike the WDM state, this one does not ask for a bridge object first.
  if (p_Count == 0 && !p_Handle) {
    p_Handle = LoadDeviceLibrary("ApiDIO.dll");
    if (p_Handle) {
      GetDeviceProc(p_Handle, "DioOpen", APIDIO.DioOpen);
      GetDeviceProc(p_Handle, "DioClose", APIDIO.DioClose);
      GetDeviceProc(p_Handle, "DioInpByte", APIDIO.DioInpByte);
      GetDeviceProc(p_Handle, "DioOutByte", APIDIO.DioOutByte);
      GetDeviceProc(p_Handle, "DioInpBit", APIDIO.DioInpBit);
      GetDeviceProc(p_Handle, "DioOutBit", APIDIO.DioOutBit);
    }
  }
  ++p_Count;
}

APIContecDigitalStateClass::~APIContecDigitalStateClass() {
  if (p_Count > 0) --p_Count;
  if (p_Count == 0 && p_Handle) Finalize();
}

void APIContecDigitalStateClass::Finalize() {
  // Calls the driver directly rather than DigitalIOClose, whose assertion would throw when nothing
  // is open.
  if (Handle != -1 && APIDIO.DioClose) APIDIO.DioClose(Handle);
  Handle = -1;
  APIDIO = TApiDio{};
  if (p_Handle) FreeDeviceLibrary(p_Handle);
  p_Handle = nullptr;
}

namespace {
// Instances still alive when the process ends leave no device open.
struct TDigitalUnitEnd {
  // Both are run whichever mode was used; for a mode never loaded there is nothing to close or
  // free.
  ~TDigitalUnitEnd() {
    WDMContecDigitalStateClass::Finalize();
    APIContecDigitalStateClass::Finalize();
  }
} digitalUnitEnd;
}  // namespace

void APIContecDigitalStateClass::Assign(const AbstractContecDigitalStateClass& source) {
  // The cast comes before either number is changed, so a source of the other mode throws and
  // leaves this object intact.
  const auto& api = dynamic_cast<const APIContecDigitalStateClass&>(source);
  wDriveNo = api.wDriveNo;
  wGroupNo = api.wGroupNo;
}

uint32_t APIContecDigitalStateClass::DigitalIOOpen() {
  // Handle is shared, so this also throws when another API instance holds a device open, even one
  // with a different drive or group.
  Assertion(!opened(), "already opened");
  const uint32_t code = Call(APIDIO.DioOpen, &Handle, wDriveNo, wGroupNo);
  if (code != 0) Handle = -1;
  return code;
}

uint32_t APIContecDigitalStateClass::DigitalIOClose() {
  Assertion(opened(), "already closed");
  const uint32_t code = Call(APIDIO.DioClose, Handle);
  // Cleared whatever the driver answered, so a failed close cannot simply be repeated: the
  // assertion above would throw.
  Handle = -1;
  return code;
}

uint32_t APIContecDigitalStateClass::DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) {
  return Call(APIDIO.DioInpBit, Handle, wBitNo, &Val);
}
uint32_t APIContecDigitalStateClass::DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) {
  return Call(APIDIO.DioOutBit, Handle, wBitNo, Val);
}
uint32_t APIContecDigitalStateClass::DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) {
  return Call(APIDIO.DioInpByte, Handle, wPortNo, &Val);
}
uint32_t APIContecDigitalStateClass::DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) {
  return Call(APIDIO.DioOutByte, Handle, wPortNo, Val);
}

// ------------------------------------------------------------ the board

TContecDigitalClass::TContecDigitalClass(const std::string& DeviceName)
    : FState(std::make_unique<WDMContecDigitalStateClass>(DeviceName)) {}
TContecDigitalClass::TContecDigitalClass(uint16_t DriveNo, uint16_t GroupNo)
    : FState(std::make_unique<APIContecDigitalStateClass>(DriveNo, GroupNo)) {}
// Releasing the state lowers its mode's count, and the last one closes the device and unloads the
// library.
TContecDigitalClass::~TContecDigitalClass() = default;

// FState is open to derived classes, which could leave it empty; this check turns that into an
// exception instead of a null access.
AbstractContecDigitalStateClass& TContecDigitalClass::State() {
  Assertion(FState != nullptr, "please state creation");
  return *FState;
}

void TContecDigitalClass::Assign(const TContecDigitalClass& source) {
  Assertion(source.FState != nullptr, "please state creation");
  // Both boards must be in the same mode, or the state's cast throws std::bad_cast.
  State().Assign(*source.FState);
}
// The driver's code is dropped here, so a caller should ask opened() afterwards or use
// DigitalIOOpen.
void TContecDigitalClass::Open() { DigitalIOOpen(); }
void TContecDigitalClass::Close() { DigitalIOClose(); }

uint32_t TContecDigitalClass::DigitalIOOpen() { return State().DigitalIOOpen(); }
uint32_t TContecDigitalClass::DigitalIOInpBit(uint16_t wBitNo, uint8_t& Val) { return State().DigitalIOInpBit(wBitNo, Val); }
uint32_t TContecDigitalClass::DigitalIOOutBit(uint16_t wBitNo, uint8_t Val) { return State().DigitalIOOutBit(wBitNo, Val); }
uint32_t TContecDigitalClass::DigitalIOInpByte(uint16_t wPortNo, uint8_t& Val) {
  return State().DigitalIOInpByte(wPortNo, Val);
}
uint32_t TContecDigitalClass::DigitalIOOutByte(uint16_t wPortNo, uint8_t Val) {
  return State().DigitalIOOutByte(wPortNo, Val);
}
// Goes round State() so that closing a board without a state answers 0 rather than throwing.
uint32_t TContecDigitalClass::DigitalIOClose() { return FState ? FState->DigitalIOClose() : 0; }
