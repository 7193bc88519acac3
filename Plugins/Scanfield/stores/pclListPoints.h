// The flat store of mobile-mapping scans: records kept in the order the
// file delivered them (scan planes are runs of consecutive indexes), in
// chunks of 100000, every point drawn at every draw.
#pragma once

#include <cstdint>
#include <vector>

#include "stores/pclCustomPoints.h"
#include "stores/pclList.h"  // EArgumentOutOfRangeException

// One chunk: a contiguous run of records with a fixed capacity.
class pclListPointsNodeClass : public TObject {
 public:
  explicit pclListPointsNodeClass(int32_t aMaxPoints);

  bool PossibleToAdd() const { return p_RemainingCount > 0; }
  void AddData(const pclPointDataType& aValue);
  // aCount records at the end, at most as many as there is room for; the
  // chunk's memory is taken once for aExpected records in all (this run and
  // those still to come), so that it is not moved as it fills.
  void AddRange(const pclPointDataType* aRecords, int32_t aCount, int32_t aExpected);
  // Room for aCount records at the end, at most as many as there is room
  // for, for the caller to write; Truncate gives back what was not.
  pclPointDataType* Extend(int32_t aCount);
  void Truncate(int32_t aCount);
  int32_t RemainingCount() const { return p_RemainingCount; }
  int32_t Count() const { return p_Count; }
  // i is 1-based; EArgumentOutOfRangeException outside 1..Count.
  const pclPointDataType& GetPoint(int i) const;
  void SetPoint(int i, const pclPointDataType& aValue);
  // Client arrays straight from the chunk's memory.
  void Draw(TZqOpenGL* aOpenGL, const PointCloudViewSettingClass& aViewSetting) const;

 private:
  size_t Slot(int i) const;

  std::vector<pclPointDataType> p_Points;
  int32_t p_Count = 0;
  int32_t p_RemainingCount;
};

class pclListPointsClass : public pclCustomPointsClass {
 public:
  static constexpr int32_t ChunkSize = 100000;

  using pclCustomPointsClass::pclCustomPointsClass;

  void AllocProperties() override;
  void FreeProperties() override;

  // The centre of the store's volume.
  TPoint3D GetCentroid() override;
  int GetNumberOfPoints() override { return p_PointCount; }
  // i is 1-based, in arrival order; EArgumentOutOfRangeException outside
  // 1..NumberOfPoints.
  GLPointType3 GetPoint(int i) override;
  TColor4B GetColor(int i) override;
  void SetColor(int i, const TColor4B& aValue) override;

  // Straight into the chunks, each record copied once, in their order.
  void AddRecords(pclPointRecordsClass aRecords, int aThreads) override;
  // Straight from the source into the chunks, as AddRecords would: every
  // record is scanned once and then filled in where it stays, ranges of a
  // chunk on each thread. False, the store as it was, when the source ends
  // the load.
  bool AddRecordsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) override;

  int NumberOfChunks() const { return static_cast<int>(p_Nodes.size()); }
  // 1-based.
  const pclListPointsNodeClass& GetChunk(int i) const;

 protected:
  void DoAddData(pclPointDataType& aValue) override;
  void DoDraw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) override;

 private:
  pclListPointsNodeClass& Chunk(int i, int& aIndexInChunk) const;
  // The last chunk, a new one when it is full.
  pclListPointsNodeClass& ChunkWithRoom();

  std::vector<Owned<pclListPointsNodeClass>> p_Nodes;
  int32_t p_PointCount = 0;
  pclListPointsNodeClass* p_LastNode = nullptr;
};
