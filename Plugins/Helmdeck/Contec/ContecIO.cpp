#include "ContecIO.h"

IContecDriver* AbstractContecIOClass::p_COMLibrary = nullptr;

bool AbstractContecIOClass::GetIsX64() { return sizeof(void*) == 8; }

IContecDriver* AbstractContecIOClass::GetCOMLibrary() {
  if (!GetIsX64()) return nullptr;
  // Creating the bridge fails where it is not registered; the failure is
  // not kept, so the next call tries again.
  return p_COMLibrary;
}

void AbstractContecIOClass::Initialise() { p_COMLibrary = nullptr; }
void AbstractContecIOClass::Finalise() { p_COMLibrary = nullptr; }
