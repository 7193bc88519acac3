/*
 * Builds a tree of lot elements from named kinds and nodes, then turns their nodes into vertices,
 * normals and colours in vertex buffers. NewParkingElement and AddElement make the tree, AddNode
 * fills the node lists, and the option setters act where an element's kind matches the given id.
 * The generators read nodes through GetPosition and share the helpers for bands, arcs, fills and
 * normals. Scale starts at 0, so SetScale has to run before stops and slabs are generated, or they
 * get no height. Geometry is appended here, so emptying a buffer before a refill is up to the
 * caller.
 */
#include "ParkingElement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLTesselator.h"
#include "ZqPluginCore/ZqTexture.h"

namespace {

// The normal of all that lies flat on the lot, and the axis about which bands find their sides; w
// is 0 as this is a direction.
constexpr GLPointType kUp{0, 1, 0, 0};

// Pairs a drawing name with a kind id. Lookup walks the table and compares whole names, so upper
// and lower case count.
struct KindName {
  std::string_view name;
  int32_t kind;
};
constexpr KindName kKindNames[] = {
    {"outline", pekOutline}, {"stall", pekStall}, {"stop", pekStop},         {"arrow", pekArrow},
    {"lane", pekLane},       {"disability", pekDisability}, {"boarding", pekBoarding},
};

// Writes all three streams together, because position, normal and colour of a vertex are matched
// by index and have to stay equally long.
void AddVertex(ZqGLVBufferObjectClass& aBuffer, const GLPointType& aPoint, const GLPointType& aNormal, float aR,
               float aG, float aB) {
  aBuffer.AddDataVertices(aPoint.x, aPoint.y, aPoint.z);
  aBuffer.AddDataNormals(aNormal.x, aNormal.y, aNormal.z);
  aBuffer.AddDataColors(aR, aG, aB, 1.0f);
}

// White will do because ParkingLotClass::Draw lays one colour over the whole buffer before it
// draws these shapes.
void AddWhiteVertex(ZqGLVBufferObjectClass& aBuffer, const GLPointType& aPoint) {
  AddVertex(aBuffer, aPoint, kUp, 1, 1, 1);
}

// The polygon through aPoints, triangulated; each vertex white and facing up.
void AddFilledPolygon(ZqGLVBufferObjectClass& aBuffer, const GLPointArray& aPoints) {
  // Corners go in first, and Tesselate runs before a triangle is read. A simple polygon of n
  // corners gives n - 2 triangles, so 100 points give 98 triangles, or 294 vertices.
  auto tesselator = Create<ZqGLTesselatorClass>();
  for (const GLPointType& p : aPoints) tesselator->AddVertex(p.x, p.y, p.z, 0);
  tesselator->Tesselate();
  for (int t = 0; t < tesselator->GetTesselateTriangleCount(); ++t)
    for (const ZqGLTessVertex& v : tesselator->GetTesselateTriangle(t).P)
      AddWhiteVertex(aBuffer, {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z), 1.0f});
}

// Triangulates the element's node ring and passes the tesselator to the caller, who owns it and
// reads the triangles from it. Slab and arrows both fill from this.
Owned<ZqGLTesselatorClass> TesselateNodes(const ParkingElementClass& aElement) {
  auto tesselator = Create<ZqGLTesselatorClass>();
  for (int i = 0; i < aElement.NodeCount(); ++i) {
    GLPointType p = aElement.Node(i).GetPosition();
    tesselator->AddVertex(p.x, p.y, p.z, 0);
  }
  tesselator->Tesselate();
  return tesselator;
}

}  // namespace

int32_t ParkingElementKindOf(std::string_view aName) {
  for (const KindName& k : kKindNames)
    if (k.name == aName) return k.kind;
  return -1;
}

// ---------------------------------------------------------------- tree and nodes

ParkingElementClass::ParkingElementClass(double aLineWidth, int32_t aCount, double aThickness)
    : lineWidth(aLineWidth), p_count(aCount), p_thickness(aThickness), p_visible(true) {}

