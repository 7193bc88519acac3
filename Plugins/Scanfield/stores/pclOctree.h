// The octree that ordinary (static) scans are stored in: leaves of up to
// 100000 records, each drawn from one vertex buffer and thinned by the
// distance to the eye; a full leaf turns into a branch of eight octants;
// below an edge of 0.01 the octants merge their records into one averaged
// point. The store numbers its points 1..n across the leaves in depth-first
// leaf order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "core/PointCloudUtils.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqGL/ZqGLEntry.h"
#include "stores/pclCustomPoints.h"
#include "stores/pclList.h"
#include "stores/pclPointRecords.h"

class PointCloudViewSettingClass;
class pclOctreeNodeEnemeratorClass;
class pclOctreeCustomLeafClass;

// A record that does not fit the leaf it was given to.
class pclOctreeAddPointError : public EZqError {
 public:
  using EZqError::EZqError;
};

class pclOctreeNodeClass : public TObject {
 public:
  pclOctreeNodeClass(const TPoint3D& aCentroid, double aCubeSize)
      : p_Centroid(aCentroid), p_CubeSize(aCubeSize) {}

  const TPoint3D& Centroid() const { return p_Centroid; }
  double CubeSize() const { return p_CubeSize; }

  // Adds the record below this node. The answer is empty when this node
  // keeps its place; otherwise it is the node that takes this node's place
  // (a branch replacing a full leaf): the caller puts it into this node's
  // slot, which frees this node.
  [[nodiscard]] Owned<pclOctreeNodeClass> AddData(const pclPointDataType& aValue) {
    return DoAddData(aValue);
  }
  // The position in white.
  [[nodiscard]] Owned<pclOctreeNodeClass> AddPoint(const TPoint3D& aPoint);

  void ClearPoints() { DoClearPoints(); }
  void RenderOpenGL(const PointCloudViewSettingClass& aViewSetting) { DoRenderOpenGL(aViewSetting); }
  void RenderVoxel() { DoRenderVoxel(); }

  // The leaves below this node, depth first.
  Owned<pclOctreeNodeEnemeratorClass> GetEnumerator();

  virtual int GetNumberOfPoints() const = 0;

 protected:
  virtual void DoClearPoints() = 0;
  virtual Owned<pclOctreeNodeClass> DoAddData(const pclPointDataType& aValue) = 0;
  virtual void DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) = 0;
  virtual void DoRenderVoxel() = 0;

  TPoint3D p_Centroid;
  double p_CubeSize;
};

// What the two kinds of leaf share: the visibility and eye distance that
// culling sets before every draw, and the global index of the first point.
class pclOctreeCustomLeafClass : public pclOctreeNodeClass {
 public:
  using pclOctreeNodeClass::pclOctreeNodeClass;

  bool Visible() const { return p_Visible; }
  void SetVisible(bool aValue) { p_Visible = aValue; }
  double DistanceToEye() const { return p_DistanceToEye; }
  void SetDistanceToEye(double aValue) { p_DistanceToEye = aValue; }
  int32_t BaseIndex() const { return p_BaseIndex; }
  void SetBaseIndex(int32_t aValue) { p_BaseIndex = aValue; }

  // i is 1-based within the leaf.
  virtual GLPointType3 GetPoint(int i) const = 0;
  virtual TColor4B GetColor(int i) const = 0;
  virtual void SetColor(int i, const TColor4B& aValue) = 0;

 protected:
  // The cube's outline in magenta, when visible.
  void DoRenderVoxel() override;

 private:
  bool p_Visible = false;  // nothing is drawn until culling marks the leaf
  double p_DistanceToEye = 0;
  int32_t p_BaseIndex = 0;
};

// The fuzz build gives leaves a few hundred records, so that inputs small
// enough to be read a thousand times a second still split them.
#ifndef PCL_OCTREE_LEAF_POINTS
#define PCL_OCTREE_LEAF_POINTS 100000
#endif

class pclOctreeLeafClass : public pclOctreeCustomLeafClass {
 public:
  static constexpr int MaxPoints = PCL_OCTREE_LEAF_POINTS;

  pclOctreeLeafClass(const TPoint3D& aCentroid, double aCubeSize)
      : pclOctreeCustomLeafClass(aCentroid, aCubeSize),
        p_Tolerance(aCubeSize * 0.5 + aCubeSize * 0.005) {}
  void BeforeDestruction() override;  // deletes the vertex buffer

  // How far from the centre, on each axis, a record may lie.
  double Tolerance() const { return p_Tolerance; }
  // Adds every record, in order, into aNode (whose answer is ignored).
  void CopyPointsTo(pclOctreeNodeClass& aNode) const;
  const pclListClass<pclPointDataType>& Points() const { return p_Points; }

