// Polygon tessellation into triangles (GLU's tessellator), for filled
// outlines that may be concave or cross themselves.
#pragma once

#include <deque>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API ZqGLTessVertex {
  double X = 0, Y = 0, Z = 0, W = 0;
};

struct ZQ_API ZqGLTessTriangle {
  ZqGLTessVertex P[3];
};

class ZQ_API ZqGLTesselatorClass : public TObject {
 public:
  // One outline point, in order around the polygon.
  void AddVertex(const ZqGLTessVertex& vertex);
  void AddVertex(double x, double y, double z, double w = 0) { AddVertex(ZqGLTessVertex{x, y, z, w}); }
  int GetVertexCount() const { return static_cast<int>(p_Outline.size()); }
  void Clear();

  // Triangulates the outline (odd winding rule: self-crossing parts that
  // overlap twice stay open). False when the outline has fewer than three
  // points or GLU reports an error; the triangle list is empty then.
  bool Tesselate();
  int GetTesselateTriangleCount() const { return static_cast<int>(p_Triangles.size()); }
  // 0-based; raises EZqError outside the range.
  const ZqGLTessTriangle& GetTesselateTriangle(int index) const;

 private:
  friend struct ZqGLTessCallbacks;
  std::vector<ZqGLTessVertex> p_Outline;
  std::vector<ZqGLTessTriangle> p_Triangles;
  // Points GLU creates where edges cross; kept at stable addresses.
  std::deque<ZqGLTessVertex> p_Created;
  std::vector<const ZqGLTessVertex*> p_Pending;
  bool p_Failed = false;
};
