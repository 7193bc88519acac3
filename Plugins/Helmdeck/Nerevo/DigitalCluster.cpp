/*
 * Drives the cluster through three library functions looked up at run time. LoadDll comes first,
 * then Open; SetData forwards to the library whether or not a port is open, and SetSpeed, SetRPM
 * and ResetValues go through it. Without the library, Open and SetData return 0.
 */
#include "DigitalCluster.h"

#include <algorithm>
#include <filesystem>

#include "Windows/ZqDeviceLibrary.h"
#include "ZqCore/ZqEncoding.h"

DigitalClusterClass::~DigitalClusterClass() { UnloadDLL(); }

void DigitalClusterClass::LoadDll() {
  if (!std::filesystem::exists(DeviceLibraryPath(DLL_NAME))) return;
  if (!libraryHandle) libraryHandle = LoadDeviceLibrary(DLL_NAME);
  if (!libraryHandle) return;
  GetDeviceProc(libraryHandle, DLL_OPEN, dllOpen);
  GetDeviceProc(libraryHandle, DLL_CLOSE, dllClose);
  GetDeviceProc(libraryHandle, DLL_SET_DATA, dllSetData);
}

void DigitalClusterClass::UnloadDLL() {
  if (libraryHandle) FreeDeviceLibrary(libraryHandle);
  libraryHandle = nullptr;
  dllOpen = nullptr;
  dllClose = nullptr;
  dllSetData = nullptr;
}

int32_t DigitalClusterClass::Open(const std::string& port) {
  Close();
  if (!dllOpen) return 0;
  std::string ansiPort = Utf8ToAnsi(port);
  int32_t result = dllOpen(ansiPort.c_str());
  // Only a result of 1 counts as open. ResetValues can run before p_opened is set because SetData
  // does not test that flag.
  if (result == 1) {
    ResetValues();
    p_opened = true;
  }
  return result;
}

void DigitalClusterClass::Close() {
  // Resets while the port is still open; after dllClose the values would no longer have a port to
  // go to.
  if (p_opened) ResetValues();
  p_opened = false;
  if (dllClose) dllClose();
}

int32_t DigitalClusterClass::SetData(int32_t index, int32_t value) {
  return dllSetData ? dllSetData(index, value) : 0;
}

void DigitalClusterClass::SetSpeed(int32_t value) {
  SetData(SPEED_INDEX, std::clamp(value, MIN_SPEED, MAX_SPEED));
}

void DigitalClusterClass::SetRPM(int32_t value) { SetData(RPM_INDEX, std::clamp(value, MIN_RPM, MAX_RPM)); }

void DigitalClusterClass::ResetValues() {
  SetSpeed(0);
  SetRPM(0);
  for (int32_t lamp = LAMP_PANEL_INDEX; lamp <= LAMP_HIGH_BEAM_INDEX; ++lamp) SetData(lamp, 0);
  SetData(GEAR_INDEX, 0);
  SetData(INDICATOR_INDEX, 0);
  // The blink gain goes back to 2, not to 0.
  SetData(INDICATOR_BLINK_SPEED_GAIN, DEFAULT_INDICATOR_BLINK_SPEED_GAIN);
}