void ParkingElementClass::GenerateVA(ZqGLVBufferObjectClass&, TZqOpenGL*, IZqTexture*) {}

// Thickness starts at 0; stops and outlines get theirs later through SetThickness. The -1 that
// ParkingElementKindOf gives for an unknown name ends in the default case.
Owned<ParkingElementClass> NewParkingElement(int32_t aKind, double aLineWidth, int32_t aCount) {
  switch (aKind) {
    case pekOutline: return Create<ParkingElementOutlineClass>(aLineWidth, aCount, 0.0);
    case pekStall: return Create<ParkingElementStallClass>(aLineWidth, aCount, 0.0);
    case pekStop: return Create<ParkingElementStopClass>(aLineWidth, aCount, 0.0);
    case pekArrow: return Create<ParkingElementArrowClass>(aLineWidth, aCount, 0.0);
    case pekLane: return Create<ParkingElementLaneClass>(aLineWidth, aCount, 0.0);
    case pekDisability: return Create<ParkingElementDisabilityClass>(aLineWidth, aCount, 0.0);
    case pekBoarding: return Create<ParkingElementBoardingClass>(aLineWidth, aCount, 0.0);
    default: return nullptr;
  }
}

ParkingElementClass* ParkingElementClass::AddElement(std::string_view aName, double aLineWidth, int32_t aCount) {
  Owned<ParkingElementClass> element = NewParkingElement(ParkingElementKindOf(aName), aLineWidth, aCount);
  if (!element) return nullptr;
  p_elements.push_back(std::move(element));
  // The pointer stays good while p_elements grows, because the vector moves the owning pointers
  // and not the elements. The parent keeps ownership.
  return p_elements.back().get();
}

// Coordinates are in the drawing's plane. A curve node is stored and noted in curvePrev, and the
// next straight node then ends the arc instead of being a plain corner. A type other than end,
// curve or straight adds nothing.
void ParkingElementClass::AddNode(std::string_view aNodeType, int32_t aNumber, double aX, double aY, double aCX,
                                  double aCY) {
  if (aNodeType == "end") {
    nodes.push_back(Create<ParkingNodeEndClass>(aNumber, aX, aY));
  } else if (aNodeType == "curve") {
    nodes.push_back(Create<ParkingNodeCurveClass>(aNumber, aX, aY, aCX, aCY));
    curvePrev = true;
  } else if (aNodeType == "straight" && !curvePrev) {
    nodes.push_back(Create<ParkingNodeStraightClass>(aNumber, aX, aY));
  } else if (aNodeType == "straight") {
    // The arc starts at the last stored node. If another node, such as an end, came after the
    // curve, the cast gives null and the list is refused, since there is no centre to turn about.
    auto* curve = nodes.empty() ? nullptr : dynamic_cast<const ParkingNodeCurveClass*>(nodes.back().get());
    if (!curve)
      throw EParkingElementError("node " + std::to_string(aNumber) +
                                 " closes an arc that does not start at a curve node");
    const GLPoint2D centre{curve->GetCxScaled(), curve->GetCyScaled()};
    // In polar form x is the angle and y the radius. Node z runs against the drawing's y, hence
    // the minus before GetZ.
    const GLPoint2D start = ZqToPolar({curve->GetX() - centre.x, -curve->GetZ() - centre.y});
    // Only the angle of the closing node counts; the radius stays that of the start.
    const double endAngle = ZqToPolar({aX - centre.x, aY - centre.y}).x;
    // The sweep is taken as computed, not reduced to a half turn.
    for (int i = 1; i <= 10; ++i) {
      // Ten equal steps, without the start, which is already stored. From 0 to 90 degrees they lie
      // at 9, 18 and so on up to 90; the tenth takes the closing node's place, and all ten carry
      // its number.
      GLPoint2D p = ZqFromPolar({start.x + i * (endAngle - start.x) / 10, start.y});
      nodes.push_back(Create<ParkingNodeStraightClass>(aNumber, p.x + centre.x, p.y + centre.y));
    }
    curvePrev = false;
  }
}

