#include "stores/pclOctree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/PointCloudSettings.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"

namespace {

constexpr double OctreeChildOffsetTable[2] = {-0.25, 0.25};

// Branches of at least this edge get ordinary leaves; smaller ones average.
constexpr double MinLeafEdge = 0.01;

bool IsFinite(const TPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool InsideCube(const pclOctreeNodeClass& aNode, const TPoint3D& aPos) {
  const double half = aNode.CubeSize() * 0.5;
  const TPoint3D& c = aNode.Centroid();
  return std::fabs(aPos.x - c.x) <= half && std::fabs(aPos.y - c.y) <= half &&
         std::fabs(aPos.z - c.z) <= half;
}

}  // namespace

// ---------------------------------------------------------------- node

Owned<pclOctreeNodeClass> pclOctreeNodeClass::AddPoint(const TPoint3D& aPoint) {
  return AddData(pclPointDataType{ToPoint3S(aPoint), TColor4B{255, 255, 255, 0}});
}

Owned<pclOctreeNodeEnemeratorClass> pclOctreeNodeClass::GetEnumerator() {
  return Create<pclOctreeNodeEnemeratorClass>(this);
}

// ---------------------------------------------------------------- leaves

void pclOctreeCustomLeafClass::DoRenderVoxel() {
  if (!Visible()) return;
  const double h = p_CubeSize * 0.5;
  const TPoint3D& c = p_Centroid;
  const double xs[4] = {c.x - h, c.x + h, c.x + h, c.x - h};
  const double ys[4] = {c.y - h, c.y - h, c.y + h, c.y + h};
  glColor3f(1, 0, 1);
  for (double z : {c.z - h, c.z + h}) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 4; ++k) glVertex3d(xs[k], ys[k], z);
    glEnd();
  }
  glBegin(GL_LINES);
  for (int k = 0; k < 4; ++k) {
    glVertex3d(xs[k], ys[k], c.z - h);
    glVertex3d(xs[k], ys[k], c.z + h);
  }
  glEnd();
}

void pclOctreeLeafClass::BeforeDestruction() {
  // Buffers are shared by the host's contexts; without one current there is
  // nothing to delete them with.
  if (p_VBO != 0 && ZqGLHasContext()) glDeleteBuffers(1, &p_VBO);
  p_VBO = 0;
  pclOctreeCustomLeafClass::BeforeDestruction();
}

void pclOctreeLeafClass::CopyPointsTo(pclOctreeNodeClass& aNode) const {
  for (const pclPointDataType& record : p_Points) (void)aNode.AddData(record);
}

void pclOctreeLeafClass::SetColor(int i, const TColor4B& aValue) {
  pclPointDataType record = p_Points.GetItem(i - 1);
  record.Color = aValue;
  p_Points.SetItem(i - 1, record);
  p_VBOStale = true;
}

void pclOctreeLeafClass::DoClearPoints() {
  p_Points.Clear();
  p_VBOStale = true;
}

Owned<pclOctreeNodeClass> pclOctreeLeafClass::DoAddData(const pclPointDataType& aValue) {
  if (p_Points.GetCount() >= MaxPoints) {
    auto branch = Create<pclOctreeBranchClass>(p_Centroid, p_CubeSize);
    CopyPointsTo(*branch);
    (void)branch->AddData(aValue);
    return branch;
  }
  const TPoint3D pos = ToPoint3D(aValue.Pos);
  if (!PointsEqual(pos, p_Centroid, p_Tolerance)) {
    const double l = std::max({std::fabs(pos.x - p_Centroid.x), std::fabs(pos.y - p_Centroid.y),
                               std::fabs(pos.z - p_Centroid.z)}) -
                     p_CubeSize * 0.5;
    throw pclOctreeAddPointError("Not suitable in adding point. L=" + FormatFixed(l, 2));
  }
  p_Points.Add(aValue);
  p_VBOStale = true;
  return nullptr;
}

int pclOctreeLeafClass::DrawStride(double aDistanceToEye, const PointCloudViewSettingClass& aViewSetting) {
  double a = 1;
  const double start = aViewSetting.LODStartDistance();
  if (start < aDistanceToEye)
    a = (aDistanceToEye - start) * 11.5 / std::max(1.0, aViewSetting.LODEndDistance() - start);
  const double squared = a * a;
  if (!(squared >= 1)) return 1;  // also NaN
  if (squared >= 128) return 128;
  return static_cast<int>(squared);
}

void pclOctreeLeafClass::DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) {
  if (!Visible()) return;
  const int stride = DrawStride(DistanceToEye(), aViewSetting);
  const int count = p_Points.GetCount();
  const int n = count / stride;
  if (n < 1) return;

  if (p_VBO == 0) glGenBuffers(1, &p_VBO);
  glBindBuffer(GL_ARRAY_BUFFER, p_VBO);
  // Records changed since the last upload (added, or recoloured by colour
  // mapping) go up again, so the buffer always holds what is drawn.
  if (p_VBOStale) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * sizeof(pclPointDataType),
                 p_Points.GetDataPointer(), GL_STATIC_DRAW);
    p_VBOStale = false;
  }
  const GLsizei byteStride = static_cast<GLsizei>(stride * sizeof(pclPointDataType));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, byteStride, reinterpret_cast<const void*>(0));
  glColorPointer(3, GL_UNSIGNED_BYTE, byteStride,
                 reinterpret_cast<const void*>(offsetof(pclPointDataType, Color)));
  glDrawArrays(GL_POINTS, 0, n);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void pclOctreeMinLeafClass::SetColor(int, const TColor4B& aValue) {
  if (!(p_Point.Color == aValue)) p_Point.Color = aValue;
}

void pclOctreeMinLeafClass::DoClearPoints() {
  p_Point.Pos = ToPoint3S(p_Centroid);
  p_Count = 0;
}

Owned<pclOctreeNodeClass> pclOctreeMinLeafClass::DoAddData(const pclPointDataType& aValue) {
  if (p_Count == 0) {
    p_Point = aValue;
  } else {
    TPoint3S& p = p_Point.Pos;
    p.x = (p.x + aValue.Pos.x) * 0.5f;
    p.y = (p.y + aValue.Pos.y) * 0.5f;
    p.z = (p.z + aValue.Pos.z) * 0.5f;
    TColor4B& c = p_Point.Color;
    c.r = static_cast<uint8_t>((c.r + aValue.Color.r) / 2);
    c.g = static_cast<uint8_t>((c.g + aValue.Color.g) / 2);
    c.b = static_cast<uint8_t>((c.b + aValue.Color.b) / 2);
    c.a = static_cast<uint8_t>((c.a + aValue.Color.a) / 2);
  }
  ++p_Count;
  return nullptr;
}

void pclOctreeMinLeafClass::DoRenderOpenGL(const PointCloudViewSettingClass&) {
  if (!Visible()) return;
  glBegin(GL_POINTS);
  glColor3ub(p_Point.Color.r, p_Point.Color.g, p_Point.Color.b);
  glVertex3f(p_Point.Pos.x, p_Point.Pos.y, p_Point.Pos.z);
  glEnd();
}

// ---------------------------------------------------------------- branch

void pclOctreeBranchClass::CheckIndex(int i) {
  if (i < 1 || i > 8) throw pclListIndexError("ListIndexError");
}

