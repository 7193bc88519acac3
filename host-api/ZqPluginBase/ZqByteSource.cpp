#include "ZqPluginBase/ZqByteSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

#include "ZqPluginBase/ZqFileMapping.h"

IZqByteSource::~IZqByteSource() = default;

const ZqWholeBytes* IZqByteSource::Whole() { return nullptr; }

std::span<const uint8_t> ZqMemoryByteSource::View(uint64_t aOffset, size_t aLength) {
  if (aOffset >= p_Bytes.size()) return {};
  size_t offset = aOffset;
  return std::span<const uint8_t>(p_Bytes).subspan(offset, std::min(aLength, p_Bytes.size() - offset));
}

const ZqWholeBytes* ZqMemoryByteSource::Whole() {
  if (!p_Whole) p_Whole = std::make_unique<ZqWholeBytes>(p_Bytes.data(), p_Bytes.size(), false);
  return p_Whole.get();
}

namespace {

std::string SystemReason() { return std::strerror(errno); }

size_t PageSize() {
  static const size_t size = [] {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

// A file cut short by another program takes the pages past its new end out
// of every mapping of it, and touching them raises SIGBUS. Mapped bytes are
// therefore only ever copied out under a guard that turns the fault into a
// failed copy; other bus errors go to whoever handled them before.
// Volatile: only the signal handler reads the guard, so the optimiser would
// otherwise drop the store made before the copy as dead.
thread_local sigjmp_buf* volatile t_CopyGuard = nullptr;
struct sigaction g_PreviousBusError;

void OnBusError(int aSignal, siginfo_t* aInfo, void* aContext) {
  if (t_CopyGuard) siglongjmp(*t_CopyGuard, 1);
  const struct sigaction& previous = g_PreviousBusError;
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) return previous.sa_sigaction(aSignal, aInfo, aContext);
  } else if (previous.sa_handler == SIG_IGN) {
    return;
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr) {
    return previous.sa_handler(aSignal);
  }
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

void InstallBusErrorGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_PreviousBusError);
  });
}

// The guards save no signal mask (a system call each time a guard is set):
// a fault leaves SIGBUS blocked by its handler, and is unblocked here.
void UnblockBusError() {
  sigset_t bus;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
}

bool GuardedCopy(void* aTarget, const void* aSource, size_t aCount) {
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) {
    t_CopyGuard = nullptr;
    UnblockBusError();
    return false;
  }
  t_CopyGuard = &guard;
  // Keeps the copy between arming and disarming the guard.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(aTarget, aSource, aCount);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_CopyGuard = nullptr;
  return true;
}

// aUse on the bytes, under the same guard.
bool GuardedUse(const uint8_t* aBytes, size_t aLength, ZqWholeBytes::UseProc aUse, void* aContext) {
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) {
    t_CopyGuard = nullptr;
    UnblockBusError();
    return false;
  }
  t_CopyGuard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  aUse(aBytes, aLength, aContext);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_CopyGuard = nullptr;
  return true;
}

}  // namespace

bool ZqWholeBytes::Use(uint64_t aOffset, size_t aLength, UseProc aUse, void* aContext) const {
  if (aOffset > p_Size || aLength > p_Size - aOffset) return false;
  if (aLength == 0) return true;
  if (!p_Mapped) {
    aUse(p_Data + aOffset, aLength, aContext);
    return true;
  }
  return GuardedUse(p_Data + aOffset, aLength, aUse, aContext);
}

void ZqWholeBytes::Release(uint64_t aOffset, uint64_t aLength) const {
  if (!p_Mapped || aOffset >= p_Size) return;
  const uint64_t end = std::min(p_Size, aOffset + aLength);
  // The mapping starts on a page; only pages wholly inside go.
  const uint64_t first = (aOffset + PageSize() - 1) / PageSize() * PageSize();
  const uint64_t last = end == p_Size ? end : end / PageSize() * PageSize();
  if (last <= first) return;
  // Read-only private pages: dropping them loses nothing, the file has them.
  ::madvise(const_cast<uint8_t*>(p_Data) + first, last - first, MADV_DONTNEED);
}

ZqMappedFileByteSource::ZqMappedFileByteSource(const std::string& aFileName, bool aSequential)
    : p_FileName(aFileName), p_Sequential(aSequential) {
  InstallBusErrorGuard();
  p_Handle = ::open(aFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (p_Handle < 0)
    throw EZqFileMappingError(ZqFileMappingErrorType::_fmeOpenFailed,
                              "Cannot open '" + aFileName + "': " + SystemReason());
  struct stat info;
  std::string reason;
  if (::fstat(p_Handle, &info) != 0)
    reason = SystemReason();
  else if (S_ISDIR(info.st_mode))
    reason = "it is a folder";
  else if (!S_ISREG(info.st_mode))
    reason = "it is not a regular file";
  if (!reason.empty()) {
    ::close(p_Handle);
    p_Handle = -1;
    throw EZqFileMappingError(ZqFileMappingErrorType::_fmeOpenFailed,
                              "Cannot open '" + aFileName + "': " + reason);
  }
}

ZqMappedFileByteSource::~ZqMappedFileByteSource() {
  Unmap();
  if (p_WholeMap) ::munmap(p_WholeMap, p_WholeLength);
  if (p_Handle >= 0) ::close(p_Handle);
}

uint64_t ZqMappedFileByteSource::GetSize() {
  struct stat info;
  if (::fstat(p_Handle, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void ZqMappedFileByteSource::Unmap() {
  if (p_Map) ::munmap(p_Map, p_MapLength);
  p_Map = nullptr;
  p_MapLength = 0;
}

std::span<const uint8_t> ZqMappedFileByteSource::View(uint64_t aOffset, size_t aLength) {
  Unmap();
  // The window never reaches past the size the file has now.
  uint64_t size = GetSize();
  if (aOffset >= size || aLength == 0) return {};
  uint64_t length = std::min<uint64_t>(aLength, size - aOffset);
  uint64_t start = aOffset - aOffset % PageSize();
  size_t mapLength = aOffset - start + length;
  void* map = ::mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE, p_Handle, static_cast<off_t>(start));
  if (map == MAP_FAILED)
    throw EZqFileMappingError(ZqFileMappingErrorType::_fmeMappingFailed,
                              "Cannot map '" + p_FileName + "': " + SystemReason());
  p_Map = map;
  p_MapLength = mapLength;
  ::madvise(map, mapLength, p_Sequential ? MADV_SEQUENTIAL : MADV_RANDOM);
  p_Window.resize(length);
  bool copied = GuardedCopy(p_Window.data(), static_cast<const uint8_t*>(map) + (aOffset - start),
                            p_Window.size());
  Unmap();
  if (!copied) return {};  // the file lost these pages: it was cut short
  return p_Window;
}

const ZqWholeBytes* ZqMappedFileByteSource::Whole() {
  if (p_Whole) return p_Whole.get();
  const uint64_t size = GetSize();
  if (size > 0) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, p_Handle, 0);
    if (map == MAP_FAILED)
      throw EZqFileMappingError(ZqFileMappingErrorType::_fmeMappingFailed,
                                "Cannot map '" + p_FileName + "': " + SystemReason());
    ::madvise(map, size, p_Sequential ? MADV_SEQUENTIAL : MADV_NORMAL);
    p_WholeMap = map;
    p_WholeLength = size;
  }
  p_Whole = std::make_unique<ZqWholeBytes>(static_cast<const uint8_t*>(p_WholeMap), size, true);
  return p_Whole.get();
}
