// Device libraries loaded at run time. A library named as the vendor ships
// it ("NEREVO_ASWS.dll", "PCANBasic") is the module of that base name in
// the device folder ("<folder>/NEREVO_ASWS.so"), always opened by its full
// path, so the search path of the process never decides which one loads.
//
// Failures never pass for success: a missing library or entry point gives
// a null handle or address and leaves a line in the device log.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

using HMODULE = void*;

// The folder of the device modules. Until it is set: TV_DEVICE_DIR when
// that is set, else "devices" beside the folder of the running executable
// ("<build>/bin/x" looks in "<build>/devices").
ZQ_API void SetDeviceFolder(const std::string& folder);
ZQ_API std::string GetDeviceFolder();

// "NEREVO_ASWS.dll", "TRW_DLL.DLL" and "PCANBasic" give
// "<device folder>/NEREVO_ASWS.so", ".../TRW_DLL.so", ".../PCANBasic.so";
// any folder part of the name is dropped.
ZQ_API std::string DeviceLibraryPath(const std::string& libraryName);

// The module, or nullptr (logged) when it is missing or does not load.
ZQ_API HMODULE LoadDeviceLibrary(const std::string& libraryName);
ZQ_API void FreeDeviceLibrary(HMODULE library);

// The export's address, or nullptr (logged). Decorated C++ names, which
// the GNU linker cannot export as written ("@@" marks a symbol version),
// are looked up under their plain alias (DeviceExportAlias).
ZQ_API void* GetDeviceProcAddress(HMODULE library, const std::string& exportName);

template <class F>
bool GetDeviceProc(HMODULE library, const std::string& exportName, F*& entry) {
  entry = reinterpret_cast<F*>(GetDeviceProcAddress(library, exportName));
  return entry != nullptr;
}

// The name a stand-in exports for a vendor export name: the plain name of
// a decorated one ("?fnGetTRW_Status@@YAHXZ" -> "fnGetTRW_Status"), any
// other name unchanged.
ZQ_API std::string DeviceExportAlias(const std::string& exportName);

// What went wrong with device libraries lately, oldest first (the last 200
// lines); each line is also written to the standard error stream.
ZQ_API void LogDeviceProblem(const std::string& text);
ZQ_API std::vector<std::string> DeviceLogLines();
ZQ_API void ClearDeviceLog();
