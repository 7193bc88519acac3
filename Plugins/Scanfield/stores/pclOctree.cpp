#include "stores/pclOctree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "model/PointCloudSettings.h"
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
