#include "stores/pclPointRecords.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr size_t ChunkBytes = pclPointRecordsClass::ChunkRecords * sizeof(pclPointDataType);

}  // namespace

pclPointRecordsClass::pclPointRecordsClass(pclPointRecordsClass&& aOther) noexcept
    : p_Chunks(std::move(aOther.p_Chunks)), p_Count(std::exchange(aOther.p_Count, 0)) {
  aOther.p_Chunks.clear();
}

pclPointRecordsClass& pclPointRecordsClass::operator=(pclPointRecordsClass&& aOther) noexcept {
  if (this != &aOther) {
    Clear();
    p_Chunks = std::move(aOther.p_Chunks);
    aOther.p_Chunks.clear();
    p_Count = std::exchange(aOther.p_Count, 0);
  }
  return *this;
}

pclRecordBoundsType pclRecordBounds(const pclPointDataType* aRecords, size_t aCount) {
  // A record as four floats, its colour's bytes the last: one vector
  // instruction compares all three coordinates.
  using Floats = float __attribute__((vector_size(16)));
  using Masks = int32_t __attribute__((vector_size(16)));
  static_assert(sizeof(Floats) == sizeof(pclPointDataType));
  constexpr float inf = std::numeric_limits<float>::infinity();
  Floats lower = {inf, inf, inf, inf}, upper = -lower;
  Masks notNumber = {0, 0, 0, 0};
  for (size_t i = 0; i < aCount; ++i) {
    Floats v;
    std::memcpy(&v, aRecords + i, sizeof v);
    lower = v < lower ? v : lower;
    upper = v > upper ? v : upper;
    notNumber |= v != v;
  }
  return {{lower[0], lower[1], lower[2]}, {upper[0], upper[1], upper[2]},
          (notNumber[0] | notNumber[1] | notNumber[2]) == 0};
}

void* pclMapLoadMemory(size_t aBytes, bool aFaultIn) {
  // Mapped, not taken from the heap: the heap keeps freed blocks in the
  // middle of its memory resident, a mapping gives its pages back at once.
  // (Huge pages fault in fewer steps but stall on compaction when the
  // machine is busy; ordinary ones serve steadier.)
  void* memory = ::mmap(nullptr, aBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | (aFaultIn ? MAP_POPULATE : 0), -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

void pclUnmapLoadMemory(void* aMemory, size_t aBytes) {
  if (aMemory) ::munmap(aMemory, aBytes);
}

void pclPrefaultLoadMemory(void* aMemory, size_t aBytes) {
#ifdef MADV_POPULATE_WRITE
  // Whole pages only: the advice takes page-aligned ranges. Writing
  // faults in whatever it leaves, so a refusal costs nothing.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(aMemory) + page - 1) / page * page;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(aMemory) + aBytes) / page * page;
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)aMemory, (void)aBytes;
#endif
}

void pclPointRecordsClass::NewChunk() {
  p_Chunks.push_back({static_cast<pclPointDataType*>(pclMapLoadMemory(ChunkBytes)), 0});
}

void pclPointRecordsClass::AddRange(const pclPointDataType* aRecords, size_t aCount) {
  while (aCount > 0) {
    if (p_Chunks.empty() || p_Chunks.back().Count == ChunkRecords) NewChunk();
    ChunkType& chunk = p_Chunks.back();
    const size_t n = std::min<size_t>(aCount, ChunkRecords - chunk.Count);
    std::memcpy(chunk.Data + chunk.Count, aRecords, n * sizeof(pclPointDataType));
    chunk.Count += static_cast<uint32_t>(n);
    p_Count += n;
    aRecords += n;
    aCount -= n;
  }
}

void pclPointRecordsClass::Append(pclPointRecordsClass&& aOther) {
  if (this == &aOther) return;
  p_Chunks.insert(p_Chunks.end(), aOther.p_Chunks.begin(), aOther.p_Chunks.end());
  p_Count += aOther.p_Count;
  aOther.p_Chunks.clear();
  aOther.p_Count = 0;
}

void pclPointRecordsClass::ReleaseChunk(size_t i) {
  ChunkType& chunk = p_Chunks[i];
  pclUnmapLoadMemory(chunk.Data, ChunkBytes);
  chunk.Data = nullptr;
}

void pclPointRecordsClass::Clear() {
  for (size_t i = 0; i < p_Chunks.size(); ++i) ReleaseChunk(i);
  p_Chunks.clear();
  p_Count = 0;
}
