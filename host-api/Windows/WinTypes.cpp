/*
 * Keeps a separate last error for each thread, initially ERROR_SUCCESS.
 */
#include "WinTypes.h"

namespace {
thread_local DWORD theLastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return theLastError; }
void SetLastError(DWORD code) { theLastError = code; }