pclOctreeNodeClass* pclOctreeBranchClass::GetNode(int i) const {
  CheckIndex(i);
  return p_Nodes[static_cast<size_t>(i - 1)].get();
}

void pclOctreeBranchClass::SetNode(int i, Owned<pclOctreeNodeClass> aNode) {
  CheckIndex(i);
  p_Nodes[static_cast<size_t>(i - 1)] = std::move(aNode);
}

int pclOctreeBranchClass::IndexOfNode(const TPoint3D& aPos) const {
  return 1 + (aPos.x >= p_Centroid.x ? 1 : 0) + (aPos.y >= p_Centroid.y ? 2 : 0) +
         (aPos.z >= p_Centroid.z ? 4 : 0);
}

TPoint3D pclOctreeBranchClass::GetNodeOffset(int i) const {
  CheckIndex(i);
  const int bits = i - 1;
  return TPoint3D{OctreeChildOffsetTable[bits & 1] * p_CubeSize,
                  OctreeChildOffsetTable[(bits >> 1) & 1] * p_CubeSize,
                  OctreeChildOffsetTable[(bits >> 2) & 1] * p_CubeSize};
}

int pclOctreeBranchClass::GetNumberOfPoints() const {
  int total = 0;
  for (const auto& node : p_Nodes)
    if (node) total += node->GetNumberOfPoints();
  return total;
}

void pclOctreeBranchClass::DoClearPoints() {
  for (auto& node : p_Nodes)
    if (node) node->ClearPoints();
}

Owned<pclOctreeNodeClass> pclOctreeBranchClass::DoAddData(const pclPointDataType& aValue) {
  const int i = IndexOfNode(aValue.Pos);
  Owned<pclOctreeNodeClass>& slot = p_Nodes[static_cast<size_t>(i - 1)];
  if (!slot) {
    const TPoint3D centre = p_Centroid + GetNodeOffset(i);
    const double edge = p_CubeSize * 0.5;
    if (p_CubeSize >= MinLeafEdge)
      slot = Create<pclOctreeLeafClass>(centre, edge);
    else
      slot = Create<pclOctreeMinLeafClass>(centre, edge);
  }
  if (auto replacement = slot->AddData(aValue)) slot = std::move(replacement);
  return nullptr;
}

void pclOctreeBranchClass::DoRenderOpenGL(const PointCloudViewSettingClass& aViewSetting) {
  for (auto& node : p_Nodes)
    if (node) node->RenderOpenGL(aViewSetting);
}

void pclOctreeBranchClass::DoRenderVoxel() {
  for (auto& node : p_Nodes)
    if (node) node->RenderVoxel();
}

// ---------------------------------------------------------------- leaf walk

pclOctreeNodeEnemeratorClass::pclOctreeNodeEnemeratorClass(pclOctreeNodeClass* aTopNode)
    : p_TopNode(aTopNode) {
  if (p_TopNode) p_NodeStack.push_back({p_TopNode, 0});
}

bool pclOctreeNodeEnemeratorClass::MoveNext() {
  while (!p_NodeStack.empty()) {
    NodeStackDataType top = p_NodeStack.back();
    p_NodeStack.pop_back();
    if (auto* leaf = dynamic_cast<pclOctreeCustomLeafClass*>(top.Node)) {
      p_CurrentNode = leaf;
      return true;
    }
    auto* branch = dynamic_cast<pclOctreeBranchClass*>(top.Node);
    if (!branch) throw EZqError("Invalid node in octree");
    for (int i = top.Idx + 1; i <= 8; ++i) {
      pclOctreeNodeClass* child = branch->GetNode(i);
      if (!child) continue;
      p_NodeStack.push_back({branch, i});
      if (auto* leaf = dynamic_cast<pclOctreeCustomLeafClass*>(child)) {
        p_CurrentNode = leaf;
        return true;
      }
      p_NodeStack.push_back({child, 0});
      break;
    }
  }
  p_CurrentNode = nullptr;
  return false;
}

pclOctreeLeafIteratorClass::iterator::iterator(Owned<pclOctreeNodeEnemeratorClass> aEnumerator)
    : p_Enumerator(std::move(aEnumerator)) {
  ++*this;
}

pclOctreeLeafIteratorClass::iterator& pclOctreeLeafIteratorClass::iterator::operator++() {
  if (p_Enumerator && !p_Enumerator->MoveNext()) p_Enumerator.reset();
  return *this;
}

// ---------------------------------------------------------------- store