// ---------------------------------------------------------------- options

void ParkingElementClass::SetColor(int32_t aElementId, uint32_t aColor) {
  if (GetKind() == aElementId) {
    // Red sits in the low byte: 0xFF8040 gives red 64, green 128 and blue 255, which GetR, GetG
    // and GetB turn into fractions of 1.
    p_r = aColor & 255;
    P_g = (aColor >> 8) & 255;
    p_b = (aColor >> 16) & 255;
  }
  // Children are visited whether or not this element matched, since a parent of one kind can hold
  // children of another.
  for (auto& child : p_elements) child->SetColor(aElementId, aColor);
}

void ParkingElementClass::SetLineWidth(int32_t aElementId, double aLineWidth) {
  if (GetKind() == aElementId) lineWidth = aLineWidth;
  for (auto& child : p_elements) child->SetLineWidth(aElementId, aLineWidth);
}

void ParkingElementClass::SetThickness(int32_t aElementId, double aThickness) {
  // For an id other than outline or stop the call still walks the tree but changes nothing.
  if ((aElementId == pekOutline || aElementId == pekStop) && GetKind() == aElementId) p_thickness = aThickness;
  for (auto& child : p_elements) child->SetThickness(aElementId, aThickness);
}

void ParkingElementClass::SetVisible(int32_t aElementId, bool aVisible) {
  if (GetKind() == aElementId) p_visible = aVisible;
  for (auto& child : p_elements) child->SetVisible(aElementId, aVisible);
}

void ParkingElementClass::SetNewTexture(int32_t aElementId, bool aNewTexture) {
  if (aElementId == pekOutline && GetKind() == pekOutline) p_newTexture = aNewTexture;
}

void ParkingElementClass::SetTextureStretched(int32_t aElementId, bool aIsStretched) {
  if (aElementId == pekOutline && GetKind() == pekOutline) {
    p_textureStretched = aIsStretched;
    openglList = 0;
  }
  for (auto& child : p_elements) child->SetTextureStretched(aElementId, aIsStretched);
}

// The ground covered by one repeat of the texture. GenerateVA divides by both values, so neither
// may be 0 while a textured outline is not stretched.
void ParkingElementClass::SetTextureUnit(int32_t aElementId, double aTextureLength, double aTextureWidth) {
  if (aElementId == pekOutline && GetKind() == pekOutline) {
    textureLength = aTextureLength;
    textureWidth = aTextureWidth;
    textureUnitChanged = true;
  }
}

void ParkingElementClass::SetScale(double aScale) {
  // An equal scale ends the walk for the whole subtree. Nodes or children added after scaling
  // would not get the scale from a repeated call with the same value, so the tree is built first
  // and scaled afterwards.
  if (aScale == scale) return;
  scale = aScale;
  textureUnitChanged = true;
  for (auto& node : nodes) node->SetScale(aScale);
  for (auto& child : p_elements) child->SetScale(aScale);
}

// ---------------------------------------------------------------- copies

void ParkingElementClass::Copy(ParkingElementClass& aElement) const {
  // Children and nodes are appended, which is why the target has to be bare. The scale is not
  // copied: it stays 0, so the next SetScale with another value passes the equality test and
  // reaches the cloned nodes.
  aElement.lineWidth = lineWidth;
  aElement.p_count = p_count;
  aElement.p_thickness = p_thickness;
  aElement.textureLength = textureLength;
  aElement.textureWidth = textureWidth;
  aElement.textureUnitChanged = textureUnitChanged;
  aElement.p_r = p_r;
  aElement.P_g = P_g;
  aElement.p_b = p_b;
  aElement.p_visible = p_visible;
  aElement.p_textureStretched = p_textureStretched;
  aElement.openglList = 0;
  for (const auto& child : p_elements) aElement.p_elements.push_back(child->Clone());
  for (const auto& node : nodes) aElement.nodes.push_back(node->Clone());
}

