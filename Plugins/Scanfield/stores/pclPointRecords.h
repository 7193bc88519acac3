// Records on their way into a store, in order, kept in chunks that take
// their memory straight from the system: a chunk's memory goes back the
// moment it is released, so a store filled from these records needs little
// more than its own size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/PointCloudUtils.h"

// Memory mapped from the system for a bulk load, which fills all of it: its
// pages are faulted in with the mapping, in one step rather than one fault
// each (on a busy machine the faults cost more than the loading's own
// work), unless aFaultIn is false (for memory whose parts are faulted in
// by the threads that fill them), and it goes back whole when unmapped.
// Raises std::bad_alloc when the system refuses.
void* pclMapLoadMemory(size_t aBytes, bool aFaultIn = true);
void pclUnmapLoadMemory(void* aMemory, size_t aBytes);
// Faults the pages of memory about to be written whole in at once, as the
// mapping above does; nothing where the system cannot.
void pclPrefaultLoadMemory(void* aMemory, size_t aBytes);

// An array of plain values in such memory, left unset.
template <class T>
class pclLoadArrayClass {
 public:
  explicit pclLoadArrayClass(size_t aCount, bool aFaultIn = true)
      : p_Bytes(std::max<size_t>(aCount, 1) * sizeof(T)),
        p_Data(static_cast<T*>(pclMapLoadMemory(p_Bytes, aFaultIn))) {}
  ~pclLoadArrayClass() { pclUnmapLoadMemory(p_Data, p_Bytes); }
  pclLoadArrayClass(const pclLoadArrayClass&) = delete;
  pclLoadArrayClass& operator=(const pclLoadArrayClass&) = delete;
  T& operator[](size_t i) { return p_Data[i]; }
  const T& operator[](size_t i) const { return p_Data[i]; }

 private:
  size_t p_Bytes;
  T* p_Data;
};

// The least and the greatest coordinate of aCount records on each axis
// (+inf and -inf for none), and whether every coordinate is a number. A
// test on a cube that holds an interval on each axis holds all the records
// when it holds these two corners, so a block is checked at once.
struct pclRecordBoundsType {
  TPoint3S Lower, Upper;
  bool Numbers = true;
};
pclRecordBoundsType pclRecordBounds(const pclPointDataType* aRecords, size_t aCount);

// Records decoded where they lie (a file read in place), for a store that
// takes them in two passes rather than staged: Scan once to learn where
// each record goes (only the positions count; colours may be left unset),
// Fill once more to put it there. Both passes ask for the same ranges and
// must get the same positions; several threads ask at once for disjoint
// ranges. Scan or Scanned (between the passes) may end the
// load by answering false, and so may Fill when the bytes are gone; the
// store is then as it was. A store may Scan ranges again after Scanned,
// to learn more of where records go: such a reading gives the same
// positions and counts for nothing else.
class pclRecordSourceClass {
 public:
  virtual bool Scan(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) = 0;
  virtual bool Scanned() = 0;
  virtual bool Fill(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) = 0;

 protected:
  ~pclRecordSourceClass() = default;
};

class pclPointRecordsClass {
 public:
  static constexpr uint32_t ChunkRecords = 65536;  // 1 MiB of records

  struct ChunkType {
    pclPointDataType* Data = nullptr;  // nullptr once released
    uint32_t Count = 0;
  };

  pclPointRecordsClass() = default;
  ~pclPointRecordsClass() { Clear(); }
  pclPointRecordsClass(pclPointRecordsClass&& aOther) noexcept;
  pclPointRecordsClass& operator=(pclPointRecordsClass&& aOther) noexcept;
  pclPointRecordsClass(const pclPointRecordsClass&) = delete;
  pclPointRecordsClass& operator=(const pclPointRecordsClass&) = delete;

  uint64_t Count() const { return p_Count; }
  void Add(const pclPointDataType& aRecord) {
    if (p_Chunks.empty() || p_Chunks.back().Count == ChunkRecords) NewChunk();
    ChunkType& chunk = p_Chunks.back();
    chunk.Data[chunk.Count++] = aRecord;
    ++p_Count;
  }
  // aCount records at the end, in order.
  void AddRange(const pclPointDataType* aRecords, size_t aCount);
  // Room for up to ChunkRecords records at the end, in a chunk of their
  // own; Commit then says how many of them were written.
  pclPointDataType* Reserve() {
    NewChunk();
    return p_Chunks.back().Data;
  }
  void Commit(uint32_t aCount) {
    p_Chunks.back().Count = aCount;
    p_Count += aCount;
  }
  // Takes aOther's records after these.
  void Append(pclPointRecordsClass&& aOther);

  const std::vector<ChunkType>& Chunks() const { return p_Chunks; }
  // Gives chunk i's memory back; its records are gone, the count stays.
  void ReleaseChunk(size_t i);
  void Clear();

  // Calls aUse(record) for every record in order, releasing each chunk once
  // it has been gone through.
  template <class Use>
  void Drain(Use&& aUse) {
    for (size_t c = 0; c < p_Chunks.size(); ++c) {
      const ChunkType& chunk = p_Chunks[c];
      for (uint32_t j = 0; j < chunk.Count; ++j) aUse(chunk.Data[j]);
      ReleaseChunk(c);
    }
  }

 private:
  void NewChunk();

  std::vector<ChunkType> p_Chunks;
  uint64_t p_Count = 0;
};
