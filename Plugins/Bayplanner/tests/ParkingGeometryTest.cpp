/*
 * Checks the vertex data that parking elements generate for slabs, stops, line bands, arrows and
 * the disability symbol. ElementOf builds an element from plan points, a GenerateVA call fills one
 * or more buffers from its nodes, and ValueAt reads single vertices back for comparison. Plan y
 * points up while the scene's ground is the x-z plane, so plan (x, y) is expected at scene (x, 0,
 * -y). Outlines, arrows and symbols are cast to their own class first, because they fill several
 * buffers or a shared array instead of one buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ParkingElement.h"
#include "ParkingTestDrawings.h"
#include "Vcl/Graphics.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqHostTexture.h"

namespace {

using Part = ZqGLVBufferObjectClass::Part;

// An element of a kind with plan nodes in metres, at scale 1.
Owned<ParkingElementClass> ElementOf(int32_t aKind, const std::vector<std::pair<double, double>>& aPlan,
                                     double aLineWidth = 0.2, double aThickness = 0) {
  // Nodes are numbered from 1 in plan order, which lets a test see later whether the order was
  // turned round.
  Owned<ParkingElementClass> element = NewParkingElement(aKind, aLineWidth, 0);
  int number = 1;
  for (auto [x, y] : aPlan) element->AddNode("straight", number++, x, y, 0, 0);
  // Passed for any kind, though just outlines and stops keep a thickness. The scale follows once
  // all nodes are in, so that it reaches each of them.
  element->SetThickness(aKind, aThickness);
  element->SetScale(1);
  return element;
}

// Corners run counterclockwise in the plan, starting at the origin and going along +x, so an
// outline made from them keeps its order.
std::vector<std::pair<double, double>> Square(double aSide) { return {{0, 0}, {aSide, 0}, {aSide, aSide}, {0, aSide}}; }

Owned<ZqGLVBufferObjectClass> Buffer(GLenum aPrimitive = GL_QUAD_STRIP) {
  return Create<ZqGLVBufferObjectClass>(aPrimitive, GL_STATIC_DRAW);
}

// Holds the three buffers an outline fills. From does an unchecked cast, so it must be given an
// element of kind pekOutline; without a texture the outline falls back to plain colours.
struct Slab {
  Owned<ZqGLVBufferObjectClass> top = Buffer(GL_TRIANGLES), bottom = Buffer(GL_TRIANGLES), sides = Buffer(GL_QUADS);
  void From(ParkingElementClass& aOutline, IZqTexture* aTexture = nullptr) {
    static_cast<ParkingElementOutlineClass&>(aOutline).GenerateVA(*top, *bottom, *sides, nullptr, aTexture);
  }
};

// The texture is made on the first call and then shared by the tests that use it, so none of them
// should change it.
TZqHostTexture& Texture() {
  static TZqHostTexture texture(TGUID::Parse("{7A6B5C4D-3E2F-4A1B-8C9D-0E1F2A3B4C5D}"), TBitmap(8, 8));
  return texture;
}

// A failed size check returns from this helper alone: it guards the three index reads below, while
// the calling test carries on.
void ExpectPoint(const std::vector<float>& aValue, float aX, float aY, float aZ, float aTolerance = 1e-5f) {
  ASSERT_EQ(3u, aValue.size());
  EXPECT_NEAR(aX, aValue[0], aTolerance);
  EXPECT_NEAR(aY, aValue[1], aTolerance);
  EXPECT_NEAR(aZ, aValue[2], aTolerance);
}

// Generating changes the element itself: the nodes given clockwise are reversed in place, so node
// 0 becomes (10, 0), the former fourth. The first side then runs from (10, 0) to (10, 10). Code
// that keeps node indices across a generation must allow for this.
TEST(ParkingGeometrySlab, AClockwiseOutlineIsTurnedRoundOnce) {
  Owned<ParkingElementClass> outline = ElementOf(pekOutline, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0, 1);
  Slab slab;
  slab.From(*outline);
  EXPECT_EQ(4, outline->Node(0).number);
  EXPECT_EQ(1, outline->Node(3).number);
  // Four corners make two triangles, so 6 vertices.
  EXPECT_EQ(6, slab.top->GetVertexCount());
  Slab again;
  again.From(*outline);
  EXPECT_EQ(4, outline->Node(0).number);  // counterclockwise now, so it stays
  EXPECT_EQ(slab.sides->GetData(ZqGLVBufferObjectClass::pVertices), again.sides->GetData(ZqGLVBufferObjectClass::pVertices));
  // The side normals point out of the lot: the first side now runs up the east edge.
  ExpectPoint(ValueAt(*slab.sides, ZqGLVBufferObjectClass::pNormals, 0), 1, 0, 0);
}

TEST(ParkingGeometrySlab, RepeatedTextureRunsAlongEachSide) {
  struct Case {
    std::vector<std::pair<double, double>> plan;
    float u;  // of the first side
  } cases[] = {
      {Square(10), 4.0f},
      {{{0, 0}, {3, 4}, {0, 4}}, 7.0f / 2.5f},  // the two differences added, not the length 5
  };
  for (const Case& c : cases) {
    Owned<ParkingElementClass> outline = ElementOf(pekOutline, c.plan, 0, 5);
    outline->SetTextureUnit(pekOutline, 2.5, 2.5);
    Slab slab;
    slab.From(*outline, &Texture());
    // Corner order of a side quad: lower start, lower end, upper end, upper start. v is therefore
    // 0 at the lower edge and 2 at ground level.
    const float expected[4][2] = {{0, 0}, {c.u, 0}, {c.u, 2}, {0, 2}};
    for (int k = 0; k < 4; ++k) {
      std::vector<float> uv = ValueAt(*slab.sides, ZqGLVBufferObjectClass::pTextureCoords, k);
      EXPECT_NEAR(expected[k][0], uv[0], 1e-6) << k;
      EXPECT_NEAR(expected[k][1], uv[1], 1e-6) << k;
    }
    // The sides hang from the ground down by the thickness.
    ExpectPoint(ValueAt(*slab.sides, ZqGLVBufferObjectClass::pVertices, 0), 0, -5, 0);
    ExpectPoint(ValueAt(*slab.sides, ZqGLVBufferObjectClass::pVertices, 3), 0, 0, 0);
    // With a texture all three parts are white, in place of the grey and the element's colour used
    // without one.
    for (const ZqGLVBufferObjectClass* b : {slab.top.get(), slab.bottom.get(), slab.sides.get()})
      EXPECT_EQ(std::vector<float>({1, 1, 1, 1}), ValueAt(*b, ZqGLVBufferObjectClass::pColors, 0));
  }
}

TEST(ParkingGeometrySlab, TopTextureRepeatsOrStretchesOverTheLot) {
  Owned<ParkingElementClass> outline = ElementOf(pekOutline, Square(10), 0, 1);
  outline->SetTextureUnit(pekOutline, 4, 2);  // 4 m along z, 2 m along x
  Slab repeated;
  repeated.From(*outline, &Texture());
  outline->SetTextureStretched(pekOutline, true);
  Slab stretched;
  stretched.From(*outline, &Texture());
  // The lot covers x from 0 to 10 and z from -10 to 0, so z + 10 measures from its far edge. At x
  // = 10, z = 0 the repeated texture reaches (10 / 2, 10 / 4) = (5, 2.5), the stretched one (1,
  // 1).
  for (int i = 0; i < repeated.top->GetVertexCount(); ++i) {
    std::vector<float> p = ValueAt(*repeated.top, ZqGLVBufferObjectClass::pVertices, i);
    std::vector<float> uv = ValueAt(*repeated.top, ZqGLVBufferObjectClass::pTextureCoords, i);
    EXPECT_FLOAT_EQ(p[0] / 2, uv[0]);
    EXPECT_FLOAT_EQ((p[2] + 10) / 4, uv[1]);
    uv = ValueAt(*stretched.top, ZqGLVBufferObjectClass::pTextureCoords, i);
    EXPECT_FLOAT_EQ(p[0] / 10, uv[0]);
    EXPECT_FLOAT_EQ((p[2] + 10) / 10, uv[1]);
  }
  // Stretched, a side takes the texture exactly once whatever its size. The eight floats are the
  // u, v pairs of the first side's four corners.
  EXPECT_EQ(std::vector<float>({0, 0, 1, 0, 1, 1, 0, 1}),
            std::vector<float>(stretched.sides->GetData(ZqGLVBufferObjectClass::pTextureCoords).begin(),
                               stretched.sides->GetData(ZqGLVBufferObjectClass::pTextureCoords).begin() + 8));
}

TEST(ParkingGeometrySlab, WithoutATextureTopAndBottomAreGreySidesTakeTheColour) {
  Owned<ParkingElementClass> outline = ElementOf(pekOutline, Square(10), 0, 2);
  outline->SetColor(pekOutline, 0x0000FF);
  Slab slab;
  slab.From(*outline);
  EXPECT_EQ(6, slab.bottom->GetVertexCount());
  // Four sides of four vertices each; they are separate quads, so corners are not shared and each
  // side can have its own normal.
  EXPECT_EQ(16, slab.sides->GetVertexCount());
  for (const ZqGLVBufferObjectClass* b : {slab.top.get(), slab.bottom.get()})
    for (int i = 0; i < b->GetVertexCount(); ++i)
      EXPECT_EQ(std::vector<float>({0.5f, 0.5f, 0.5f, 1}), ValueAt(*b, ZqGLVBufferObjectClass::pColors, i));
  for (int i = 0; i < slab.sides->GetVertexCount(); ++i)
    EXPECT_EQ(std::vector<float>({1, 0, 0, 1}), ValueAt(*slab.sides, ZqGLVBufferObjectClass::pColors, i));
  EXPECT_TRUE(slab.top->GetData(ZqGLVBufferObjectClass::pTextureCoords).empty());
  // The bottom repeats the top's x and z, lowered by the thickness of 2.
  ExpectPoint(ValueAt(*slab.bottom, ZqGLVBufferObjectClass::pVertices, 0),
              ValueAt(*slab.top, ZqGLVBufferObjectClass::pVertices, 0)[0], -2,
              ValueAt(*slab.top, ZqGLVBufferObjectClass::pVertices, 0)[2]);
  ExpectPoint(ValueAt(*slab.bottom, ZqGLVBufferObjectClass::pNormals, 0), 0, -1, 0);
}

// At thickness 0 the upper and lower edges of a side coincide, so a normal taken from the quad's
// own corners would have no length. The normals must still point outwards, in the order south,
// east, north, west: the first side runs along +x, and its outside is plan -y, which is scene +z.
TEST(ParkingGeometrySlab, NoHeightStillGivesSideNormals) {
  for (int32_t kind : {pekOutline, pekStop}) {
    Owned<ParkingElementClass> element = ElementOf(kind, Square(2), 0, 0);
    Slab slab;
    auto stops = Buffer(GL_QUADS);
    ZqGLVBufferObjectClass* sides = stops.get();
    if (kind == pekOutline) {
      slab.From(*element);
      sides = slab.sides.get();
    } else {
      element->GenerateVA(*stops, nullptr, nullptr);
    }
    const int first = kind == pekOutline ? 0 : 4;  // a stop's top comes first
    const float expected[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    // Reads the first vertex of each side. For a stop, side 2 starts at 4 + 2 * 4 = 12.
    for (int side = 0; side < 4; ++side)
      ExpectPoint(ValueAt(*sides, ZqGLVBufferObjectClass::pNormals, first + side * 4), expected[side][0],
                  expected[side][1], expected[side][2]);
  }
}

TEST(ParkingGeometryBlocks, AStopIsATopAndARingOfSides) {
  Owned<ParkingElementClass> stop = ElementOf(pekStop, {{0, 0}, {2, 0}, {2, 0.5}, {0, 0.5}}, 0, 0.3);
  stop->SetColor(pekStop, 0xC0C0C0);
  auto buffer = Buffer(GL_QUADS);
  stop->GenerateVA(*buffer, nullptr, nullptr);
  // Four vertices for the top and 4 * 4 for the sides; a stop has no bottom. Unlike the slab,
  // which hangs below the ground, it rises from y = 0 to its thickness.
  ASSERT_EQ(20, buffer->GetVertexCount());
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 1), 2, 0.3f, 0);
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pNormals, 0), 0, 1, 0);
  // First side: P0, P1, P1 lifted, P0 lifted.
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 4), 0, 0, 0);
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 6), 2, 0.3f, 0);
  const float grey = 0xC0 / 255.0f;
  EXPECT_EQ(std::vector<float>({grey, grey, grey, 1}), ValueAt(*buffer, ZqGLVBufferObjectClass::pColors, 19));
}

// A segment gives a band of four vertices. A lane stays open, so n nodes give n - 1 bands. A stall
// closes back to its first node, but not with two nodes, where the closing band would cover the
// first again.
TEST(ParkingGeometryLines, BandsPerSegment) {
  struct Case {
    int32_t kind;
    int nodes;
    // For example, three nodes give a lane 2 * 4 = 8 and a stall 3 * 4 = 12. Boarding has the
    // closed border's 16 plus ten stripes of 4.
    int vertices;
  } cases[] = {
      {pekLane, 1, 0},  {pekStall, 1, 0},  {pekStall, 2, 4},  {pekStall, 3, 12},
      {pekLane, 3, 8},  {pekStall, 4, 16}, {pekLane, 4, 12},  {pekBoarding, 4, 16 + 40},
  };
  const std::vector<std::pair<double, double>> plan = Square(4);
  for (const Case& c : cases) {
    Owned<ParkingElementClass> element =
        ElementOf(c.kind, {plan.begin(), plan.begin() + c.nodes});
    auto buffer = Buffer();
    element->GenerateVA(*buffer, nullptr, nullptr);
    EXPECT_EQ(c.vertices, buffer->GetVertexCount()) << c.kind << " with " << c.nodes;
  }
}

TEST(ParkingGeometryLines, ABandHasTheLineWidthAcrossItsSegment) {
  Owned<ParkingElementClass> stall = ElementOf(pekStall, {{0, 0}, {4, 0}}, 0.2);
  stall->SetColor(pekStall, 0x00FF00);
  auto buffer = Buffer();
  stall->GenerateVA(*buffer, nullptr, nullptr);
  // Along +x: the left of the way (plan y up) is scene -z.
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 0), 0, 0, -0.1f);
  // The vertices come as left and right at the start, then left and right at the end, the order a
  // quad strip needs. Each lies half the width of 0.2 off the segment.
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 1), 0, 0, 0.1f);
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 2), 4, 0, -0.1f);
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 3), 4, 0, 0.1f);
  ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pNormals, 3), 0, 1, 0);
  EXPECT_EQ(std::vector<float>({0, 1, 0, 1}), ValueAt(*buffer, ZqGLVBufferObjectClass::pColors, 2));
}

TEST(ParkingGeometryLines, BoardingStripesRunAcrossTheArea) {
  Owned<ParkingElementClass> boarding = ElementOf(pekBoarding, {{0, 0}, {1, 0}, {1, 5}, {0, 5}}, 0);
  auto buffer = Buffer();
  boarding->GenerateVA(*buffer, nullptr, nullptr);
  // With no width each band's two sides meet on its centre line.
  for (int i = 0; i < 10; ++i) {
    // The border's four bands take the first 16 vertices. Stripe i starts on the side x = 0 at 0.5
    // * i and ends on x = 1 half a metre further up the plan, so the last one, i = 9, runs from
    // 4.5 to 5.
    ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 16 + i * 4), 0, 0, -0.5f * i);
    ExpectPoint(ValueAt(*buffer, ZqGLVBufferObjectClass::pVertices, 16 + i * 4 + 2), 1, 0, -0.5f * (i + 1));
    EXPECT_EQ(std::vector<float>({1, 1, 1, 1}), ValueAt(*buffer, ZqGLVBufferObjectClass::pColors, 16 + i * 4));
  }
}

// Arrows are grouped by the number of vertices one of them takes, held in step. n nodes give n - 2
// triangles: 4 nodes make 6 vertices and 7 make 15, so the third arrow opens a second buffer.
TEST(ParkingGeometryArrows, ArrowsOfOneVertexCountShareABuffer) {
  StepVBOArray arrows;
  auto arrow = [](double aX0) {
    return ElementOf(pekArrow, {{aX0, 0}, {aX0 + 1, 0}, {aX0 + 1, 0.5}, {aX0, 0.5}});
  };
  // The element lives just to the end of this statement; what it generated stays in arrows.
  static_cast<ParkingElementArrowClass&>(*arrow(0)).GenerateVAFromArray(arrows, nullptr, nullptr);
  static_cast<ParkingElementArrowClass&>(*arrow(5)).GenerateVAFromArray(arrows, nullptr, nullptr);
  ASSERT_EQ(1u, arrows.size());
  EXPECT_EQ(6, arrows[0].step);
  EXPECT_EQ(12, arrows[0].vbo->GetVertexCount());
  // This shape has inward corners at (15, 3) and (15, 3.5), unlike the rectangles before it.
  Owned<ParkingElementClass> seven =
      ElementOf(pekArrow, {{14, 3}, {15, 3}, {15, 2.7}, {16, 3.25}, {15, 3.8}, {15, 3.5}, {14, 3.5}});
  static_cast<ParkingElementArrowClass&>(*seven).GenerateVAFromArray(arrows, nullptr, nullptr);
  ASSERT_EQ(2u, arrows.size());
  EXPECT_EQ(15, arrows[1].step);
  EXPECT_EQ(15, arrows[1].vbo->GetVertexCount());
  EXPECT_EQ(GL_TRIANGLES, arrows[1].vbo->GetPrimitive());
  EXPECT_EQ(std::vector<float>({1, 1, 1, 1}), ValueAt(*arrows[1].vbo, ZqGLVBufferObjectClass::pColors, 14));
}

// Outlines and arrows need at least three nodes; stops, boarding areas and symbols need four. The
// first five cases are one node short, the last has none.
TEST(ParkingGeometryArrows, ElementsShortOfNodesGenerateNothing) {
  struct Case {
    int32_t kind;
    int nodes;
  } cases[] = {{pekOutline, 2}, {pekArrow, 2}, {pekStop, 3}, {pekBoarding, 3}, {pekDisability, 3}, {pekOutline, 0}};
  const std::vector<std::pair<double, double>> plan = Square(3);
  for (const Case& c : cases) {
    Owned<ParkingElementClass> element = ElementOf(c.kind, {plan.begin(), plan.begin() + c.nodes}, 0.1, 1);
    auto a = Buffer(), b = Buffer(), d = Buffer();
    StepVBOArray arrows;
    if (c.kind == pekOutline)
      static_cast<ParkingElementOutlineClass&>(*element).GenerateVA(*a, *b, *d, nullptr, nullptr);
    else if (c.kind == pekArrow)
      static_cast<ParkingElementArrowClass&>(*element).GenerateVAFromArray(arrows, nullptr, nullptr);
    else if (c.kind == pekDisability)
      static_cast<ParkingElementDisabilityClass&>(*element).GenerateVA(*a, *b, *d, nullptr, nullptr);
    else
      element->GenerateVA(*a, nullptr, nullptr);
    // Kinds that fill fewer than three buffers leave the others empty, so the sum fits them all.
    // Arrows write to the array instead, and it must not gain even an empty entry.
    EXPECT_EQ(0, a->GetVertexCount() + b->GetVertexCount() + d->GetVertexCount()) << c.kind;
    EXPECT_TRUE(arrows.empty());
  }
}

// Generates the symbol for a four-cornered space and keeps the three buffers; the element itself
// is gone once the constructor ends. Node order matters, since the symbol is oriented by the
// space's corners.
struct Symbol {
  Owned<ZqGLVBufferObjectClass> head = Buffer(GL_TRIANGLES), body = Buffer(), chair = Buffer();
  explicit Symbol(const std::vector<std::pair<double, double>>& aPlan, double aLineWidth = 0.1) {
    Owned<ParkingElementClass> element = ElementOf(pekDisability, aPlan, aLineWidth);
    static_cast<ParkingElementDisabilityClass&>(*element).GenerateVA(*head, *body, *chair, nullptr, nullptr);
  }
  // Middle of the head's extent.
  std::pair<float, float> HeadCentre() const {
    // Starting lo at the largest float and hi at its negative lets the first vertex replace both.
    // Index 1 holds z, not y. Without vertices the two cancel and the result is (0, 0).
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi[2] = {-lo[0], -lo[1]};
    for (int i = 0; i < head->GetVertexCount(); ++i) {
      std::vector<float> p = ValueAt(*head, ZqGLVBufferObjectClass::pVertices, i);
      lo[0] = std::min(lo[0], p[0]), hi[0] = std::max(hi[0], p[0]);
      lo[1] = std::min(lo[1], p[2]), hi[1] = std::max(hi[1], p[2]);
    }
    return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
  }
};

// P0 at plan (0, 5), P3 at plan (0, 0): P3 - P0 points along scene +z.
const std::vector<std::pair<double, double>> kUprightSpace = {{0, 5}, {2, 5}, {2, 0}, {0, 0}};

TEST(ParkingGeometrySymbol, PartsHaveTheirVertexCounts) {
  Symbol symbol(kUprightSpace);
  EXPECT_EQ(kSymbolChairVertices, symbol.chair->GetVertexCount());
  EXPECT_EQ(kSymbolHeadVertices, symbol.head->GetVertexCount());
  EXPECT_EQ(16, symbol.body->GetVertexCount());
}

TEST(ParkingGeometrySymbol, UnturnedHeadSitsAboveTheCentre) {
  Symbol symbol(kUprightSpace);
  // C = scene (1, 0, -2.5), D = 1: the head D/8 towards -x, 1.05 D towards -z.
  auto [hx, hz] = symbol.HeadCentre();
  // The centre is measured from the extent of the rim's vertices, which need not touch the
  // circle's outermost points, hence a wider tolerance than for single vertices.
  EXPECT_NEAR(1 - 0.125, hx, 1e-3);
  EXPECT_NEAR(-2.5 - 1.05, hz, 1e-3);
  // Head radius D/4 + w/2.
  float far = 0;
  // The farthest vertex gives the radius: 1 / 4 + 0.1 / 2 = 0.3.
  for (int i = 0; i < symbol.head->GetVertexCount(); ++i) {
    std::vector<float> p = ValueAt(*symbol.head, ZqGLVBufferObjectClass::pVertices, i);
    far = std::max(far, std::hypot(p[0] - hx, p[2] - hz));
  }
  EXPECT_NEAR(0.3, far, 1e-4);
  // The chair arc starts at 3 pi / 4 below +x, radius D/2 + D/3 - D/8, with its band's half width off it.
  std::vector<float> p0 = ValueAt(*symbol.chair, ZqGLVBufferObjectClass::pVertices, 0);
  // Vertices 0 and 1 are the band's two edges at the start of the arc, so their mean cancels the
  // half width. With r about 0.708 the start lies near x = 0.499, z = -3.001.
  std::vector<float> p1 = ValueAt(*symbol.chair, ZqGLVBufferObjectClass::pVertices, 1);
  const double r = 0.5 + 1.0 / 3 - 0.125, a = -3 * std::numbers::pi / 4;
  EXPECT_NEAR(1 + r * std::cos(a), (p0[0] + p1[0]) / 2, 1e-5);
  EXPECT_NEAR(-2.5 + r * std::sin(a), (p0[2] + p1[2]) / 2, 1e-5);
}

// The upright symbol serves as the reference: its vertices are turned about the centre and
// compared with a symbol generated from a turned space. A part that ignored the space's direction
// would match the upright case alone.
TEST(ParkingGeometrySymbol, AllPartsTurnWithTheSpace) {
  const Symbol upright(kUprightSpace);
  const GLPointType c{1, 0, -2.5f, 1};
  for (double degrees : {90.0, 30.0, -135.0}) {
    // The space turned about its centre, counterclockwise in the plan (about +y in the scene).
    std::vector<std::pair<double, double>> plan;
    for (auto [x, y] : kUprightSpace) {
      GLPointType p = ZqRotateAbout({static_cast<float>(x), 0, static_cast<float>(-y), 1}, c, {0, 1, 0, 0},
                                    DegToRad(degrees));
      // Back from scene to plan, undoing the sign change made when the corner was turned.
      plan.emplace_back(p.x, -p.z);
    }
    const Symbol turned(plan);
    auto turn = [&](const std::vector<float>& p) {
      return ZqRotateAbout({p[0], p[1], p[2], 1}, c, {0, 1, 0, 0}, DegToRad(degrees));
    };
    for (auto [a, b] : {std::pair{upright.chair.get(), turned.chair.get()},
                        std::pair{upright.body.get(), turned.body.get()}}) {
      ASSERT_EQ(a->GetVertexCount(), b->GetVertexCount());
      for (int i = 0; i < a->GetVertexCount(); ++i) {
        // Comparing by index also requires that the vertex order does not depend on the direction
        // of the space.
        GLPointType expected = turn(ValueAt(*a, ZqGLVBufferObjectClass::pVertices, i));
        ExpectPoint(ValueAt(*b, ZqGLVBufferObjectClass::pVertices, i), expected.x, expected.y, expected.z, 1e-4f);
      }
    }
    // The head is compared by its centre, so its rim points need not turn with the space. Both
    // centres are measured, so the tolerance is twice that of the upright test.
    auto [hx, hz] = upright.HeadCentre();
    GLPointType head = turn({hx, 0, hz});
    auto [tx, tz] = turned.HeadCentre();
    EXPECT_NEAR(head.x, tx, 2e-3) << degrees;
    EXPECT_NEAR(head.z, tz, 2e-3) << degrees;
  }
}

}  // namespace