template <class Kind>
Owned<ParkingElementClass> ParkingElementClass::CloneAs() const {
  // The empty constructors of the kinds are private and open to this class by friendship, so the
  // object is made with new and AfterConstruction is called by hand.
  Owned<ParkingElementClass> element(new Kind());
  element->AfterConstruction();
  Copy(*element);
  return element;
}

ParkingElementOutlineClass::ParkingElementOutlineClass(double aLineWidth, int32_t aCount, double aThickness)
    : ParkingElementClass(aLineWidth, aCount, aThickness) {
  // A unit of 1 by 1 keeps the divisions in GenerateVA defined until SetTextureUnit gives other
  // values.
  textureLength = 1;
  textureWidth = 1;
}

Owned<ParkingElementClass> ParkingElementOutlineClass::Clone() const {
  Owned<ParkingElementClass> element = CloneAs<ParkingElementOutlineClass>();
  // CloneAs was given the outline type, so the cast holds. The texture pointer is shared with the
  // original; the view pointer is not carried over.
  auto& outline = static_cast<ParkingElementOutlineClass&>(*element);
  outline.p_texture = p_texture;
  outline.outlineList = outlineList;
  outline.openGL = nullptr;
  return element;
}

Owned<ParkingElementClass> ParkingElementStallClass::Clone() const { return CloneAs<ParkingElementStallClass>(); }
Owned<ParkingElementClass> ParkingElementStopClass::Clone() const { return CloneAs<ParkingElementStopClass>(); }
Owned<ParkingElementClass> ParkingElementArrowClass::Clone() const { return CloneAs<ParkingElementArrowClass>(); }
Owned<ParkingElementClass> ParkingElementLaneClass::Clone() const { return CloneAs<ParkingElementLaneClass>(); }
Owned<ParkingElementClass> ParkingElementDisabilityClass::Clone() const {
  return CloneAs<ParkingElementDisabilityClass>();
}
Owned<ParkingElementClass> ParkingElementBoardingClass::Clone() const {
  return CloneAs<ParkingElementBoardingClass>();
}

// ---------------------------------------------------------------- shared shapes

void ParkingElementClass::AddBand(ZqGLVBufferObjectClass& aBuffer, const GLPointType& aFrom, const GLPointType& aTo,
                                  float aR, float aG, float aB) const {
  // Half the width is set off to each side by turning the segment's unit direction a quarter turn
  // about the up axis, both ways.
  const GLPointType d = ZqNormalize(ZqDifference(aTo, aFrom));
  const float half = static_cast<float>(lineWidth / 2);
  const GLPointType left = ZqScale(ZqRotateAbout(d, GLZERO, kUp, std::numbers::pi / 2), half);
  const GLPointType right = ZqScale(ZqRotateAbout(d, GLZERO, kUp, -std::numbers::pi / 2), half);
  // Left, right, left, right is the order a quad strip needs; going round the corners instead
  // would twist the band. Each band is complete with four vertices, so a run length of 4 keeps
  // neighbours apart.
  for (const GLPointType& p : {ZqAdd(aFrom, left), ZqAdd(aFrom, right), ZqAdd(aTo, left), ZqAdd(aTo, right)})
    AddVertex(aBuffer, p, kUp, aR, aG, aB);
}

// From the last node the band goes back to node 0, which is how closed shapes are finished. This
// form takes the element's colour; the one between two points is white.
void ParkingElementClass::DrawLineVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL*, int aIndex) {
  AddBand(aBuffer, Node(aIndex).GetPosition(), Node(Next(aIndex)).GetPosition(), static_cast<float>(GetR()),
          static_cast<float>(GetG()), static_cast<float>(GetB()));
}

void ParkingElementClass::DrawLineVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL*, const GLPointType& aFrom,
                                      const GLPointType& aTo) {
  AddBand(aBuffer, aFrom, aTo, 1, 1, 1);
}

