/*
 * Holds points in arrival order in chunks of ChunkSize records, loads them and draws them from the
 * chunks' own memory. Every chunk but the last is full, so a point's chunk and slot follow from
 * its index by division; the loading paths keep this by topping up the last chunk before opening
 * another. p_LastNode points to the last chunk in p_Nodes, and p_PointCount must stay the sum of
 * the chunk counts.
 */
#include "stores/pclListPoints.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <thread>
#include <vector>

#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"

// ---------------------------------------------------------------- chunk

pclListPointsNodeClass::pclListPointsNodeClass(int32_t aMaxPoints) : p_RemainingCount(aMaxPoints) {}

void pclListPointsNodeClass::AddData(const pclPointDataType& aValue) {
  p_Points.push_back(aValue);
  ++p_Count;
  --p_RemainingCount;
}

void pclListPointsNodeClass::AddRange(const pclPointDataType* aRecords, int32_t aCount, int32_t aExpected) {
  if (aCount <= 0) return;
  if (aCount > p_RemainingCount) throw EArgumentOutOfRangeException();
  // With 60000 records held, 30000 to add and 100000 expected, the clamp gives the 40000 still
  // free, so the chunk is reserved at its full 100000 at once.
  p_Points.reserve(p_Points.size() + static_cast<size_t>(std::clamp(aExpected, aCount, p_RemainingCount)));
  p_Points.insert(p_Points.end(), aRecords, aRecords + aCount);
  p_Count += aCount;
  p_RemainingCount -= aCount;
}

// The new records count at once, before they are written. The pointer is to the first of them and
// holds until the chunk's vector is resized again.
pclPointDataType* pclListPointsNodeClass::Extend(int32_t aCount) {
  if (aCount < 0 || aCount > p_RemainingCount) throw EArgumentOutOfRangeException();
  p_Points.resize(p_Points.size() + static_cast<size_t>(aCount));
  p_Count += aCount;
  p_RemainingCount -= aCount;
  return p_Points.data() + (p_Count - aCount);
}

void pclListPointsNodeClass::Truncate(int32_t aCount) {
  if (aCount < 0 || aCount > p_Count) throw EArgumentOutOfRangeException();
  p_Points.resize(static_cast<size_t>(aCount));
  // Uses the old count, so it must come before p_Count is set: cutting 100000 to 60000 gives back
  // 40000.
  p_RemainingCount += p_Count - aCount;
  p_Count = aCount;
}

size_t pclListPointsNodeClass::Slot(int i) const {
  if (i < 1 || i > p_Count) throw EArgumentOutOfRangeException();
  return static_cast<size_t>(i - 1);
}

const pclPointDataType& pclListPointsNodeClass::GetPoint(int i) const { return p_Points[Slot(i)]; }

void pclListPointsNodeClass::SetPoint(int i, const pclPointDataType& aValue) { p_Points[Slot(i)] = aValue; }

// Positions are read from the start of each record, colours as three bytes at the offset of Color.
// The caller must have enabled both client arrays and unbound any vertex buffer, or the pointers
// would be taken as offsets into it.
void pclListPointsNodeClass::Draw(TZqOpenGL*, const PointCloudViewSettingClass&) const {
  if (p_Count == 0) return;
  const GLsizei stride = sizeof(pclPointDataType);
  const auto* first = reinterpret_cast<const unsigned char*>(p_Points.data());
  glVertexPointer(3, GL_FLOAT, stride, first);
  glColorPointer(3, GL_UNSIGNED_BYTE, stride, first + offsetof(pclPointDataType, Color));
  glDrawArrays(GL_POINTS, 0, p_Count);
}

// ---------------------------------------------------------------- store

void pclListPointsClass::AllocProperties() {
  p_Nodes.clear();
  p_PointCount = 0;
  p_LastNode = nullptr;
}

void pclListPointsClass::FreeProperties() {
  // Cleared first because it points to a chunk that p_Nodes owns.
  p_LastNode = nullptr;
  p_Nodes.clear();
  p_PointCount = 0;
}

// The leading :: is needed, as the plain name would find this member instead of the free function.
TPoint3D pclListPointsClass::GetCentroid() { return ::GetCentroid(GetVolume()); }

pclListPointsNodeClass& pclListPointsClass::Chunk(int i, int& aIndexInChunk) const {
  if (i < 1 || i > p_PointCount) throw EArgumentOutOfRangeException();
  const int k = i - 1;
  // Point 100001 gives k = 100000, so it is record 1 of the second chunk.
  aIndexInChunk = k % ChunkSize + 1;
  return *p_Nodes[static_cast<size_t>(k / ChunkSize)];
}

const pclListPointsNodeClass& pclListPointsClass::GetChunk(int i) const {
  if (i < 1 || i > NumberOfChunks()) throw EArgumentOutOfRangeException();
  return *p_Nodes[static_cast<size_t>(i - 1)];
}

GLPointType3 pclListPointsClass::GetPoint(int i) {
  int j = 0;
  return Chunk(i, j).GetPoint(j).Pos;
}

TColor4B pclListPointsClass::GetColor(int i) {
  int j = 0;
  return Chunk(i, j).GetPoint(j).Color;
}

void pclListPointsClass::SetColor(int i, const TColor4B& aValue) {
  int j = 0;
  pclListPointsNodeClass& chunk = Chunk(i, j);
  pclPointDataType record = chunk.GetPoint(j);
  record.Color = aValue;
  chunk.SetPoint(j, record);
}

pclListPointsNodeClass& pclListPointsClass::ChunkWithRoom() {
  if (!p_LastNode || !p_LastNode->PossibleToAdd()) {
    // The chunks are held by pointer, so p_LastNode stays valid when p_Nodes reallocates.
    p_Nodes.push_back(Create<pclListPointsNodeClass>(ChunkSize));
    p_LastNode = p_Nodes.back().get();
  }
  return *p_LastNode;
}