void pclPointCloudClass::AllocProperties() {
  const TDoubleVolume& v = GetVolume();
  const TPoint3D centre{(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, (v.z1 + v.z2) / 2};
  double edge = std::max({std::fabs(v.y1 - v.y2), std::fabs(v.x2 - v.x1), std::fabs(v.z1 - v.z2)});
  // Records arrive as floats: a coordinate on the volume's bound may round
  // past it. A margin above that rounding keeps such records inside.
  const double magnitude = std::max({std::fabs(v.x1), std::fabs(v.x2), std::fabs(v.y1),
                                     std::fabs(v.y2), std::fabs(v.z1), std::fabs(v.z2)});
  edge += magnitude * 0x1p-20;
  if (!(edge >= MinRootEdge) || !std::isfinite(edge)) edge = MinRootEdge;
  // An absurd volume would make clustered records split about a thousand
  // levels deep; the root starts no larger than it may grow.
  edge = std::min(edge, MaxRootEdge);
  p_Root = Create<pclOctreeLeafClass>(IsFinite(centre) ? centre : ZERO_VECTOR, edge);
  p_SortedLeafs.clear();
  p_SortedValid = false;
  p_BVC = Create<ZqBoundingVolumeCalculatorClass>();
}

void pclPointCloudClass::FreeProperties() {
  p_SortedLeafs.clear();
  p_SortedValid = false;
  p_Root.reset();
  p_BVC.reset();
}

TPoint3D pclPointCloudClass::GetCentroid() { return ::GetCentroid(GetVolume()); }

bool pclPointCloudClass::GrowRootToHold(const TPoint3D& aPos) {
  while (!InsideCube(*p_Root, aPos)) {
    const double edge = p_Root->CubeSize() * 2;
    if (edge > MaxRootEdge) return false;
    const TPoint3D c = p_Root->Centroid();
    const double half = p_Root->CubeSize() * 0.5;
    // The new root extends towards the record; the old one is the octant
    // on the other side of the new centre.
    const TPoint3D centre{aPos.x >= c.x ? c.x + half : c.x - half,
                          aPos.y >= c.y ? c.y + half : c.y - half,
                          aPos.z >= c.z ? c.z + half : c.z - half};
    auto* leaf = dynamic_cast<pclOctreeLeafClass*>(p_Root.get());
    if (leaf && leaf->GetNumberOfPoints() == 0) {
      p_Root = Create<pclOctreeLeafClass>(centre, edge);
      continue;
    }
    auto branch = Create<pclOctreeBranchClass>(centre, edge);
    const int octant =
        1 + (aPos.x >= c.x ? 0 : 1) + (aPos.y >= c.y ? 0 : 2) + (aPos.z >= c.z ? 0 : 4);
    branch->SetNode(octant, std::move(p_Root));
    p_Root = std::move(branch);
  }
  return true;
}

void pclPointCloudClass::DoAddData(pclPointDataType& aValue) {
  // Any addition may split a leaf that the index points into.
  p_SortedValid = false;
  const TPoint3D pos = ToPoint3D(aValue.Pos);
  if (!IsFinite(pos) || !GrowRootToHold(pos)) {
    ++p_DroppedPoints;
    return;
  }
  if (auto replacement = p_Root->AddData(aValue)) p_Root = std::move(replacement);
}

// ---------------------------------------------------------------- bulk load

namespace {

// Records get a key of KeyLevels octants below the first root: the path one
// by one insertion would take them down, while the tree is that deep. Every
// keyed load counts all cells of a level, so leaves as small as the fuzz
// build's get a shallower key.
constexpr int KeyLevels = pclOctreeLeafClass::MaxPoints >= 65536 ? 10 : 4;
constexpr uint32_t KeyCells = 1u << KeyLevels;  // per axis
// The first KeyFirstLevels octants are counted with the records' decoding;
// cubes still too full there are counted once more on the rest of the key.
constexpr int KeyFirstLevels = KeyLevels / 2;
constexpr int KeyRestLevels = KeyLevels - KeyFirstLevels;
constexpr uint32_t KeyRestCells = 1u << (3 * KeyRestLevels);

constexpr std::array<uint32_t, KeyCells> SpreadBits() {
  std::array<uint32_t, KeyCells> spread{};
  for (uint32_t v = 0; v < KeyCells; ++v)
    for (int bit = 0; bit < KeyLevels; ++bit) spread[v] |= ((v >> bit) & 1u) << (3 * bit);
  return spread;
}
constexpr std::array<uint32_t, KeyCells> Spread = SpreadBits();

// The split planes along one axis, KeyLevels deep below a cube, in order:
// plane k parts cell k from cell k + 1 of the deepest level. Each is the
// centre a node gets, computed as the node computes it, so a record's cell
// is the side of every plane that insertion would send it to.
struct AxisPlanesType {
  double Low = 0, Scale = 0;
  // Lower[k] is the plane below cell k: -inf below the first cell, and
  // +inf above the last one, so that every cell has both neighbours.
  std::array<double, KeyCells + 1> Lower{};

  // false when rounding moves the planes too far from an even grid for
  // Cell; keys cannot be used then.
  bool Make(double aCentre, double aEdge) {
    std::vector<double> level{aCentre};
    double edge = aEdge;
    Lower.front() = -INFINITY;
    Lower.back() = INFINITY;
    for (int d = 0; d < KeyLevels; ++d) {
      const size_t stride = size_t{1} << (KeyLevels - 1 - d);
      for (size_t i = 0; i < level.size(); ++i) Lower[(2 * i + 1) * stride] = level[i];
      std::vector<double> next;
      next.reserve(level.size() * 2);
      for (double c : level) {
        next.push_back(c + OctreeChildOffsetTable[0] * edge);
        next.push_back(c + OctreeChildOffsetTable[1] * edge);
      }
      level = std::move(next);
      edge *= 0.5;
    }
    Low = aCentre - aEdge * 0.5;
    Scale = KeyCells / aEdge;
    if (!std::isfinite(Low) || !std::isfinite(Scale)) return false;
    for (size_t k = 1; k + 1 < KeyCells; ++k)
      if (!(Lower[k] < Lower[k + 1])) return false;
    // How far, in cells, a plane or a position's cell number may stray from
    // the even grid by rounding: the planes' own deviation, and that of
    // (v - Low) x Scale for v inside the cube (several units in the last
    // place of the cube's largest coordinate), with a wide margin. Well
    // below a cell, the even grid's cell of a position is its cell or a
    // neighbour of it.
    double deviation = 0;
    for (size_t k = 1; k < KeyCells; ++k)
      deviation = std::max(deviation, std::fabs((Lower[k] - Low) * Scale - static_cast<double>(k)));
    const double largest = std::max(std::fabs(Low), std::fabs(Low + aEdge));
    const double margin = 4 * (deviation + 8 * (std::nextafter(largest, INFINITY) - largest) * Scale) + 1e-9;
    if (!(margin < 0.25)) return false;
    // Floats crowd around zero more densely than any grid parts them:
    // positions that near it take the planes' way.
    Near = aEdge * 0x1p-20;
    // A scale a few units in the last place larger often brings a grid
    // whose cells round below the planes onto them.
    const double scale = Scale;
    for (int nudge = 0; nudge < 4 && !Even; ++nudge) {
      if (nudge > 0) Scale = std::nextafter(Scale, INFINITY);
      Even = OnEvenGrid();
    }
    if (!Even) Scale = scale;
    return true;
  }

  // The cell of v, as the planes part them: the even grid's cell, moved to
  // the neighbour a plane puts v into unless the grid parts the stored
  // positions (floats) as the planes do there. No branch on the planes:
  // positions in random order would mispredict every one.
  uint32_t Cell(double v) const {
    const uint32_t k = GridCell(v);
    if (Even && !(std::fabs(v) < Near)) return k;
    return k - static_cast<uint32_t>(v < Lower[k]) + static_cast<uint32_t>(v >= Lower[k + 1]);
  }

 private:
  // Set when the even grid alone gives every stored position at least
  // Near from zero its cell.
  bool Even = false;
  double Near = 0;

  uint32_t GridCell(double v) const {
    return static_cast<uint32_t>(std::clamp((v - Low) * Scale, 0.0, static_cast<double>(KeyCells - 1)));
  }
  // The number of planes at or below v.
  uint32_t PlaneCell(double v) const {
    return static_cast<uint32_t>(std::upper_bound(Lower.begin() + 1, Lower.end() - 1, v) - (Lower.begin() + 1));
  }
  // The grid's cell rises with v, as the planes' does; so, on each side of
  // zero beyond Near, when the floats on both sides of each plane and the
  // float nearest zero get the planes' cells, every float there does.
  bool OnEvenGrid() const {
    const auto away = [this](float v) { return !(std::fabs(v) < Near); };
    float nearest = static_cast<float>(Near);
    if (static_cast<double>(nearest) < Near) nearest = std::nextafter(nearest, INFINITY);
    if (GridCell(nearest) != PlaneCell(nearest) || GridCell(-nearest) != PlaneCell(-nearest)) return false;
    for (uint32_t k = 1; k < KeyCells; ++k) {
      if (!(std::fabs(Lower[k]) < std::numeric_limits<float>::max())) return false;
      // The first float that the plane sends to cell k, and the one before.
      float first = static_cast<float>(Lower[k]);
      if (static_cast<double>(first) < Lower[k]) first = std::nextafter(first, INFINITY);
      const float before = std::nextafter(first, -INFINITY);
      if (static_cast<double>(before) >= Lower[k]) return false;
      if ((away(first) && GridCell(first) != k) || (away(before) && GridCell(before) != k - 1)) return false;
    }
    return true;
  }
};

}  // namespace

// The tree of a bulk load, first as counts per cube, then as nodes.
class pclOctreeBulkLoaderClass {
 public:
  pclOctreeBulkLoaderClass(pclPointRecordsClass& aRecords, int aThreads)
      : p_Records(&aRecords), p_Count(aRecords.Count()) {
    const auto& chunks = aRecords.Chunks();
    p_ChunkStart.assign(chunks.size() + 1, 0);
    for (size_t c = 0; c < chunks.size(); ++c) p_ChunkStart[c + 1] = p_ChunkStart[c] + chunks[c].Count;
    Partition(aThreads);
  }
  // Records read from a source twice in place of staged ones: in chunks of
  // the same size, the last one short.
  pclOctreeBulkLoaderClass(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads)
      : p_Source(&aSource), p_Count(aCount) {
    const uint64_t chunks = (aCount + pclPointRecordsClass::ChunkRecords - 1) / pclPointRecordsClass::ChunkRecords;
    p_ChunkStart.assign(static_cast<size_t>(chunks) + 1, 0);
    for (size_t c = 0; c < chunks; ++c)
      p_ChunkStart[c + 1] = std::min<uint64_t>(aCount, p_ChunkStart[c] + pclPointRecordsClass::ChunkRecords);
    Partition(aThreads);
  }

  // A load from a source that needs its records staged after all: records
  // outside the first root or without a finite position (placed by the
  // order of the records), cubes too full at the keys' last level, and
  // averaged points; and a source that ended the load.
  bool GaveUp() const { return p_GaveUp; }

  // Places every record as the store's growth and splitting would; answers
  // the records dropped.
  uint64_t Place(const TPoint3D& aCentre, double aEdge) {
    p_Nodes.push_back(NodeType{aCentre, aEdge, KindType::Leaf, {}});
    p_Nodes.back().Children.fill(Dropped);
    p_Root = 0;
    // A root that stays one leaf needs no keys.
    p_Keyed = p_Count > static_cast<uint64_t>(pclOctreeLeafClass::MaxPoints) && p_Planes[0].Make(aCentre.x, aEdge) &&
              p_Planes[1].Make(aCentre.y, aEdge) && p_Planes[2].Make(aCentre.z, aEdge);
    uint64_t dropped = 0;
    if (!p_Source) {
      dropped = CountRecords();
    } else if (!CountFromSource()) {
      p_GaveUp = true;
      return 0;
    }
    // A cube holding more than a leaf's limit is a branch; its records go
    // one level down, until none waits in a branch.
    for (;;) {
      std::vector<uint64_t> total = Totals();
      bool pending = false;
      for (uint32_t n = 0; n < p_Nodes.size(); ++n) {
        NodeType& node = p_Nodes[n];
        if (node.Kind == KindType::Leaf && total[n] > static_cast<uint64_t>(pclOctreeLeafClass::MaxPoints))
          node.Kind = KindType::Branch;
        if (node.Kind == KindType::Branch && p_Waiting[n] > 0) pending = true;
      }
      if (!pending) break;
      if (p_Source) {
        p_GaveUp = true;
        return 0;
      }
      for (uint32_t n = 0, size = static_cast<uint32_t>(p_Nodes.size()); n < size; ++n)
        if (p_Nodes[n].Kind == KindType::Branch && p_Waiting[n] > 0) MakeChildren(n);
      for (auto& counts : p_Counts) counts.resize(p_Nodes.size(), 0);
      ForChunks([&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
        for (uint32_t j = 0; j < aChunk.Count; ++j, ++g) {
          uint32_t& at = p_NodeAt[g];
          if (at == Dropped || p_Nodes[at].Kind != KindType::Branch) continue;
          const NodeType& node = p_Nodes[at];
          const TPoint3D pos = ToPoint3D(aChunk.Data[j].Pos);
          const size_t octant = (pos.x >= node.Centre.x ? 1 : 0) + (pos.y >= node.Centre.y ? 2 : 0) +
                                (pos.z >= node.Centre.z ? 4 : 0);
          --p_Counts[t][at];
          at = node.Children[octant];
          ++p_Counts[t][at];
        }
      });
    }
    return dropped;
  }

  // Builds the nodes, moves every record into its leaf, giving each chunk
  // of records back once it has been moved, and answers the root.
  Owned<pclOctreeNodeClass> Build() {
    const std::vector<uint64_t> total = Totals();
    if (p_Source)
      for (uint32_t n = 0; n < p_Nodes.size(); ++n)
        if (p_Nodes[n].Kind == KindType::MinLeaf && total[n] > 0) {
          p_GaveUp = true;
          return nullptr;
        }
    std::vector<pclOctreeLeafClass*> leaves(p_Nodes.size(), nullptr);
    std::vector<pclOctreeMinLeafClass*> minLeaves(p_Nodes.size(), nullptr);
    std::vector<pclPointDataType*> data(p_Nodes.size(), nullptr);
    Owned<pclOctreeNodeClass> root = Make(p_Root, total, leaves, minLeaves, data);
    // The leaves' pages come in leaf by leaf, on as many threads as the
    // records' ranges have, rather than one fault at a time as the records
    // arrive in no order.
    {
      std::atomic<size_t> next{0};
      auto prefault = [&] {
        for (size_t n = next++; n < data.size(); n = next++)
          if (data[n]) pclPrefaultLoadMemory(data[n], static_cast<size_t>(total[n]) * sizeof(pclPointDataType));
      };
      std::vector<std::jthread> threads;
      for (size_t t = 1; t < std::min({p_Threads, p_Counts.size(), data.size()}); ++t) threads.emplace_back(prefault);
      prefault();
    }
    // Averaged points follow the file's order one by one.
    if (std::any_of(minLeaves.begin(), minLeaves.end(), [](auto* m) { return m != nullptr; })) {
      const auto& chunks = p_Records->Chunks();
      for (size_t c = 0; c < chunks.size(); ++c)
        for (uint32_t j = 0; j < chunks[c].Count; ++j) {
          const uint32_t n = p_NodeAt[p_ChunkStart[c] + j];
          if (n != Dropped && minLeaves[n]) (void)minLeaves[n]->AddData(chunks[c].Data[j]);
        }
    }
    // Each range writes from where the ranges before it end, so every leaf
    // keeps the file's order.
    std::vector<std::vector<uint64_t>> at(p_Counts.size(), std::vector<uint64_t>(p_Nodes.size(), 0));
    for (size_t n = 0; n < p_Nodes.size(); ++n) {
      uint64_t sum = 0;
      for (size_t t = 0; t < p_Counts.size(); ++t) {
        at[t][n] = sum;
        sum += p_Counts[t][n];
      }
    }
    // Each block's nodes are found first, then its records go out: the
    // lookups of a block overlap, and so do the writes, each leaf's next
    // line fetched while the ones before are written.
    auto fill = [&](auto&& aNodesOf) {
      ForChunks(SourcePass::Fill, [&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
        uint64_t* next = at[t].data();
        pclPointDataType* const* leafData = data.data();
        const pclPointDataType* records = aChunk.Data;
        uint32_t found[SourceBlock];
        const uint32_t* nodes = aNodesOf(g, aChunk, found);
        for (uint32_t j = 0, count = aChunk.Count; j < count; ++j) {
          const uint32_t n = nodes[j];
          if (n == Dropped || !leafData[n]) continue;
          pclPointDataType* to = leafData[n] + next[n]++;
          *to = records[j];
          __builtin_prefetch(to + 8, 1);
        }
      }, true);
    };
    // Records from a source find their node from their first-level cell,
    // and in cells too full there from their position.
    if (!p_Source) {
      fill([nodeAt = p_NodeAt](uint64_t g, const pclPointRecordsClass::ChunkType&, uint32_t*) { return nodeAt + g; });
    } else {
      fill([this](uint64_t g, const pclPointRecordsClass::ChunkType& aChunk, uint32_t* aFound) {
        for (uint32_t j = 0; j < aChunk.Count; ++j) {
          uint32_t n = p_Root;
          if (p_Keyed) {
            n = p_CellNode[(*p_FirstCellOf)[g + j]];
            if (n & DeepCell) n = NodeOfKey(KeyOf(ToPoint3D(aChunk.Data[j].Pos)));
          }
          aFound[j] = n;
        }
        return static_cast<const uint32_t*>(aFound);
      });
    }
    if (p_GaveUp) return nullptr;
    return root;
  }

 private:
  // What a pass over the records needs of a source: nothing (keys and
  // counts only), or the records of its first reading (again, after the
  // first pass) or of its second.
  enum class SourcePass : uint8_t { None, Scan, Fill };
  static constexpr uint32_t Dropped = 0xFFFFFFFF;
  // Records a source gives at a time: 16 KiB, which stay in the first-level
  // cache.
  static constexpr uint32_t SourceBlock = 1024;
  // The most memory the ranges' own counts of the cells too full at the
  // first level may take.
  static constexpr size_t DeepCountBytes = 16u << 20;
  // Marks a first-level cell whose records are counted on the rest of
  // their key; the low bits number it.
  static constexpr uint32_t DeepCell = 0x80000000;
  enum class KindType : uint8_t { Leaf, MinLeaf, Branch };
  struct NodeType {
    TPoint3D Centre;
    double Edge;
    KindType Kind;
    std::array<uint32_t, 8> Children;
  };

  static bool Holds(const NodeType& aNode, const TPoint3D& aPos) {
    const double half = aNode.Edge * 0.5;
    const TPoint3D& c = aNode.Centre;
    return std::fabs(aPos.x - c.x) <= half && std::fabs(aPos.y - c.y) <= half && std::fabs(aPos.z - c.z) <= half;
  }

  uint32_t KeyOf(const TPoint3D& aPos) const {
    return Spread[p_Planes[0].Cell(aPos.x)] | Spread[p_Planes[1].Cell(aPos.y)] << 1 |
           Spread[p_Planes[2].Cell(aPos.z)] << 2;
  }

  // Staged records: those without a finite position, and those inside the
  // first root up to the first one outside it, are settled by ranges; from
  // that record on, growth depends on the order and follows it. Records
  // inside get their key, and the cells of the first levels are counted.
  // Answers the records dropped.
  uint64_t CountRecords() {
    p_NodeOf = std::make_unique<pclLoadArrayClass<uint32_t>>(p_Count);
    p_NodeAt = &(*p_NodeOf)[0];
    const size_t parts = p_Counts.size();
    const uint32_t firstCells = 1u << (3 * KeyFirstLevels);
    std::vector<uint64_t> nonFinite(parts, 0), firstOutside(parts, p_Count);
    std::vector<std::vector<uint32_t>> cells(parts, std::vector<uint32_t>(p_Keyed ? firstCells : 0, 0));
    const NodeType first = p_Nodes[0];
    ForChunks([&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      // Locals: the stores below could otherwise alias what they hold.
      uint32_t* cellCount = cells[t].data();
      uint32_t* nodeOf = p_NodeAt;
      const pclPointDataType* records = aChunk.Data;
      const uint32_t count = aChunk.Count;
      const uint64_t none = p_Count;
      const bool byKey = p_Keyed;
      uint64_t outside = firstOutside[t], notFinite = 0;
      for (uint32_t j = 0; j < count; ++j, ++g) {
        const TPoint3D pos = ToPoint3D(records[j].Pos);
        // A position that is not finite is never held.
        if (outside == none && Holds(first, pos)) {
          if (byKey) {
            const uint32_t key = KeyOf(pos);
            nodeOf[g] = key;
            ++cellCount[key >> (3 * KeyRestLevels)];
          } else {
            nodeOf[g] = 0;
          }
        } else if (!IsFinite(pos)) {
          nodeOf[g] = Dropped;
          ++notFinite;
        } else {
          if (outside == none) outside = g;
          nodeOf[g] = Dropped;
        }
      }
      firstOutside[t] = outside;
      nonFinite[t] += notFinite;
    });
    uint64_t dropped = 0;
    for (uint64_t n : nonFinite) dropped += n;
    const uint64_t from = *std::min_element(firstOutside.begin(), firstOutside.end());
    if (from < p_Count) {
      if (p_Keyed)
        ForChunks([&](size_t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
          for (uint32_t j = 0; j < aChunk.Count && g < from; ++j, ++g)
            if (p_NodeAt[g] != Dropped) p_NodeAt[g] = 0;
        });
      dropped += FollowGrowth(from);
      CountNodes();
    } else if (p_Keyed) {
      PlaceByKeys(cells);
    } else {
      CountNodes();
    }
    return dropped;
  }

  // Records from a source are counted by their first-level cells as they
  // are first read, and only that cell is kept of their key; the records of
  // cells still too full there are read again to be counted deeper. false
  // when they need staging: a record outside the first root or without a
  // finite position (whose place follows the records' order), or a source
  // that ends the load.
  bool CountFromSource() {
    const size_t parts = p_Counts.size();
    const uint32_t firstCells = p_Keyed ? 1u << (3 * KeyFirstLevels) : 1;
    std::vector<std::vector<uint32_t>> cells(parts, std::vector<uint32_t>(firstCells, 0));
    std::vector<uint8_t> held(parts, 1);
    const NodeType first = p_Nodes[0];
    // Each range faults in its own part of the cells as it goes.
    if (p_Keyed) p_FirstCellOf = std::make_unique<pclLoadArrayClass<uint16_t>>(p_Count, false);
    ForChunks(SourcePass::Scan, [&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      const pclRecordBoundsType bounds = pclRecordBounds(aChunk.Data, aChunk.Count);
      if (!bounds.Numbers || !Holds(first, ToPoint3D(bounds.Lower)) || !Holds(first, ToPoint3D(bounds.Upper))) {
        held[t] = 0;
        return;
      }
      uint32_t* counts = cells[t].data();
      if (!p_Keyed) {
        counts[0] += aChunk.Count;
        return;
      }
      uint16_t* cellOf = &(*p_FirstCellOf)[g];
      if (g % pclPointRecordsClass::ChunkRecords == 0)
        pclPrefaultLoadMemory(cellOf, std::min<uint64_t>(pclPointRecordsClass::ChunkRecords, p_Count - g) * 2);
      const pclPointDataType* records = aChunk.Data;
      for (uint32_t j = 0, count = aChunk.Count; j < count; ++j) {
        const uint32_t cell = KeyOf(ToPoint3D(records[j].Pos)) >> (3 * KeyRestLevels);
        cellOf[j] = static_cast<uint16_t>(cell);
        ++counts[cell];
      }
    });
    if (p_GaveUp || std::find(held.begin(), held.end(), 0) != held.end() || !p_Source->Scanned()) return false;
    if (!p_Keyed) {
      for (size_t t = 0; t < parts; ++t) p_Counts[t].assign(1, cells[t][0]);
      return true;
    }
    const std::vector<uint32_t> deep = DecideFirstCells(cells);
    for (auto& counts : p_Counts) counts.assign(p_Nodes.size(), 0);
    for (size_t t = 0; t < parts; ++t)
      for (uint32_t c = 0; c < firstCells; ++c)
        if (cells[t][c] > 0 && !(p_CellNode[c] & DeepCell)) p_Counts[t][p_CellNode[c]] += cells[t][c];
    if (deep.empty()) return true;
    // Only the records of cells too full have their keys made again.
    auto keyOf = [this](uint64_t g, const pclPointDataType* aRecord) {
      return p_CellNode[(*p_FirstCellOf)[g]] & DeepCell ? KeyOf(ToPoint3D(aRecord->Pos)) : Dropped;
    };
    if (DecideDeepCells(deep, SourcePass::Scan, keyOf, true)) return !p_GaveUp;
    // Too many ranges for a table each: a reading more counts them by node.
    for (auto& counts : p_Counts) counts.resize(p_Nodes.size(), 0);
    ForChunks(SourcePass::Scan, [&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      uint64_t* counts = p_Counts[t].data();
      for (uint32_t j = 0; j < aChunk.Count; ++j, ++g) {
        const uint32_t key = keyOf(g, aChunk.Data + j);
        if (key != Dropped) ++counts[NodeOfKey(key)];
      }
    });
    return !p_GaveUp;
  }

  // Settles node n and the nodes below it from the records per cell in
  // [aLow, aHigh) (aSum: their running sums), aLevels levels of cells below
  // the node that aDepth counts from. A cell still too full at the last
  // level goes into aDeep when it is given, else it keeps its records for
  // the rounds that follow.
  void Decide(uint32_t n, int aDepth, int aLevels, uint32_t aLow, uint32_t aHigh, const std::vector<uint64_t>& aSum,
              uint32_t* aCellNode, std::vector<uint32_t>* aDeep) {
    const uint64_t total = aSum[aHigh] - aSum[aLow];
    if (total == 0) return;
    if (p_Nodes[n].Kind == KindType::Leaf && total > static_cast<uint64_t>(pclOctreeLeafClass::MaxPoints))
      p_Nodes[n].Kind = KindType::Branch;
    if (p_Nodes[n].Kind != KindType::Branch) {
      std::fill(aCellNode + aLow, aCellNode + aHigh, n);
      return;
    }
    if (aDepth == aLevels) {
      if (aDeep) {
        aCellNode[aLow] = DeepCell | static_cast<uint32_t>(aDeep->size());
        aDeep->push_back(n);
      } else {
        aCellNode[aLow] = n;
      }
      return;
    }
    MakeChildren(n);
    const uint32_t span = (aHigh - aLow) / 8;
    for (uint32_t o = 0; o < 8; ++o)
      Decide(p_Nodes[n].Children[o], aDepth + 1, aLevels, aLow + o * span, aLow + (o + 1) * span, aSum, aCellNode,
             aDeep);
  }

  static std::vector<uint64_t> RunningSums(const std::vector<std::vector<uint32_t>>& aCounts, size_t aFrom,
                                           size_t aCells) {
    std::vector<uint64_t> sum(aCells + 1, 0);
    for (size_t c = 0; c < aCells; ++c) {
      uint64_t n = 0;
      for (const auto& counts : aCounts) n += counts[aFrom + c];
      sum[c + 1] = sum[c] + n;
    }
    return sum;
  }

  // The tree down to the first level of cells from their counts (per
  // range), into p_CellNode; answers the nodes of the cells still too full.
  std::vector<uint32_t> DecideFirstCells(const std::vector<std::vector<uint32_t>>& aFirstCells) {
    const uint32_t firstCells = 1u << (3 * KeyFirstLevels);
    p_CellNode.assign(firstCells, Dropped);
    std::vector<uint32_t> deep;
    Decide(p_Root, 0, KeyFirstLevels, 0, firstCells, RunningSums(aFirstCells, 0, firstCells), p_CellNode.data(),
           &deep);
    return deep;
  }

  // The tree below the cells too full at the first level, into
  // p_DeepNode, from the rest of the keys aKeyOf(global index, record)
  // gives (Dropped for none) in a pass over the records. With aCountNodes,
  // when a table per range fits DeepCountBytes, each range counts in its
  // own and p_Counts gets the records of these nodes; answers whether it
  // did.
  template <class KeyOfRecord>
  bool DecideDeepCells(const std::vector<uint32_t>& aDeep, SourcePass aPass, KeyOfRecord& aKeyOf, bool aCountNodes) {
    const size_t cells = aDeep.size() * KeyRestCells;
    const bool perRange = aCountNodes && p_Counts.size() * cells * sizeof(uint32_t) <= DeepCountBytes;
    // Otherwise one count for all ranges: they seldom meet in a cell.
    std::vector<std::vector<uint32_t>> rest(perRange ? p_Counts.size() : 1, std::vector<uint32_t>(cells, 0));
    ForChunks(aPass, [&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      uint32_t* counts = rest[perRange ? t : 0].data();
      for (uint32_t j = 0; j < aChunk.Count; ++j, ++g) {
        const uint32_t key = aKeyOf(g, aChunk.Data + j);
        if (key == Dropped) continue;
        const uint32_t cell = p_CellNode[key >> (3 * KeyRestLevels)];
        if (!(cell & DeepCell)) continue;
        uint32_t& count = counts[(cell & ~DeepCell) * KeyRestCells + (key & (KeyRestCells - 1))];
        if (perRange)
          ++count;
        else
          std::atomic_ref<uint32_t>(count).fetch_add(1, std::memory_order_relaxed);
      }
    });
    p_DeepNode.assign(cells, Dropped);
    for (size_t d = 0; d < aDeep.size(); ++d)
      Decide(aDeep[d], 0, KeyRestLevels, 0, KeyRestCells, RunningSums(rest, d * KeyRestCells, KeyRestCells),
             p_DeepNode.data() + d * KeyRestCells, nullptr);
    if (!perRange) return false;
    for (auto& counts : p_Counts) counts.resize(p_Nodes.size(), 0);
    for (size_t t = 0; t < rest.size(); ++t)
      for (size_t c = 0; c < cells; ++c)
        if (rest[t][c] > 0) p_Counts[t][p_DeepNode[c]] += rest[t][c];
    return true;
  }

  // The node the cells give a key.
  uint32_t NodeOfKey(uint32_t aKey) const {
    const uint32_t n = p_CellNode[aKey >> (3 * KeyRestLevels)];
    return n & DeepCell ? p_DeepNode[(n & ~DeepCell) * KeyRestCells + (aKey & (KeyRestCells - 1))] : n;
  }

  // The tree down to KeyLevels from the staged records' keys, and each
  // record's node in place of its key.
  void PlaceByKeys(const std::vector<std::vector<uint32_t>>& aFirstCells) {
    const std::vector<uint32_t> deep = DecideFirstCells(aFirstCells);
    auto keyOf = [this](uint64_t g, const pclPointDataType*) { return p_NodeAt[g]; };
    if (!deep.empty()) DecideDeepCells(deep, SourcePass::None, keyOf, false);
    for (auto& counts : p_Counts) counts.assign(p_Nodes.size(), 0);
    ForChunks([&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      uint64_t* counts = p_Counts[t].data();
      for (uint32_t j = 0; j < aChunk.Count; ++j, ++g) {
        uint32_t& at = p_NodeAt[g];
        if (at == Dropped) continue;
        at = NodeOfKey(at);
        ++counts[at];
      }
    });
  }

  // The store's root growth from record aFrom on, in order; answers the
  // records dropped.
  uint64_t FollowGrowth(uint64_t aFrom) {
    bool empty = true;
    for (uint64_t g = 0; g < aFrom && empty; ++g) empty = p_NodeAt[g] == Dropped;
    uint64_t dropped = 0;
    const auto& chunks = p_Records->Chunks();
    for (size_t c = 0; c < chunks.size(); ++c) {
      uint64_t g = p_ChunkStart[c];
      if (p_ChunkStart[c + 1] <= aFrom) continue;
      for (uint32_t j = 0; j < chunks[c].Count; ++j, ++g) {
        if (g < aFrom) continue;
        const TPoint3D pos = ToPoint3D(chunks[c].Data[j].Pos);
        p_NodeAt[g] = Dropped;
        if (!IsFinite(pos)) continue;  // counted already
        if (!Grow(pos, empty)) {
          ++dropped;
          continue;
        }
        empty = false;
        p_NodeAt[g] = p_Root;
      }
    }
    return dropped;
  }

  void CountNodes() {
    for (auto& counts : p_Counts) counts.assign(p_Nodes.size(), 0);
    ForChunks([&](size_t t, uint64_t g, const pclPointRecordsClass::ChunkType& aChunk) {
      uint64_t* counts = p_Counts[t].data();
      for (uint32_t j = 0; j < aChunk.Count; ++j, ++g)
        if (p_NodeAt[g] != Dropped) ++counts[p_NodeAt[g]];
    });
  }

  // The store's root growth, on the counted nodes.
  bool Grow(const TPoint3D& aPos, bool aEmpty) {
    for (;;) {
      if (Holds(p_Nodes[p_Root], aPos)) return true;
      NodeType& root = p_Nodes[p_Root];
      const double half = root.Edge * 0.5;
      const TPoint3D c = root.Centre;
      const double edge = root.Edge * 2;
      if (edge > pclPointCloudClass::MaxRootEdge) return false;
      const TPoint3D centre{aPos.x >= c.x ? c.x + half : c.x - half, aPos.y >= c.y ? c.y + half : c.y - half,
                            aPos.z >= c.z ? c.z + half : c.z - half};
      if (aEmpty) {
        root.Centre = centre;
        root.Edge = edge;
        continue;
      }
      // A root grown over records already held stays a branch.
      NodeType branch{centre, edge, KindType::Branch, {}};
      branch.Children.fill(Dropped);
      const size_t octant = (aPos.x >= c.x ? 0 : 1) + (aPos.y >= c.y ? 0 : 2) + (aPos.z >= c.z ? 0 : 4);
      branch.Children[octant] = p_Root;
      p_Nodes.push_back(branch);
      p_Root = static_cast<uint32_t>(p_Nodes.size() - 1);
    }
  }

  void MakeChildren(uint32_t n) {
    for (size_t i = 0; i < 8; ++i) {
      if (p_Nodes[n].Children[i] != Dropped) continue;
      const NodeType& parent = p_Nodes[n];
      const TPoint3D centre{parent.Centre.x + OctreeChildOffsetTable[i & 1] * parent.Edge,
                            parent.Centre.y + OctreeChildOffsetTable[(i >> 1) & 1] * parent.Edge,
                            parent.Centre.z + OctreeChildOffsetTable[(i >> 2) & 1] * parent.Edge};
      NodeType child{centre, parent.Edge * 0.5, parent.Edge >= MinLeafEdge ? KindType::Leaf : KindType::MinLeaf,
                     {}};
      child.Children.fill(Dropped);
      p_Nodes.push_back(child);
      p_Nodes[n].Children[i] = static_cast<uint32_t>(p_Nodes.size() - 1);
    }
  }

  // Records in each cube, and (in p_Waiting) those held by the node itself
  // rather than by a child.
  std::vector<uint64_t> Totals() {
    p_Waiting.assign(p_Nodes.size(), 0);
    for (const auto& counts : p_Counts)
      for (size_t n = 0; n < counts.size(); ++n) p_Waiting[n] += counts[n];
    std::vector<uint64_t> total(p_Nodes.size(), 0);
    Sum(p_Root, total);
    return total;
  }
  uint64_t Sum(uint32_t n, std::vector<uint64_t>& aTotal) const {
    uint64_t sum = p_Waiting[n];
    for (uint32_t child : p_Nodes[n].Children)
      if (child != Dropped) sum += Sum(child, aTotal);
    return aTotal[n] = sum;
  }

  Owned<pclOctreeNodeClass> Make(uint32_t n, const std::vector<uint64_t>& aTotal,
                                 std::vector<pclOctreeLeafClass*>& aLeaves,
                                 std::vector<pclOctreeMinLeafClass*>& aMinLeaves,
                                 std::vector<pclPointDataType*>& aData) {
    const NodeType& node = p_Nodes[n];
    switch (node.Kind) {
      case KindType::Leaf: {
        auto leaf = Create<pclOctreeLeafClass>(node.Centre, node.Edge);
        aData[n] = leaf->p_Points.SetCountUnset(static_cast<int>(aTotal[n]));
        aLeaves[n] = leaf.get();
        return leaf;
      }
      case KindType::MinLeaf: {
        auto leaf = Create<pclOctreeMinLeafClass>(node.Centre, node.Edge);
        aMinLeaves[n] = leaf.get();
        return leaf;
      }
      case KindType::Branch:
        break;
    }
    auto branch = Create<pclOctreeBranchClass>(node.Centre, node.Edge);
    for (int i = 0; i < 8; ++i) {
      const uint32_t child = node.Children[static_cast<size_t>(i)];
      if (child != Dropped && aTotal[child] > 0)
        branch->SetNode(i + 1, Make(child, aTotal, aLeaves, aMinLeaves, aData));
    }
    return branch;
  }

  // Ranges of whole chunks holding about as many records each, a few per
  // thread, so that threads the machine runs faster take more of them.
  void Partition(int aThreads) {
    const size_t chunks = p_ChunkStart.size() - 1;
    p_Threads = static_cast<size_t>(std::max(1, aThreads));
    const size_t parts = std::max<size_t>(1, std::min<size_t>(p_Threads == 1 ? 1 : 4 * p_Threads, chunks));
    for (size_t t = 0; t <= parts; ++t) {
      const uint64_t from = p_Count * t / parts;
      const auto at = std::lower_bound(p_ChunkStart.begin(), p_ChunkStart.end() - 1, from);
      p_PartChunk.push_back(t == parts ? chunks : static_cast<size_t>(at - p_ChunkStart.begin()));
    }
    p_Counts.resize(parts);
  }


  // Runs aWork(range, global index of the chunk's first record, chunk) over
  // the chunks of every range in order, each range on whichever thread
  // takes it next; with aRelease, each chunk is given back once its work is
  // done. From a source, the records are read a block at a time into the
  // thread's own buffer (small enough to stay in its cache) and aWork gets
  // the blocks; without aPass, aWork gets no records, only their count.
  template <class Work>
  void ForChunks(Work&& aWork, bool aRelease = false) {
    ForChunks(SourcePass::None, std::forward<Work>(aWork), aRelease);
  }
  template <class Work>
  void ForChunks(SourcePass aPass, Work&& aWork, bool aRelease = false) {
    const size_t parts = p_Counts.size();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto run = [&] {
      std::vector<pclPointDataType> buffer(p_Source && aPass != SourcePass::None ? SourceBlock : 0);
      for (size_t t = next++; t < parts; t = next++)
        for (size_t c = p_PartChunk[t]; c < p_PartChunk[t + 1]; ++c) {
          if (!p_Source) {
            aWork(t, p_ChunkStart[c], p_Records->Chunks()[c]);
            if (aRelease) p_Records->ReleaseChunk(c);
            continue;
          }
          for (uint64_t g = p_ChunkStart[c]; g < p_ChunkStart[c + 1] && !failed; g += SourceBlock) {
            const uint64_t end = std::min(p_ChunkStart[c + 1], g + SourceBlock);
            pclPointRecordsClass::ChunkType block{buffer.data(), static_cast<uint32_t>(end - g)};
            if (aPass != SourcePass::None &&
                !(aPass == SourcePass::Scan ? p_Source->Scan(g, end, block.Data) : p_Source->Fill(g, end, block.Data)))
              failed = true;
            else
              aWork(t, g, block);
          }
        }
    };
    {
      std::vector<std::jthread> threads;
      for (size_t t = 1; t < std::min(p_Threads, parts); ++t) threads.emplace_back(run);
      run();
    }
    if (failed) p_GaveUp = true;
  }

  pclPointRecordsClass* p_Records = nullptr;
  pclRecordSourceClass* p_Source = nullptr;
  bool p_GaveUp = false;
  uint64_t p_Count;
  size_t p_Threads = 1;
  std::vector<uint64_t> p_ChunkStart;            // global index of each chunk's first record
  std::vector<size_t> p_PartChunk;               // first chunk of each range
  std::vector<std::vector<uint64_t>> p_Counts;   // per range, records each node holds itself
  std::vector<uint64_t> p_Waiting;
  std::vector<NodeType> p_Nodes;
  uint32_t p_Root = 0;
  std::array<AxisPlanesType, 3> p_Planes;
  bool p_Keyed = false;  // records are placed by their keys on p_Planes
  // The node of each first-level cell, or DeepCell and the cell's number
  // among those still too full there, whose cells on the rest of the key
  // have their nodes in p_DeepNode.
  std::vector<uint32_t> p_CellNode, p_DeepNode;
  // From a source, each record's first-level cell.
  std::unique_ptr<pclLoadArrayClass<uint16_t>> p_FirstCellOf;
  // Each record's key, then the deepest node it has reached.
  std::unique_ptr<pclLoadArrayClass<uint32_t>> p_NodeOf;
  uint32_t* p_NodeAt = nullptr;
};

void pclPointCloudClass::AddRecords(uint64_t aCount, const RecordBlockSourceType& aSource, int aThreads) {
  // Decoded straight into the chunks, by ranges of whole chunks.
  const uint64_t chunks = (aCount + pclPointRecordsClass::ChunkRecords - 1) / pclPointRecordsClass::ChunkRecords;
  const size_t parts = static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(static_cast<uint64_t>(std::max(1, aThreads)), chunks)));
  std::vector<pclPointRecordsClass> filled(parts);
  auto run = [&](size_t t) {
    const uint64_t end = std::min(aCount, chunks * (t + 1) / parts * pclPointRecordsClass::ChunkRecords);
    for (uint64_t first = chunks * t / parts * pclPointRecordsClass::ChunkRecords; first < end;
         first += pclPointRecordsClass::ChunkRecords) {
      const uint64_t last = std::min(end, first + pclPointRecordsClass::ChunkRecords);
      aSource(first, last, filled[t].Reserve());
      filled[t].Commit(static_cast<uint32_t>(last - first));
    }
  };
  {
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < parts; ++t) threads.emplace_back(run, t);
    run(0);
  }
  for (size_t t = 1; t < parts; ++t) filled[0].Append(std::move(filled[t]));
  AddRecords(std::move(filled[0]), aThreads);
}