  int GetNumberOfPoints() const override { return p_Points.GetCount(); }
  GLPointType3 GetPoint(int i) const override { return p_Points.GetItem(i - 1).Pos; }
  TColor4B GetColor(int i) const override { return p_Points.GetItem(i - 1).Color; }
  void SetColor(int i, const TColor4B& aValue) override;

  // Every how many records one is drawn at that eye distance: 1 up to the
  // start of thinning, rising with the square of the distance beyond it to
  // 128 at its end.
  static int DrawStride(double aDistanceToEye, const PointCloudViewSettingClass& aViewSetting);

 protected:
  void DoClearPoints() override;
  Owned<pclOctreeNodeClass> DoAddData(const pclPointDataType& aValue) override;
  void DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) override;

 private:
  friend class pclOctreeBulkLoaderClass;
  pclListClass<pclPointDataType> p_Points;
  double p_Tolerance;
  GLuint p_VBO = 0;          // 0 until the first draw
  bool p_VBOStale = true;    // the records changed since the last upload
};

// Stands for every record of a cube too small to split further: one point
// at their running mean.
class pclOctreeMinLeafClass : public pclOctreeCustomLeafClass {
 public:
  pclOctreeMinLeafClass(const TPoint3D& aCentroid, double aCubeSize)
      : pclOctreeCustomLeafClass(aCentroid, aCubeSize), p_Point{ToPoint3S(aCentroid), {}} {}

  int Count() const { return p_Count; }  // records merged into the point
  int GetNumberOfPoints() const override { return p_Count > 0 ? 1 : 0; }
  GLPointType3 GetPoint(int) const override { return p_Point.Pos; }
  TColor4B GetColor(int) const override { return p_Point.Color; }
  void SetColor(int i, const TColor4B& aValue) override;

 protected:
  void DoClearPoints() override;
  Owned<pclOctreeNodeClass> DoAddData(const pclPointDataType& aValue) override;
  void DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) override;

 private:
  pclPointDataType p_Point;
  int32_t p_Count = 0;
};

class pclOctreeBranchClass : public pclOctreeNodeClass {
 public:
  using pclOctreeNodeClass::pclOctreeNodeClass;

  // Child i (1..8), or nullptr; pclListIndexError outside 1..8. A child
  // replaced by SetNode is freed.
  pclOctreeNodeClass* GetNode(int i) const;
  void SetNode(int i, Owned<pclOctreeNodeClass> aNode);
  // The octant of a position: bit 0 of (i - 1) set for x at or above the
  // centre, bit 1 for y, bit 2 for z.
  int IndexOfNode(const TPoint3S& aPos) const { return IndexOfNode(ToPoint3D(aPos)); }
  int IndexOfNode(const TPoint3D& aPos) const;
  // Child i's centre less this branch's.
  TPoint3D GetNodeOffset(int i) const;

  int GetNumberOfPoints() const override;

 protected:
  void DoClearPoints() override;
  Owned<pclOctreeNodeClass> DoAddData(const pclPointDataType& aValue) override;
  void DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) override;
  void DoRenderVoxel() override;

 private:
  static void CheckIndex(int i);
  std::array<Owned<pclOctreeNodeClass>, 8> p_Nodes;
};

// Walks the leaves below a node depth first, children in the order 1..8.
class pclOctreeNodeEnemeratorClass : public TObject {
 public:
  explicit pclOctreeNodeEnemeratorClass(pclOctreeNodeClass* aTopNode);

  // Moves to the next leaf; false when there is none. Raises "Invalid node
  // in octree" for a node that is neither leaf nor branch.
  bool MoveNext();
  pclOctreeCustomLeafClass* GetCurrent() const { return p_CurrentNode; }
  pclOctreeCustomLeafClass* Current() const { return p_CurrentNode; }

 private:
  struct NodeStackDataType {
    pclOctreeNodeClass* Node;
    int32_t Idx;  // last child visited
  };
  pclOctreeNodeClass* p_TopNode;
  pclOctreeCustomLeafClass* p_CurrentNode = nullptr;
  std::vector<NodeStackDataType> p_NodeStack;
};

// The leaves below a node, for range-for loops:
//   for (pclOctreeCustomLeafClass* leaf : *iterator) ...
class pclOctreeLeafIteratorClass : public TObject {
 public:
  explicit pclOctreeLeafIteratorClass(pclOctreeNodeClass* aOctreeNode) : p_OctreeNode(aOctreeNode) {}