void pclListPointsClass::DoAddData(pclPointDataType& aValue) {
  ChunkWithRoom().AddData(aValue);
  ++p_PointCount;
}

void pclListPointsClass::AddRecords(pclPointRecordsClass aRecords, int) {
  uint64_t left = aRecords.Count();
  const auto& chunks = aRecords.Chunks();
  for (size_t c = 0; c < chunks.size(); ++c) {
    const pclPointDataType* from = chunks[c].Data;
    int32_t n = static_cast<int32_t>(chunks[c].Count);
    // A staged chunk may span several store chunks: 70000 records with room for 40000 are split
    // into 40000 and 30000.
    while (n > 0) {
      pclListPointsNodeClass& chunk = ChunkWithRoom();
      const int32_t take = std::min(n, chunk.RemainingCount());
      // left still includes this run; capping it at ChunkSize also keeps the cast within int32_t.
      chunk.AddRange(from, take, static_cast<int32_t>(std::min<uint64_t>(left, static_cast<uint64_t>(ChunkSize))));
      from += take;
      n -= take;
      left -= static_cast<uint64_t>(take);
      p_PointCount += take;
    }
    // Only after the last record is copied, since from points into this chunk.
    aRecords.ReleaseChunk(c);
  }
}

// Works in two passes over the same runs: the first only scans, so a refusal leaves the store
// untouched, and the second fills the records in where they stay. New chunks wait in added until
// everything has succeeded.
bool pclListPointsClass::AddRecordsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) {
  // Keeps p_PointCount within int32_t, as point indexes are ints.
  if (aCount == 0 || aCount > static_cast<uint64_t>(INT32_MAX - p_PointCount)) return false;
  // The runs of records each chunk takes: the rest of the last one, then new ones.
  struct RunType {
    pclListPointsNodeClass* Node;
    uint64_t First, End;
  };
  std::vector<RunType> runs;
  std::vector<Owned<pclListPointsNodeClass>> added;
  // With 60000 records in the last chunk and 250000 to add, the runs are 0 to 40000, then up to
  // 140000, 240000 and 250000.
  uint64_t first = 0;
  if (p_LastNode && p_LastNode->PossibleToAdd()) {
    first = std::min<uint64_t>(aCount, static_cast<uint64_t>(p_LastNode->RemainingCount()));
    runs.push_back({p_LastNode, 0, first});
  }
  for (; first < aCount; first += ChunkSize) {
    added.push_back(Create<pclListPointsNodeClass>(ChunkSize));
    runs.push_back({added.back().get(), first, std::min<uint64_t>(aCount, first + ChunkSize)});
  }
  const int32_t lastCount = p_LastNode ? p_LastNode->Count() : 0;

  // Each run on whichever thread takes it next, a block at a time.
  constexpr uint64_t Block = 1024;
  auto forRuns = [&](auto&& aBlock) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto run = [&] {
      std::vector<pclPointDataType> buffer(Block);
      // The shared counter gives each run to one thread, which works through its blocks in order;
      // a failure stops the others at their next block.
      for (size_t r = next++; r < runs.size() && !failed; r = next++)
        for (uint64_t g = runs[r].First; g < runs[r].End && !failed; g += Block)
          if (!aBlock(runs[r], g, std::min(runs[r].End, g + Block), buffer.data())) failed = true;
    };
    {
      std::vector<std::jthread> threads;
      // The calling thread works too, so one thread fewer is started, and no more than there are
      // runs.
      for (size_t t = 1; t < std::min(runs.size(), static_cast<size_t>(std::max(1, aThreads))); ++t)
        threads.emplace_back(run);
      run();
    }
    return !failed;
  };
  if (!forRuns([&](const RunType&, uint64_t aFirst, uint64_t aEnd, pclPointDataType* aBuffer) {
        return aSource.Scan(aFirst, aEnd, aBuffer);
      }) ||
      !aSource.Scanned())
    return false;
  // All room is made before the threads start, so no vector is resized while they write through
  // these pointers.
  std::vector<pclPointDataType*> room;
  for (const RunType& r : runs) room.push_back(r.Node->Extend(static_cast<int32_t>(r.End - r.First)));
  const bool filled = forRuns([&](const RunType& aRun, uint64_t aFirst, uint64_t aEnd, pclPointDataType*) {
    // The reference is to the element in runs itself, so the subtraction gives its index. Record
    // 141024 of the run that starts at 140000 goes to offset 1024.
    return aSource.Fill(aFirst, aEnd, room[static_cast<size_t>(&aRun - runs.data())] + (aFirst - aRun.First));
  });
  if (!filled) {
    // Takes back the room added to the existing chunk; the new chunks are destroyed with added.
    if (p_LastNode) p_LastNode->Truncate(lastCount);
    return false;
  }
  for (Owned<pclListPointsNodeClass>& node : added) p_Nodes.push_back(std::move(node));
  // This chunk may be exactly full; ChunkWithRoom then opens the next one.
  if (!p_Nodes.empty()) p_LastNode = p_Nodes.back().get();
  p_PointCount += static_cast<int32_t>(aCount);
  return true;
}

void pclListPointsClass::DoDraw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) {
  glNormal3f(0, 0, 0);
  // The arrays point into client memory: no buffer may be bound meanwhile.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  try {
    for (const auto& chunk : p_Nodes) chunk->Draw(aOpenGL, aViewSetting);
  } catch (...) {
    // The client arrays are switched off on failure too, so that later drawing does not read
    // through the chunk pointers.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    throw;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}