void pclPointCloudClass::AddRecords(pclPointRecordsClass aRecords, int aThreads) {
  p_SortedValid = false;
  auto* root = dynamic_cast<pclOctreeLeafClass*>(p_Root.get());
  if (!root || root->GetNumberOfPoints() > 0 || aRecords.Count() >= 0xFFFFFFFFu) {
    // Onto records already held, one by one.
    pclCustomPointsClass::AddRecords(std::move(aRecords), aThreads);
    return;
  }
  pclOctreeBulkLoaderClass loader(aRecords, aThreads);
  p_DroppedPoints += static_cast<int32_t>(loader.Place(root->Centroid(), root->CubeSize()));
  p_Root = loader.Build();
}

bool pclPointCloudClass::AddRecordsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) {
  auto* root = dynamic_cast<pclOctreeLeafClass*>(p_Root.get());
  if (!root || root->GetNumberOfPoints() > 0 || aCount == 0 || aCount >= 0xFFFFFFFFu) return false;
  pclOctreeBulkLoaderClass loader(aCount, aSource, aThreads);
  (void)loader.Place(root->Centroid(), root->CubeSize());  // drops nothing, or gives up
  if (loader.GaveUp()) return false;
  Owned<pclOctreeNodeClass> built = loader.Build();
  if (!built) return false;
  p_SortedValid = false;
  p_Root = std::move(built);
  return true;
}