void ParkingElementClass::DrawLineStripVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView,
                                           const GLPointArray& aPoints) {
  // Comparing k + 1 with the size, not k with size - 1, makes an empty list draw nothing, as the
  // size is unsigned. n points give n - 1 bands.
  for (size_t k = 0; k + 1 < aPoints.size(); ++k) DrawLineVBO(aBuffer, aView, aPoints[k], aPoints[k + 1]);
}

void ParkingElementClass::DrawArcVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, double aCx, double aCz,
                                     double aRadius, double aStart, double aSweep, int aCount, bool aFill) {
  // A single point would divide the sweep by zero.
  if (aCount < 2) return;
  // Each point turns the last one by the step, so point k lies at the angle
  // -(start + k * sweep / (count - 1)) from +x towards +z.
  const double step = -aSweep / (aCount - 1);
  // (x - z tan) cos equals x cos - z sin, so the loop turns each point without further
  // trigonometric calls. A full circle of 100 points has steps of 1/99 turn, and its last point
  // falls on the first.
  const double t = std::tan(step), c = std::cos(step);
  double x = aRadius * std::cos(-aStart), z = aRadius * std::sin(-aStart);
  list.clear();
  for (int k = 0; k < aCount; ++k) {
    list.push_back({static_cast<float>(aCx + x), 0.0f, static_cast<float>(aCz + z), 1.0f});
    const double nx = (x - z * t) * c, nz = (z + x * t) * c;
    x = nx;
    z = nz;
  }
  if (aFill)
    AddFilledPolygon(aBuffer, list);
  else
    DrawLineStripVBO(aBuffer, aView, list);
}

void ParkingElementClass::DrawCircleFillVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, double aCx,
                                            double aCz, double aRadius, int aCount) {
  DrawArcVBO(aBuffer, aView, aCx, aCz, aRadius, 0, 2 * std::numbers::pi, aCount, true);
}

// Ten slanted bands, each starting on the edge from node 0 to node 3 and ending a tenth further
// along the opposite edge: for i = 3 from 0.3 to 0.4. The opposite edge is node 1 plus the same
// vector, so the space counts as a parallelogram and node 2 is not read.
void ParkingElementClass::DrawStripesVBO(TZqOpenGL* aView, ZqGLVBufferObjectClass& aBuffer) {
  const GLPointType p0 = Node(0).GetPosition(), p1 = Node(1).GetPosition();
  const GLPointType e = ZqDifference(Node(3).GetPosition(), p0);
  for (int i = 0; i < 10; ++i) {
    const float from = static_cast<float>(i) / 10.0f, to = static_cast<float>(i + 1) / 10.0f;
    DrawLineVBO(aBuffer, aView, ZqAdd(p0, ZqScale(e, from)), ZqAdd(p1, ZqScale(e, to)));
  }
}

// Edge cross lift points outwards when the ring runs counterclockwise in the plan: an edge along
// +x with lift +y gives +z, while the inside lies towards -z. InitOffset has to run first. One
// normal is added, so it is called once per vertex.
void ParkingElementClass::InitNormal(ZqGLVBufferObjectClass& aBuffer, int aIndex) {
  const GLPointType edge = ZqNormalize(ZqDifference(Node(Next(aIndex)).GetPosition(), Node(aIndex).GetPosition()));
  // A block or slab of no height has no lift to take the side's direction
  // from; the up axis gives the same normal as any upward lift.
  GLPointType lift = ZqNormalize(offset);
  if (lift == GLZERO) lift = kUp;
  const GLPointType n = ZqNormalize(ZqCrossProduct(edge, lift));
  aBuffer.AddDataNormals(n.x, 0.0f, n.z);
}

// Thickness and scale can both change between two fills, so the generators that need the height
// call this anew each time.
void ParkingElementClass::InitOffset() { offset = {0, static_cast<float>(scale * p_thickness), 0, 0}; }

void ParkingElementClass::DrawStallBands(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView) {
  const int n = NodeCount();
  if (n < 2) return;
  for (int i = 0; i + 1 < n; ++i) DrawLineVBO(aBuffer, aView, i);
  // Three or more nodes are closed back to node 0; with two, closing would lay the same band down
  // twice.
  if (n > 2) DrawLineVBO(aBuffer, aView, n - 1);
}

