/*
 * Tests how parking elements are built from typed plan nodes and child elements. AddNode takes a
 * node type by name: a curve node sets curvePrev, and the next straight node closes the arc as ten
 * straight nodes. AddElement hangs children below a parent, and the option setters name a kind, so
 * a call on the root can reach matching elements below. A clone takes over data, nodes and
 * children, but starts with openglList and scale at zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ParkingElement.h"
#include "ParkingTestDrawings.h"
#include "ZqCore/ZqGeometry.h"

namespace {

Owned<ParkingElementClass> Lane() { return NewParkingElement(pekLane, 0.1, 0); }

// Plan position (x, y up) of a node.
std::pair<double, double> Plan(const ParkingNodeClass& aNode) { return {aNode.GetX(), -aNode.GetZ()}; }

TEST(ParkingElementNodes, ANodeKeepsThePlanInSceneAxes) {
  ParkingNodeStraightClass node(7, 2.5, 1.0);
  EXPECT_EQ(7, node.number);
  EXPECT_DOUBLE_EQ(2.5, node.GetX());
  EXPECT_DOUBLE_EQ(0.0, node.GetY());
  EXPECT_DOUBLE_EQ(-1.0, node.GetZ());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((GLPointType{2.5f, 0, -1.0f, 1}), node.GetPosition());
  node.SetScale(2);
  EXPECT_DOUBLE_EQ(5.0, node.GetX());
  EXPECT_EQ((GLPointType{2.5f, 0, -1.0f, 1}), node.p_position);  // unscaled

  ParkingNodeCurveClass curve(3, 1, 0, 0.5, 0.25);
  curve.SetScale(2);
  EXPECT_DOUBLE_EQ(1.0, curve.GetCxScaled());
  EXPECT_DOUBLE_EQ(0.5, curve.GetCyScaled());
  Owned<ParkingNodeClass> copy = curve.Clone();
  // Clone hands back the base type, so the cast shows that the curve's own class survived the
  // copy.
  auto* copied = dynamic_cast<ParkingNodeCurveClass*>(copy.get());
  ASSERT_NE(nullptr, copied);
  EXPECT_EQ(3, copied->number);
  EXPECT_DOUBLE_EQ(0.5, copied->p_cx);
  EXPECT_DOUBLE_EQ(1.0, copied->scale);
}

// A curve at plan (1, 0) about (0, 0), closed by a straight node.
struct ArcCase {
  double endX, endY;
  double lastX, lastY;  // where the tenth node lies
};

class ParkingElementArc : public ::testing::TestWithParam<ArcCase> {};

// The curve node, at radius 1 and angle 0, stays as node 0. The quarter turn to the closing node
// is cut into ten steps of 9 degrees, which gives 11 nodes. The ten all carry the closing node's
// number, so a number does not identify a single node.
TEST_P(ParkingElementArc, TenNodesAtTheCurveRadius) {
  Owned<ParkingElementClass> lane = Lane();
  lane->AddNode("curve", 1, 1, 0, 0, 0);
  EXPECT_TRUE(lane->curvePrev);
  lane->AddNode("straight", 2, GetParam().endX, GetParam().endY, 0, 0);
  EXPECT_FALSE(lane->curvePrev);
  ASSERT_EQ(11, lane->NodeCount());
  for (int i = 1; i <= 10; ++i) {
    const double angle = DegToRad(i * 9.0);
    auto [px, py] = Plan(lane->Node(i));
    EXPECT_NEAR(std::cos(angle), px, 1e-12) << "node " << i;
    EXPECT_NEAR(std::sin(angle), py, 1e-12) << "node " << i;
    EXPECT_EQ(2, lane->Node(i).number);
    EXPECT_NE(nullptr, dynamic_cast<const ParkingNodeStraightClass*>(&lane->Node(i)));
  }
  auto [lx, ly] = Plan(lane->Node(10));
  EXPECT_NEAR(GetParam().lastX, lx, 1e-12);
  EXPECT_NEAR(GetParam().lastY, ly, 1e-12);
  EXPECT_NEAR(-GetParam().lastY, lane->Node(10).GetZ(), 1e-12);
}

// The second end point (0, 2) lies at distance 2 from the centre, yet the arc still ends at (0,
// 1): the closing node gives the angle, the curve node the radius.
INSTANTIATE_TEST_SUITE_P(ClosingPoints, ParkingElementArc,
                         ::testing::Values(ArcCase{0, 1, 0, 1}, ArcCase{0, 2, 0, 1}));

TEST(ParkingElementNodes, TheArcRunsFromTheLastCurveNode) {
  Owned<ParkingElementClass> lane = Lane();
  lane->AddNode("curve", 1, 5, 5, 100, 100);  // stays a plain point of the path
  lane->AddNode("curve", 2, 1, 0, 0, 0);
  lane->AddNode("straight", 3, -1, 0, 0, 0);
  // Two curve nodes plus ten arc nodes. The arc begins at index 2, so its fifth node is index 6,
  // at 5 * 18 = 90 degrees.
  ASSERT_EQ(12, lane->NodeCount());
  EXPECT_EQ((std::pair<double, double>{5, 5}), Plan(lane->Node(0)));
  // Half a turn from 0 to pi: the fifth arc node lies at plan (0, 1).
  auto [x5, y5] = Plan(lane->Node(6));
  EXPECT_NEAR(0, x5, 1e-12);
  EXPECT_NEAR(1, y5, 1e-12);
}

// Type names are matched with their case; an unknown or empty one adds nothing and does not throw.
TEST(ParkingElementNodes, NodeTypesAddTheirNodes) {
  struct Case {
    const char* type;
    int added;
  } cases[] = {{"straight", 1}, {"end", 1}, {"curve", 1}, {"Straight", 0}, {"", 0}, {"arc", 0}};
  for (const Case& c : cases) {
    Owned<ParkingElementClass> lane = Lane();
    lane->AddNode(c.type, 1, 1, 2, 0, 0);
    EXPECT_EQ(c.added, lane->NodeCount()) << c.type;
  }
  // An end node leaves an open arc open.
  Owned<ParkingElementClass> lane = Lane();
  lane->AddNode("curve", 1, 1, 0, 0, 0);
  lane->AddNode("end", 2, 3, 3, 0, 0);
  EXPECT_TRUE(lane->curvePrev);
}

TEST(ParkingElementNodes, AnArcWithoutACurveNodeToStartFromIsAnError) {
  Owned<ParkingElementClass> lane = Lane();
  lane->AddNode("curve", 1, 1, 0, 0, 0);
  lane->AddNode("end", 2, 3, 3, 0, 0);
  // curvePrev is still set, but the last node is now the end node, so the arc has no curve node to
  // start from. The throw leaves the two earlier nodes as they were.
  EXPECT_THROW(lane->AddNode("straight", 3, 0, 1, 0, 0), EParkingElementError);
  EXPECT_EQ(2, lane->NodeCount());
}

TEST(ParkingElementTree, ChildrenOfKnownKindsOnly) {
  Owned<ParkingElementClass> stall = NewParkingElement(pekStall, 0.1, 3);
  EXPECT_EQ(nullptr, NewParkingElement(7, 0, 0));
  ParkingElementClass* child = stall->AddElement("stop", 0.2, 4);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(pekStop, child->GetKind());
  EXPECT_DOUBLE_EQ(0.2, child->lineWidth);
  EXPECT_EQ(4, child->p_count);
  EXPECT_TRUE(child->p_visible);
  EXPECT_EQ(nullptr, stall->AddElement("tree", 0, 0));
  EXPECT_EQ(pekOutline, stall->AddElement("outline", 0, 0)->GetKind());
  EXPECT_EQ(2u, stall->p_elements.size());
  EXPECT_EQ(-1, ParkingElementKindOf("Stall"));
  // Listed in the order of the kind values. A new kind needs its name at the matching index, or
  // the loop below reads past the end of this array.
  const char* names[] = {"outline", "stall", "stop", "arrow", "lane", "disability", "boarding"};
  for (int32_t kind = 0; kind < kParkingElementKindCount; ++kind) {
    EXPECT_EQ(kind, ParkingElementKindOf(names[kind]));
    EXPECT_EQ(kind, NewParkingElement(kind, 0, 0)->GetKind());
  }
}

TEST(ParkingElementOptions, OptionsReachTheirKindDownTheTree) {
  Owned<ParkingElementClass> stall = NewParkingElement(pekStall, 0.1, 0);
  ParkingElementClass* stop = stall->AddElement("stop", 0.1, 0);
  ParkingElementClass* outline = stall->AddElement("outline", 0.1, 0);

  stall->SetLineWidth(pekStop, 0.3);  // stops take a width they never draw
  EXPECT_DOUBLE_EQ(0.3, stop->lineWidth);
  EXPECT_DOUBLE_EQ(0.1, stall->lineWidth);

  stall->SetThickness(pekStall, 9);  // no kind but outline and stop has a thickness
  EXPECT_EQ(0, stall->p_thickness);
  stall->SetThickness(pekStop, 0.4);
  EXPECT_DOUBLE_EQ(0.4, stop->p_thickness);

  // Red sits in the low byte: 0x203040 splits into blue 0x20, green 0x30 and red 0x40.
  stall->SetColor(pekStop, 0x203040);
  EXPECT_EQ(0x40, stop->p_r);
  EXPECT_EQ(0x30, stop->P_g);
  EXPECT_EQ(0x20, stop->p_b);
  EXPECT_DOUBLE_EQ(0x40 / 255.0, stop->GetR());
  EXPECT_EQ(0, stall->p_r);

  // Visibility is held per element, so a child stays visible below a hidden parent of another
  // kind.
  stall->SetVisible(pekStall, false);
  EXPECT_FALSE(stall->p_visible);
  EXPECT_TRUE(stop->p_visible);

  // Texture options act on outlines; the unit is not passed to children.
  stall->SetTextureStretched(pekOutline, true);
  EXPECT_TRUE(outline->p_textureStretched);
  stall->SetTextureUnit(pekOutline, 3, 4);
  EXPECT_DOUBLE_EQ(1, outline->textureLength);
  outline->SetTextureUnit(pekOutline, 3, 4);
  EXPECT_DOUBLE_EQ(3, outline->textureLength);
  EXPECT_DOUBLE_EQ(4, outline->textureWidth);
  EXPECT_TRUE(outline->textureUnitChanged);
}

TEST(ParkingElementOptions, ScaleReachesNodesAndChildrenOnlyWhenItChanges) {
  Owned<ParkingElementClass> stall = NewParkingElement(pekStall, 0.1, 0);
  stall->AddNode("straight", 1, 1, 1, 0, 0);
  ParkingElementClass* child = stall->AddElement("stop", 0, 0);
  child->AddNode("straight", 1, 2, 2, 0, 0);
  stall->SetScale(1);
  EXPECT_TRUE(stall->textureUnitChanged);
  // Same scale: nothing moves, even where a node was set apart.
  child->nodes[0]->SetScale(3);
  // The node now has scale 3 while its element still has 1. With the flag cleared, a SetScale(1)
  // that did any work would show in the flag and in the node's x, which must stay 2 * 3 = 6.
  child->textureUnitChanged = false;
  stall->SetScale(1);
  EXPECT_DOUBLE_EQ(6, child->Node(0).GetX());
  EXPECT_FALSE(child->textureUnitChanged);
  // A changed scale overwrites the node that was set apart, so its x becomes 2 * 2 = 4.
  stall->SetScale(2);
  EXPECT_DOUBLE_EQ(2, stall->Node(0).GetX());
  EXPECT_DOUBLE_EQ(4, child->Node(0).GetX());
}

TEST(ParkingElementCopies, CloneCopiesDataChildrenAndNodes) {
  Owned<ParkingElementClass> outline = NewParkingElement(pekOutline, 0.2, 5);
  outline->SetScale(1);
  outline->SetColor(pekOutline, 0x0000FF);
  outline->SetThickness(pekOutline, 2);
  outline->SetTextureUnit(pekOutline, 6, 7);
  outline->AddNode("curve", 1, 1, 0, 0, 0);
  outline->AddElement("lane", 0.3, 0)->AddNode("straight", 1, 4, 4, 0, 0);
  // A nonzero list on the source, so that the 0 expected in the copy shows the two do not share
  // one.
  outline->openglList = 9;

  Owned<ParkingElementClass> copy = outline->Clone();
  ASSERT_EQ(pekOutline, copy->GetKind());
  EXPECT_DOUBLE_EQ(0.2, copy->lineWidth);
  EXPECT_EQ(5, copy->p_count);
  EXPECT_DOUBLE_EQ(2, copy->p_thickness);
  EXPECT_DOUBLE_EQ(6, copy->textureLength);
  EXPECT_EQ(255, copy->p_r);
  EXPECT_TRUE(copy->p_visible);
  EXPECT_EQ(0, copy->openglList);
  EXPECT_EQ(0, copy->scale);  // until the lot sets it
  // The source ends on an open curve. That pending state is not copied, although the curve node
  // itself is.
  EXPECT_FALSE(copy->curvePrev);
  ASSERT_EQ(1, copy->NodeCount());
  EXPECT_NE(nullptr, dynamic_cast<const ParkingNodeCurveClass*>(&copy->Node(0)));
  ASSERT_EQ(1u, copy->p_elements.size());
  EXPECT_EQ(pekLane, copy->p_elements[0]->GetKind());
  // Nodes keep a scale of their own: the copied outline is at 0, yet its child's node still reads
  // 4.
  EXPECT_DOUBLE_EQ(4, copy->p_elements[0]->Node(0).GetX());
  // Independent: changing the copy leaves the source alone.
  copy->nodes[0]->p_x = 42;
  EXPECT_DOUBLE_EQ(1, outline->Node(0).GetX());
}

}  // namespace
