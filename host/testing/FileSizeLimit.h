// A write that fails as on a full disk, for tests of what a failed save
// leaves: while a TZqFileSizeLimit lives, this process cannot make a file
// grow past the limit (the write fails with EFBIG instead of raising
// SIGXFSZ). Pipes and terminals are not limited.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

class TZqFileSizeLimit {
 public:
  explicit TZqFileSizeLimit(uint64_t aBytes) {
    getrlimit(RLIMIT_FSIZE, &p_before);
    p_signal = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = p_before;
    limit.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TZqFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &p_before);
    signal(SIGXFSZ, p_signal);
  }
  TZqFileSizeLimit(const TZqFileSizeLimit&) = delete;
  TZqFileSizeLimit& operator=(const TZqFileSizeLimit&) = delete;

 private:
  rlimit p_before{};
  sighandler_t p_signal = SIG_DFL;
};