// ---------------------------------------------------------------- kinds

void ParkingElementOutlineClass::GenerateVA(ZqGLVBufferObjectClass& aTop, ZqGLVBufferObjectClass& aBottom,
                                            ZqGLVBufferObjectClass& aSides, TZqOpenGL* aView,
                                            IZqTexture* aTexture) {
  const int n = NodeCount();
  if (n < 3) return;
  InitOffset();
  const double t = p_thickness, s = scale;
  // The slab hangs down: its top lies at the nodes and its bottom this far below.
  const float drop = static_cast<float>(t * s);

  // Inverted infinities let the first node set all four bounds, which serve the texture
  // coordinates alone.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
  if (aTexture) {
    aTop.SetRefreshNeeded(false, false, true, false);
    aBottom.SetRefreshNeeded(false, false, true, false);
    aTexture->PrepareForView(aView, nullptr);
    aTop.SetTexture(GL_TEXTURE_2D, aTexture->GetTextureName(), aTexture->GetTextureObject());
    aBottom.SetTexture(GL_TEXTURE_2D, aTexture->GetTextureName(), aTexture->GetTextureObject());
    for (int i = 0; i < n; ++i) {
      minX = std::min(minX, Node(i).GetX());
      maxX = std::max(maxX, Node(i).GetX());
      minZ = std::min(minZ, Node(i).GetZ());
      maxZ = std::max(maxZ, Node(i).GetZ());
    }
  }

  // Counterclockwise in the plan (x right, y up) from here on.
  double sum = 0;
  // The sign of this sum gives the direction. Nodes (0,0), (1,0), (1,-1), (0,-1) in x and z add 0
  // + 0 + 2 + 0 = 2 and stay; the same ring backwards gives -2 and is turned.
  for (int i = 0; i < n; ++i) {
    const ParkingNodeClass &a = Node(i), &b = Node(Next(i));
    sum += (b.GetX() - a.GetX()) * (b.GetZ() + a.GetZ());
  }
  if (sum < 0) std::reverse(nodes.begin(), nodes.end());

  Owned<ZqGLTesselatorClass> tesselator = TesselateNodes(*this);
  for (int k = 0; k < tesselator->GetTesselateTriangleCount(); ++k) {
    for (const ZqGLTessVertex& v : tesselator->GetTesselateTriangle(k).P) {
      const float x = static_cast<float>(v.X), y = static_cast<float>(v.Y), z = static_cast<float>(v.Z);
      // Top and bottom get each triangle in the same vertex order, so from below the bottom winds
      // the other way; Draw switches the front face for it.
      aTop.AddDataVertices(x, y, z);
      aTop.AddDataNormals(0, 1, 0);
      aBottom.AddDataVertices(x, y - drop, z);
      aBottom.AddDataNormals(0, -1, 0);
      if (aTexture) {
        float u, w;
        // Stretched lays the texture once over the bounds: with x from 2 to 10, x = 4 gives 0.25.
        // Otherwise it repeats by the unit, and with a width of 2 the same point gives 1.
        if (p_textureStretched) {
          u = static_cast<float>((v.X - minX) / (maxX - minX));
          w = static_cast<float>((v.Z - minZ) / (maxZ - minZ));
        } else {
          u = static_cast<float>((v.X - minX) / textureWidth);
          w = static_cast<float>((v.Z - minZ) / textureLength);
        }
        for (ZqGLVBufferObjectClass* b : {&aTop, &aBottom}) {
          b->AddDataColors(1, 1, 1, 1);
          b->AddDataTextureCoords(u, w);
        }
      } else {
        // Without a texture, top and bottom are a fixed grey; the element's own colour goes on the
        // sides.
        for (ZqGLVBufferObjectClass* b : {&aTop, &aBottom}) b->AddDataColors(0.5f, 0.5f, 0.5f, 1);
      }
    }
  }

  if (aTexture) {
    aSides.SetTexture(GL_TEXTURE_2D, aTexture->GetTextureName(), aTexture->GetTextureObject());
    aSides.SetRefreshNeeded(false, false, true, false);
  }
  const float r = static_cast<float>(GetR()), g = static_cast<float>(GetG()), b = static_cast<float>(GetB());
  for (int i = 0; i < n; ++i) {
    const GLPointType pi = Node(i).GetPosition(), pj = Node(Next(i)).GetPosition();
    // Bottom here, bottom next, top next, top here: counterclockwise from outside, given the ring
    // direction set above. uv follows the same order and at first spreads the whole texture over
    // each side.
    const GLPointType quad[4] = {{pi.x, pi.y - drop, pi.z, 1}, {pj.x, pj.y - drop, pj.z, 1}, pj, pi};
    GLPoint2D uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (aTexture && !p_textureStretched) {
      // The two differences added, not the straight length.
      const double along = std::fabs(Node(Next(i)).GetX() - Node(i).GetX()) +
                           std::fabs(Node(Next(i)).GetZ() - Node(i).GetZ());
      // An edge of 3 along x and 4 along z counts as 7, so a texture width of 2 gives u = 3.5.
      const double u = along / textureWidth, v = t / textureLength;
      uv[1] = {u, 0};
      uv[2] = {u, v};
      uv[3] = {0, v};
    }
    for (int k = 0; k < 4; ++k) {
      aSides.AddDataVertices(quad[k].x, quad[k].y, quad[k].z);
      InitNormal(aSides, i);
      if (aTexture) {
        aSides.AddDataColors(1, 1, 1, 1);
        aSides.AddDataTextureCoords(static_cast<float>(uv[k].x), static_cast<float>(uv[k].y));
      } else {
        aSides.AddDataColors(r, g, b, 1);
      }
    }
  }
}