void pclPointCloudClass::CheckSortedLeafs() {
  if (p_SortedValid) return;
  p_SortedLeafs.clear();
  int32_t total = 1;
  pclOctreeNodeEnemeratorClass walk(p_Root.get());
  while (walk.MoveNext()) {
    pclOctreeCustomLeafClass* leaf = walk.Current();
    leaf->SetBaseIndex(total);
    p_SortedLeafs.push_back({total, leaf});
    total += leaf->GetNumberOfPoints();
  }
  p_NumberOfPoints = total - 1;
  p_SortedValid = true;
}

pclOctreeCustomLeafClass* pclPointCloudClass::FindLeaf(int i, int& aIndexInLeaf) {
  if (i < 1) throw EArgumentOutOfRangeException();
  CheckSortedLeafs();
  // The last leaf starting at or before i; empty leaves share their base
  // index with the leaf after them, so the last one is the one that can
  // hold i.
  auto at = std::upper_bound(p_SortedLeafs.begin(), p_SortedLeafs.end(), i,
                             [](int v, const LeafDataType& e) { return v < e.BaseIndex; });
  if (at != p_SortedLeafs.begin()) {
    const LeafDataType& entry = *(at - 1);
    if (i < entry.BaseIndex + entry.OctreeLeaf->GetNumberOfPoints()) {
      aIndexInLeaf = i - entry.BaseIndex + 1;
      return entry.OctreeLeaf;
    }
  }
  throw pclListIndexError("List index error");
}

int pclPointCloudClass::GetNumberOfPoints() {
  CheckSortedLeafs();
  return p_NumberOfPoints;
}

GLPointType3 pclPointCloudClass::GetPoint(int i) {
  int j = 0;
  pclOctreeCustomLeafClass* leaf = FindLeaf(i, j);
  return leaf->GetPoint(j);
}

TColor4B pclPointCloudClass::GetColor(int i) {
  int j = 0;
  pclOctreeCustomLeafClass* leaf = FindLeaf(i, j);
  return leaf->GetColor(j);
}

void pclPointCloudClass::SetColor(int i, const TColor4B& aValue) {
  int j = 0;
  pclOctreeCustomLeafClass* leaf = FindLeaf(i, j);
  leaf->SetColor(j, aValue);
}

void pclPointCloudClass::DoDraw(TZqOpenGL*, PointCloudViewSettingClass& aViewSetting) {
  if (!p_Root) return;
  glNormal3f(0, 0, 0);
  p_Root->RenderOpenGL(aViewSetting);
}