  Owned<pclOctreeNodeEnemeratorClass> GetEnumerator() const {
    return Create<pclOctreeNodeEnemeratorClass>(p_OctreeNode);
  }

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = pclOctreeCustomLeafClass*;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(Owned<pclOctreeNodeEnemeratorClass> aEnumerator);
    pclOctreeCustomLeafClass* operator*() const { return p_Enumerator->Current(); }
    iterator& operator++();
    bool operator==(const iterator& aOther) const { return AtEnd() == aOther.AtEnd(); }

   private:
    bool AtEnd() const { return !p_Enumerator; }
    std::shared_ptr<pclOctreeNodeEnemeratorClass> p_Enumerator;
  };
  iterator begin() const { return iterator(GetEnumerator()); }
  iterator end() const { return iterator(); }

 private:
  pclOctreeNodeClass* p_OctreeNode;
};

// The octree store: the point container of ordinary scans.
class pclPointCloudClass : public pclCustomPointsClass {
 public:
  // The root is a leaf holding the volume. Records outside the root's cube
  // grow the tree upwards (the old root becomes an octant of a root twice
  // its size) rather than being refused; records that cannot be placed at
  // all (a coordinate that is not a finite number, or one farther out than
  // MaxRootEdge allows) are dropped and counted. A volume wider than
  // MaxRootEdge gets a root of that edge.
  using pclCustomPointsClass::pclCustomPointsClass;

  static constexpr double MinRootEdge = 0.001;
  static constexpr double MaxRootEdge = 1.0e10;

  void AllocProperties() override;
  void FreeProperties() override;

  // The centre of the store's volume.
  TPoint3D GetCentroid() override;
  int GetNumberOfPoints() override;
  GLPointType3 GetPoint(int i) override;
  TColor4B GetColor(int i) override;
  void SetColor(int i, const TColor4B& aValue) override;

  Owned<pclOctreeLeafIteratorClass> GetOctreeLeafIterator() const {
    return Create<pclOctreeLeafIteratorClass>(p_Root.get());
  }
  pclOctreeNodeClass* GetRoot() const { return p_Root.get(); }
  // The voxel outlines of the visible leaves.
  void DrawVoxels() {
    if (p_Root) p_Root->RenderVoxel();
  }
  // Records given to the store that it could not place.
  int NumberOfDroppedPoints() const { return p_DroppedPoints; }

  // Fills aOut with records [aFirst, aEnd) of a bulk load; called from
  // several threads at once for disjoint ranges, once for each range, and
  // never raises (an exception would leave its thread).
  using RecordBlockSourceType = std::function<void(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut)>;
  // Adds records 0..aCount-1 as AddData one by one in that order would (the
  // same leaves, records in the same order, the same dropped ones): the
  // records are decoded by ranges into chunks, then loaded as below.
  void AddRecords(uint64_t aCount, const RecordBlockSourceType& aSource, int aThreads);
  // The same for records decoded already. The tree's shape follows from how
  // many records fall into each cube, so it is counted first on the
  // octree's own split planes (each record keyed by its path ten levels
  // down, the cubes counted from the keys); then each record is written
  // once into a leaf sized for it, and each chunk is given back once its
  // records are in. aThreads (at least 1) share the work by record ranges;
  // the result does not depend on their number.
  void AddRecords(pclPointRecordsClass aRecords, int aThreads) override;
  // The same straight from a source into the leaves, when the first root
  // holds every record and the keys settle the tree: the first reading
  // counts the cubes of the first levels and keeps each record's cube there
  // (two bytes), cubes still too full are read again for the rest of the
  // key, and the second reading puts each record into its leaf, whose
  // pages are faulted in beforehand.
  bool AddRecordsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) override;

 protected:
  void DoAddData(pclPointDataType& aValue) override;
  void DoDraw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) override;

 private:
  struct LeafDataType {
    int32_t BaseIndex;
    pclOctreeCustomLeafClass* OctreeLeaf;
  };

  // Grows the root until its cube holds aPos; false when that would pass
  // MaxRootEdge.
  bool GrowRootToHold(const TPoint3D& aPos);
  void CheckSortedLeafs();
  pclOctreeCustomLeafClass* FindLeaf(int i, int& aIndexInLeaf);

  Owned<pclOctreeNodeClass> p_Root;
  std::vector<LeafDataType> p_SortedLeafs;  // ascending BaseIndex
  bool p_SortedValid = false;
  int32_t p_NumberOfPoints = 0;
  int32_t p_DroppedPoints = 0;
  Owned<ZqBoundingVolumeCalculatorClass> p_BVC;
};
