#include "stores/pclListPoints.h"

#include <algorithm>
#include <cstddef>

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
  p_Points.reserve(p_Points.size() + static_cast<size_t>(std::clamp(aExpected, aCount, p_RemainingCount)));
  p_Points.insert(p_Points.end(), aRecords, aRecords + aCount);
  p_Count += aCount;
  p_RemainingCount -= aCount;
}

size_t pclListPointsNodeClass::Slot(int i) const {
  if (i < 1 || i > p_Count) throw EArgumentOutOfRangeException();
  return static_cast<size_t>(i - 1);
}

const pclPointDataType& pclListPointsNodeClass::GetPoint(int i) const { return p_Points[Slot(i)]; }

void pclListPointsNodeClass::SetPoint(int i, const pclPointDataType& aValue) { p_Points[Slot(i)] = aValue; }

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
  p_LastNode = nullptr;
  p_Nodes.clear();
  p_PointCount = 0;
}

TPoint3D pclListPointsClass::GetCentroid() { return ::GetCentroid(GetVolume()); }

pclListPointsNodeClass& pclListPointsClass::Chunk(int i, int& aIndexInChunk) const {
  if (i < 1 || i > p_PointCount) throw EArgumentOutOfRangeException();
  const int k = i - 1;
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
    while (n > 0) {
      pclListPointsNodeClass& chunk = ChunkWithRoom();
      const int32_t take = std::min(n, chunk.RemainingCount());
      chunk.AddRange(from, take, static_cast<int32_t>(std::min<uint64_t>(left, static_cast<uint64_t>(ChunkSize))));
      from += take;
      n -= take;
      left -= static_cast<uint64_t>(take);
      p_PointCount += take;
    }
    aRecords.ReleaseChunk(c);
  }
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
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    throw;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}
