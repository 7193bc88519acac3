// The base of the CONTEC board wrappers, and how they reach the driver:
// through the vendor's bridge object on 64-bit Windows when it can be made,
// otherwise through the driver libraries, loaded by full path from the
// device folder.
#pragma once

#include <cstdint>

// What a wrapper answers when the driver library or one of its entry
// points is missing. The driver answers 0 for success, so a call that
// could not be made must never look like one.
inline constexpr int32_t CONTEC_ERR_NO_DRIVER = 0x7FFF0001;

struct IContecDriver;

class AbstractContecIOClass {
 public:
  virtual ~AbstractContecIOClass() = default;

  // Windows is 64-bit.
  static bool GetIsX64();
  // The shared bridge object, or none. No bridge is registered on this
  // machine, so the libraries are always used.
  static IContecDriver* GetCOMLibrary();
  static void Initialise();
  static void Finalise();

 private:
  static IContecDriver* p_COMLibrary;
};