void ParkingElementStopClass::GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL*, IZqTexture*) {
  const int n = NodeCount();
  if (n < 4) return;
  InitOffset();
  const float r = static_cast<float>(GetR()), g = static_cast<float>(GetG()), b = static_cast<float>(GetB());
  // The lid is one quad from the first four nodes, raised by offset; the walls stand on the nodes
  // and there is no floor. Four nodes give 4 + 16 = 20 vertices.
  for (int k = 0; k < 4; ++k) AddVertex(aBuffer, ZqAdd(Node(k).GetPosition(), offset), kUp, r, g, b);
  for (int i = 0; i < n; ++i) {
    const GLPointType pi = Node(i).GetPosition(), pj = Node(Next(i)).GetPosition();
    for (const GLPointType& p : {pi, pj, ZqAdd(pj, offset), ZqAdd(pi, offset)}) {
      aBuffer.AddDataVertices(p.x, p.y, p.z);
      InitNormal(aBuffer, i);
      aBuffer.AddDataColors(r, g, b, 1);
    }
  }
}

void ParkingElementStallClass::GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture*) {
  DrawStallBands(aBuffer, aView);
}

void ParkingElementLaneClass::GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture*) {
  // An open line: no band returns from the last node to the first, and fewer than two nodes draw
  // nothing.
  for (int i = 0; i + 1 < NodeCount(); ++i) DrawLineVBO(aBuffer, aView, i);
}

void ParkingElementBoardingClass::GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture*) {
  // The stripes read nodes up to number 3, so the count is tested before anything is added.
  if (NodeCount() < 4) return;
  DrawStallBands(aBuffer, aView);
  DrawStripesVBO(aView, aBuffer);
}

