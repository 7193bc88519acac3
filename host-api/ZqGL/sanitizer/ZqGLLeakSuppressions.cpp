// Mesa's off-screen library keeps internal allocations of every context it
// has made current, even after the context is destroyed. Under
// LeakSanitizer those would fail every program that draws; they are not
// ours to free. The sanitizer reads this hook from the executable, so the
// GL library hands the file to everything that links it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n"
         "leak:libLLVM\n";
}
