// A module that is no plug-in: it exports nothing the host looks for.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