void ParkingElementArrowClass::GenerateVAFromArray(StepVBOArray& aArray, TZqOpenGL*, IZqTexture*) {
  if (NodeCount() < 3) return;
  Owned<ZqGLTesselatorClass> tesselator = TesselateNodes(*this);
  // One run length has to fit a whole buffer, so arrows are sorted by vertex count. An arrow of 7
  // nodes gives 5 triangles and goes to the entry for 15.
  const int32_t vertices = tesselator->GetTesselateTriangleCount() * 3;
  // An arrow without triangles must not make an entry, whose run length would be 0.
  if (vertices == 0) return;
  auto entry = std::find_if(aArray.begin(), aArray.end(), [&](const StepVBOType& e) { return e.step == vertices; });
  if (entry == aArray.end()) {
    aArray.push_back({vertices, Create<ZqGLVBufferObjectClass>(GL_TRIANGLES, GL_STATIC_DRAW)});
    // push_back may have moved the entries, so the iterator is taken afresh.
    entry = aArray.end() - 1;
  }
  for (int k = 0; k < tesselator->GetTesselateTriangleCount(); ++k)
    for (const ZqGLTessVertex& v : tesselator->GetTesselateTriangle(k).P)
      AddWhiteVertex(*entry->vbo,
                     {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z), 1.0f});
}

void ParkingElementDisabilityClass::GenerateVA(ZqGLVBufferObjectClass& aHead, ZqGLVBufferObjectClass& aBody,
                                               ZqGLVBufferObjectClass& aChair, TZqOpenGL* aView, IZqTexture*) {
  if (NodeCount() < 4) return;
  const GLPointType p0 = Node(0).GetPosition();
  // The centre lies midway between corners 0 and 2. The sizes below are built from d, half the
  // side from node 0 to node 1, so the symbol grows with the space.
  const GLPointType c = ZqAdd(p0, ZqScale(ZqDifference(Node(2).GetPosition(), p0), 0.5f));
  const float d = static_cast<float>(ZqDistance(p0, Node(1).GetPosition()) / 2);
  const float w = static_cast<float>(lineWidth);
  const double theta =
      ZqFindRotateRadians({0, 0, -1, 0}, ZqDifference(Node(3).GetPosition(), p0)) - std::numbers::pi;
  // Offsets from the centre, turned with the space; the chair arc turns by
  // starting theta lower, which about the down axis is the same turn.
  auto rot = [&](float dx, float dz) {
    return ZqRotateAbout({c.x + dx, 0, c.z + dz, 1}, c, {0, -1, 0, 0}, theta);
  };

  // The radius comes to 17/24 of d, or 0.85 for d = 1.2. The 100 points give 99 bands of 4
  // vertices, the 396 of kSymbolChairVertices.
  DrawArcVBO(aChair, aView, c.x, c.z, d / 2 + d / 3 - d / 8, 3 * std::numbers::pi / 4 - theta,
             12 * std::numbers::pi / 11, kSymbolArcPoints, false);

  const GLPointType head = rot(-d / 8, -4.2f * d / 4);
  DrawCircleFillVBO(aHead, aView, head.x, head.z, d / 4 + w / 2, kSymbolArcPoints);

  DrawLineVBO(aBody, aView, rot(-d / 4, -3.5f * d / 4), rot(-d / 4, -d / 4 + w / 2));
  DrawLineVBO(aBody, aView, rot(-d / 4, -2 * d / 8 - d / 4), rot(d / 4, -2 * d / 8 - d / 4));

  const GLPoint2D a{-d / 4, -d / 4}, b{d / 2, -d / 4}, e{d / 2 + 2 * d / 8, -d / 4 + 3 * d / 5};
  // Seat and leg are both lengthened at their shared corner b so that the bands overlap there. The
  // extra is w / 2 times the segment itself, not a fixed length: with d = 1 and w = 0.1 the seat
  // ends at x = 0.5375 instead of 0.5.
  const GLPoint2D bEnd{b.x + (b.x - a.x) * w / 2, b.y + (b.y - a.y) * w / 2};
  const GLPoint2D fStart{b.x - (e.x - b.x) * w / 2, b.y - (e.y - b.y) * w / 2};
  auto rotOf = [&](const GLPoint2D& p) { return rot(static_cast<float>(p.x), static_cast<float>(p.y)); };
  DrawLineVBO(aBody, aView, rotOf(a), rotOf(bEnd));
  DrawLineVBO(aBody, aView, rotOf(fStart), rotOf(e));
}
