/*
 * Exercises ParkingLotClass from reading to release: drawings come from a fixture, a temporary
 * file or text built in the test, and the lot is then checked for its outline, elements, widths,
 * extent and messages. Skipped content ends up in the read message, while text that cannot be read
 * throws EParkingLotError. Describe turns a lot into one string, so that two readings or two
 * copies can be compared whole. The clone tests then check which parts a copy shares with its
 * definition and who releases them, which makes the order of destruction there matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ParkingTestDrawings.h"
#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "ZqHostTexture.h"

namespace {

std::string ReadBytes(const std::string& aPath) {
  // Binary mode keeps the CR LF pairs on platforms that would otherwise translate them. A file
  // that does not open gives an empty string.
  std::ifstream in(aPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The five numbers all differ, so a mix-up of arguments would show: the first comes back as x, the
// fourth as widthParking and the fifth as the thickness.
Owned<ParkingLotClass> LotFromFile(const std::string& aPath) {
  return Create<ParkingLotClass>(aPath, 1.0, 2.0, 3.0, 4.0, 5.0, GUIDNULL);
}

// What a lot holds, as text: kinds, widths, counts, node positions, children.
void Describe(const ParkingElementClass& aElement, std::ostringstream& aOut) {
  aOut << aElement.GetKind() << " w" << aElement.lineWidth << " c" << aElement.p_count << " [";
  for (int i = 0; i < aElement.NodeCount(); ++i)
    aOut << aElement.Node(i).number << ":" << aElement.Node(i).GetX() << "," << aElement.Node(i).GetZ() << " ";
  aOut << "] {";
  // Children are written inside the braces of their parent, so the same elements nested
  // differently give a different text.
  for (const auto& child : aElement.p_elements) Describe(*child, aOut);
  aOut << "}\n";
}

// Joins the outline, the elements in their order, the width of each kind and the extent. Name,
// GUID, colours and visibility are left out, so lots that differ just in those describe the same.
std::string Describe(const ParkingLotClass& aLot) {
  std::ostringstream out;
  if (aLot.GetOutLine()) Describe(*aLot.GetOutLine(), out);
  for (const auto& element : aLot.elements) Describe(*element, out);
  for (int32_t id = 0; id < kParkingElementKindCount; ++id) out << aLot.GetLineWidth(id) << " ";
  const GLPointType lo = aLot.GetMinimums(), hi = aLot.GetMaximums();
  out << lo.x << " " << lo.y << " " << lo.z << " " << hi.x << " " << hi.y << " " << hi.z;
  return out.str();
}

TEST(ParkingLotFile, AHandMadeDrawingLoadsEveryKind) {
  Owned<ParkingLotClass> lot = LotFromFile(FixturePath("lot.pfr"));
  ASSERT_NE(nullptr, lot->GetOutLine());
  EXPECT_EQ(4, lot->GetOutLine()->NodeCount());
  std::vector<int32_t> kinds;
  for (const auto& e : lot->elements) kinds.push_back(e->GetKind());
  // The elements keep the order of the drawing, and the outline is held apart from them. Later
  // checks use these positions: 2 is the lane, 3 the stop, 4 and 5 the arrows and 7 the disability
  // mark.
  EXPECT_EQ((std::vector<int32_t>{pekStall, pekStall, pekLane, pekStop, pekArrow, pekArrow, pekBoarding,
                                  pekDisability}),
            kinds);
  // The last element of each kind gives the lot's width; a stop gives none.
  EXPECT_DOUBLE_EQ(0.15, lot->p_lineWidthStall);
  EXPECT_DOUBLE_EQ(0.06, lot->p_lineWidthArrow);
  EXPECT_DOUBLE_EQ(0.12, lot->p_lineWidthLane);
  EXPECT_DOUBLE_EQ(0.1, lot->p_lineWidthDisability);
  EXPECT_DOUBLE_EQ(0.08, lot->p_lineWidthBoarding);
  EXPECT_DOUBLE_EQ(0.1, lot->elements[0]->lineWidth);  // elements keep their own
  EXPECT_EQ(2, lot->elements[7]->p_count);
  // The lane: a straight node, the curve node and its ten arc nodes.
  const ParkingElementClass& lane = *lot->elements[2];
  ASSERT_EQ(12, lane.NodeCount());
  // Index 11 is the last of the arc nodes, after the straight node at 0 and the curve node at 1.
  // Its z is negative because the drawing's y is reversed in a node, so -7 stands for 7 in the
  // drawing.
  EXPECT_NEAR(16.0, lane.Node(11).GetX(), 1e-9);
  EXPECT_NEAR(-7.0, lane.Node(11).GetZ(), 1e-9);
  EXPECT_EQ(7, lot->elements[5]->NodeCount());

  EXPECT_EQ((GLPointType{0, 0, 0, 0}), lot->GetMinimums());
  EXPECT_EQ((GLPointType{20, 5, 10, 0}), lot->GetMaximums());
  EXPECT_EQ("", lot->GetReadMessage());

  // Defaults.
  EXPECT_EQ("Parking", lot->GetName());
  // LotFromFile passes GUIDNULL, and the lot ends up with an id of its own rather than the null
  // one.
  EXPECT_NE(GUIDNULL, lot->GetGuid());
  EXPECT_EQ(GUIDNULL, lot->GetCObjectInsId());
  EXPECT_DOUBLE_EQ(1, lot->GetScale());
  EXPECT_DOUBLE_EQ(5, lot->GetThickness());
  EXPECT_DOUBLE_EQ(5, lot->p_heightOutline);
  // The outline takes the thickness of 5 given to the constructor, but the stop has a height of
  // 0.5.
  EXPECT_DOUBLE_EQ(0.5, lot->p_heightStop);
  EXPECT_DOUBLE_EQ(0.5, lot->elements[3]->p_thickness);
  EXPECT_DOUBLE_EQ(5, lot->GetOutLine()->p_thickness);
  EXPECT_EQ((std::array<uint32_t, 7>{0x808080, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}),
            lot->p_colors);
  EXPECT_EQ(0x80, lot->GetOutLine()->p_r);
  for (int32_t id = 0; id < kParkingElementKindCount; ++id) EXPECT_TRUE(lot->GetVisible(id));
  EXPECT_EQ(nullptr, lot->GetTexture());
  EXPECT_FALSE(lot->p_textureSretchedOutline);
  EXPECT_EQ(0, lot->p_textureLengthOutline);
  EXPECT_DOUBLE_EQ(1, lot->GetOutLine()->textureLength);
  EXPECT_DOUBLE_EQ(1, lot->x);
  EXPECT_DOUBLE_EQ(4, lot->widthParking);
  EXPECT_TRUE(lot->first);
  EXPECT_FALSE(lot->GetIsClone());

  // The drawing text, as read with its CR LF pairs taken out.
  std::string expected = ReadBytes(FixturePath("lot.pfr"));
  // Without a pair in the fixture the comparison below would prove nothing about taking them out.
  // Erasing each CR gives the right text as long as the fixture has no lone CR, which the reader
  // would keep.
  ASSERT_NE(std::string::npos, expected.find("\r\n"));
  std::erase(expected, '\r');
  EXPECT_EQ(expected, lot->GetXml());

  // Read again from its text, the lot is the same.
  Owned<ParkingLotClass> again = LotFromText(lot->GetXml());
  EXPECT_EQ(Describe(*lot), Describe(*again));
  EXPECT_NE(lot->GetGuid(), again->GetGuid());
}

TEST(ParkingLotFile, AnOutlineAloneGivesNoElementsAndNoWidths) {
  Owned<ParkingLotClass> lot = LotFromBody(OutlineXml());
  EXPECT_TRUE(lot->elements.empty());
  ASSERT_NE(nullptr, lot->GetOutLine());
  // A width of 0 means that no top-level element of the kind was read; the outline's own width
  // does not count for any of these kinds.
  for (int32_t id : {pekStall, pekArrow, pekLane, pekDisability, pekBoarding}) EXPECT_EQ(0, lot->GetLineWidth(id));
}

TEST(ParkingLotFile, ASecondOutlineReplacesTheFirst) {
  Owned<ParkingLotClass> lot =
      LotFromBody(OutlineXml() + ElementXml("outline", 0, RectangleNodes(0, 0, 3000, 3000)));
  EXPECT_TRUE(lot->elements.empty());
  // Drawing units are thousandths of a scene unit, so the corner at 3000 is read as 3, which shows
  // that the second rectangle is the one kept.
  EXPECT_DOUBLE_EQ(3, lot->GetOutLine()->Node(1).GetX());
}

TEST(ParkingLotFile, NodesTurnIntoSceneAxesAndWidenTheExtent) {
  Owned<ParkingLotClass> lot = LotFromBody(ElementXml("lane", 100, {{2500, 1000}}));
  const ParkingNodeClass& node = lot->elements[0]->Node(0);
  // The drawing's x of 2500 becomes 2.5, and its y of 1000 becomes a z of -1. With a single node,
  // the lowest and highest extent are the same point.
  EXPECT_EQ((GLPointType{2.5f, 0, -1.0f, 1}), node.GetPosition());
  EXPECT_FLOAT_EQ(2.5f, lot->GetMinimums().x);
  EXPECT_FLOAT_EQ(2.5f, lot->GetMaximums().x);
  EXPECT_FLOAT_EQ(1.0f, lot->GetMinimums().z);  // the drawing's y, not reversed
  EXPECT_FLOAT_EQ(1.0f, lot->GetMaximums().z);

  lot = LotFromBody(ElementXml("lane", 100, {{-1500, 4000}, {3000, -2000}}), 2);
  // The lowest x and y come from different nodes, -1500 from the first and -2000 from the second,
  // so each axis has to be tracked by itself. The 2 in the maximum's y below is the thickness
  // passed in, not a coordinate.
  EXPECT_EQ((GLPointType{-1.5f, 0, -2, 0}), lot->GetMinimums());
  EXPECT_EQ((GLPointType{3, 2, 4, 0}), lot->GetMaximums());
}

// In the last case CR CR LF turns into CR LF: the first CR is followed by another CR and stays,
// and the second goes with its pair. The result holds a pair again, so the text must be gone
// through just once.
TEST(ParkingLotFile, CrLfPairsLeaveTheTextBareLineFeedsStay) {
  TZqTempFolder folder;
  struct Case {
    std::string bytes, xml;
  } cases[] = {
      {DrawingXml(OutlineXml()), DrawingXml(OutlineXml())},
      {"<Parking>\r\n<Element name=\"lane\" width=\"1\" count=\"0\"/>\r\n</Parking>\r\n",
       "<Parking>\n<Element name=\"lane\" width=\"1\" count=\"0\"/>\n</Parking>\n"},
      // A lone CR is no pair.
      {"<Parking>\r\r\n</Parking>\r", "<Parking>\r\n</Parking>\r"},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.File("lot.pfr"), c.bytes);
    EXPECT_EQ(c.xml, LotFromFile(folder.File("lot.pfr"))->GetXml());
  }
}

TEST(ParkingLotFile, OtherElementsAndAttributesChangeNothing) {
  const std::string plain = DrawingXml(OutlineXml() + ElementXml("stall", 100, RectangleNodes(0, 0, 2500, 5000)));
  std::string decorated = plain;
  // Inserts right behind the first place where the searched text stands, so that text must occur
  // in the drawing.
  auto insert = [&](const std::string& after, const std::string& text) {
    decorated.insert(decorated.find(after) + after.size(), text);
  };
  insert("<Parking", " version=\"3\" name=\"stall\" x=\"99\"");
  // The searched text includes what the call above inserted, so these two calls depend on their
  // order. The lower-case element tag is not taken for an Element, since XML names are
  // case-sensitive; the same goes for Width below.
  insert("<Parking version=\"3\" name=\"stall\" x=\"99\">", "<Info><Author>hand</Author></Info><element name=\"lane\"/>");
  insert("<Element name=\"stall\"", " colour=\"red\" Width=\"900\"");
  insert("<Node x=\"2500\"", " z=\"7\" cx=\"3\"");
  EXPECT_EQ(Describe(*LotFromText(plain)), Describe(*LotFromText(decorated)));
  EXPECT_EQ("", LotFromText(decorated)->GetReadMessage());
}

TEST(ParkingLotFile, UnknownKindsAndStrayNodesAreSkippedAndTold) {
  // The skipped elements are tree, bench and tree again, which makes 3, with each kind named once
  // in the message. The stall inside the first tree goes with it and is neither loaded nor
  // counted. The 2 stray nodes are the first and last of the body; those inside skipped elements
  // do not add to that number.
  const std::string body = "<Node x=\"1\" y=\"1\" type=\"straight\" no=\"1\"/>" + OutlineXml() +
                           ElementXml("tree", 100, RectangleNodes(0, 0, 9000, 9000),
                                      ElementXml("stall", 100, RectangleNodes(0, 0, 1000, 1000))) +
                           ElementXml("stall", 150, RectangleNodes(0, 0, 2000, 2000)) +
                           ElementXml("bench", 100, {{1, 1}}) + ElementXml("tree", 100, {}) +
                           "<Node x=\"5\" y=\"5\" type=\"straight\" no=\"1\"/>";
  Owned<ParkingLotClass> lot = LotFromBody(body);
  ASSERT_EQ(1u, lot->elements.size());
  EXPECT_EQ(pekStall, lot->elements[0]->GetKind());
  EXPECT_EQ(4, lot->elements[0]->NodeCount());
  EXPECT_TRUE(lot->elements[0]->p_elements.empty());
  EXPECT_DOUBLE_EQ(0.15, lot->p_lineWidthStall);
  EXPECT_EQ(4, lot->GetOutLine()->NodeCount());
  EXPECT_EQ(
      "Skipped in the lot drawing text: 3 elements of unknown kind (\"tree\", \"bench\") and 2 nodes outside every "
      "element.",
      lot->GetReadMessage());
  // Skipped nodes do not widen the extent.
  EXPECT_EQ((GLPointType{20, 5, 10, 0}), lot->GetMaximums());
}

TEST(ParkingLotFile, NestedElementsBelongToTheirParent) {
  Owned<ParkingLotClass> lot = LotFromBody(ElementXml(
      "stall", 100, RectangleNodes(0, 0, 1000, 1000),
      ElementXml("stop", 50, RectangleNodes(0, 0, 500, 500), ElementXml("lane", 10, {{1, 1}, {2, 2}}))));
  ASSERT_EQ(1u, lot->elements.size());
  ParkingElementClass& stall = *lot->elements[0];
  // Each level must end up with its own nodes, 4, 4 and 2. If an inner element's nodes went to the
  // one around it, the stall would have more than 4.
  EXPECT_EQ(4, stall.NodeCount());
  ASSERT_EQ(1u, stall.p_elements.size());
  EXPECT_EQ(4, stall.p_elements[0]->NodeCount());
  ASSERT_EQ(1u, stall.p_elements[0]->p_elements.size());
  EXPECT_EQ(2, stall.p_elements[0]->p_elements[0]->NodeCount());
  EXPECT_DOUBLE_EQ(0.1, lot->p_lineWidthStall);
  EXPECT_EQ(0, lot->p_lineWidthLane);  // only top-level elements set the lot's widths
  // Nothing may be left here once the reading is done, even after elements nested three deep.
  EXPECT_TRUE(lot->tempElements.empty());
}

// Text that is not well-formed XML is told with line and column, a bad value or node with the line
// alone. A missing attribute is reported as an empty value. A decimal comma, nan and the
// overflowing 1e999 are refused as decimals, and 2.5 is refused as an integer.
TEST(ParkingLotFile, BadDrawingsGiveOneErrorWithTheLine) {
  const std::string node = "<Node x=\"1\" y=\"2\" type=\"straight\" no=\"1\"/>";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"<Parking>\n<Element name=\"stall\" width=\"1\" count=\"0\">\n</Parking>",
       "Cannot read the lot drawing text: line 3, column 3: mismatched tag"},
      {"", "Cannot read the lot drawing text: line 1, column 1: no element found"},
      {"<Parking>\n\n<Element name=\"stall\" width=\"1,5\" count=\"0\"/></Parking>",
       "Cannot read the lot drawing text: line 3: '1,5' is not a valid decimal number (\"width\" of \"Element\")"},
      {"<Parking><Element name=\"stall\" width=\"1\"/></Parking>",
       "Cannot read the lot drawing text: line 1: '' is not a valid integer (\"count\" of \"Element\")"},
      {"<Parking><Element name=\"stall\" width=\"1\" count=\"2.5\"/></Parking>",
       "Cannot read the lot drawing text: line 1: '2.5' is not a valid integer (\"count\" of \"Element\")"},
      {"<Parking><Element name=\"lane\" width=\"1\" count=\"0\">\n<Node x=\"nan\" y=\"2\" type=\"straight\" "
       "no=\"1\"/></Element></Parking>",
       "Cannot read the lot drawing text: line 2: 'nan' is not a valid decimal number (\"x\" of \"Node\")"},
      {"<Parking><Element name=\"lane\" width=\"1\" count=\"0\">\n\n<Node x=\"1\" y=\"1e999\" type=\"end\" "
       "no=\"1\"/></Element></Parking>",
       "Cannot read the lot drawing text: line 3: '1e999' is not a valid decimal number (\"y\" of \"Node\")"},
      {"<Parking><Element name=\"lane\" width=\"1\" count=\"0\"><Node x=\"1\" y=\"2\" type=\"curve\" "
       "no=\"1\" cx=\"0\"/></Element></Parking>",
       "Cannot read the lot drawing text: line 1: '' is not a valid decimal number (\"cy\" of \"Node\")"},
      {"<Parking><Element name=\"lane\" width=\"1\" count=\"0\"><Node x=\"1\" y=\"2\" type=\"straight\" "
       "no=\"one\"/></Element></Parking>",
       "Cannot read the lot drawing text: line 1: 'one' is not a valid integer (\"no\" of \"Node\")"},
      {"<Parking><Element name=\"lane\" width=\"1\" count=\"0\"><Node x=\"1\" y=\"0\" type=\"curve\" no=\"1\" "
       "cx=\"0\" cy=\"0\"/>\n<Node x=\"1\" y=\"1\" type=\"end\" no=\"2\"/>\n" +
           node + "</Element></Parking>",
       "Cannot read the lot drawing text: line 3: node 1 closes an arc that does not start at a curve node"},
  };
  for (const Case& c : cases) {
    // The text is read twice because ErrorOf hands back just the message, so the type of the
    // exception needs a check of its own.
    EXPECT_EQ(c.message, ErrorOf([&] { LotFromText(c.text); })) << c.text;
    EXPECT_THROW(LotFromText(c.text), EParkingLotError);
  }
}

TEST(ParkingLotFile, FileErrorsNameTheFile) {
  TZqTempFolder folder;
  const std::string path = folder.File("broken.pfr");
  // The folder only supplies a path at this point. Nothing has been written there yet, so opening
  // must fail.
  EXPECT_EQ("Cannot open the lot drawing \"" + path + "\"", ErrorOf([&] { LotFromFile(path); }));
  WriteBytes(path, "<Parking>\n<Element name=\"stall\" width=\"x\" count=\"0\"/>\n</Parking>");
  EXPECT_EQ("Cannot read the lot drawing \"" + path +
                "\": line 2: 'x' is not a valid decimal number (\"width\" of \"Element\")",
            ErrorOf([&] { LotFromFile(path); }));
  // Columns count from 1 and point at the name in the closing tag: two tags of 9 characters and
  // the two of "</" put it at 21. The Element has no attributes at all, yet the mismatched tag is
  // what gets reported.
  WriteBytes(path, "<Parking><Element></Parking>");
  EXPECT_EQ("Cannot read the lot drawing \"" + path + "\": line 1, column 21: mismatched tag",
            ErrorOf([&] { LotFromFile(path); }));
}

TEST(ParkingLotFile, ExternalEntitiesAreNeverRead) {
  TZqTempFolder folder;
  // The entity's file really exists and holds a valid stall, so an entity that was followed would
  // show up as an element below.
  WriteBytes(folder.File("more.xml"), ElementXml("stall", 100, RectangleNodes(0, 0, 1000, 1000)));
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Parking [\n<!ENTITY more SYSTEM \"file://" +
                           folder.File("more.xml") + "\">\n]>\n<Parking>" + OutlineXml() + "&more;</Parking>";
  try {
    Owned<ParkingLotClass> lot = LotFromText(text);
    EXPECT_TRUE(lot->elements.empty());
  } catch (const EParkingLotError&) {
    // Refusing the document outright is as good.
  }
}

TEST(ParkingLotFile, TextLotsTakeTheirThumbnail) {
  auto thumbnail = Create<TBitmap>(58, 58);
  // Kept from before the move, to check that the lot holds this very bitmap and not a copy.
  TBitmap* picture = thumbnail.get();
  Owned<ParkingLotClass> lot = Create<ParkingLotClass>(DrawingXml(OutlineXml()), 5.0, GUIDNULL, std::move(thumbnail));
  EXPECT_EQ(picture, lot->GetThumbnail());
  EXPECT_EQ(DrawingXml(OutlineXml()), lot->GetXml());
  // A text that does not read takes its thumbnail with it (the sanitizer
  // build sees a leak otherwise).
  EXPECT_THROW(Create<ParkingLotClass>(std::string("<Parking>"), 5.0, GUIDNULL, Create<TBitmap>(2, 2)),
               EParkingLotError);
}

TEST(ParkingLotFileClone, ACloneOfACloneKeepsTheDefinitionAndSharesItsParts) {
  TZqTestHost host;
  TZqHostTexture texture(TGUID::Parse("{0D4C2B1A-1111-4222-8333-944455556666}"), TBitmap(4, 4));
  Owned<ParkingLotClass> lot = LotFromFile(FixturePath("lot.pfr"));
  lot->SetThumbnail(Create<TBitmap>(58, 58));
  lot->SetTexture(&texture);
  // From here on the definition gets values that differ from the defaults, so a setting that Clone
  // forgets cannot pass unnoticed.
  lot->SetElementColor(pekStall, 0x0000FF);
  lot->SetElementVisible(pekArrow, false);
  lot->SetElementLineWidth(pekLane, 0.3);
  lot->SetElementThickness(pekStop, 0.2);
  lot->SetElementThickness(pekOutline, 0.25);
  lot->SetElementTextureStretched(pekOutline, true);
  lot->SetElementTextureUnit(pekOutline, 2, 3);
  lot->p_textureRatioOutline = true;
  lot->SetName("North");
  lot->SetId(12);

  Owned<ParkingLotClass> clone = lot->Clone();
  Owned<ParkingLotClass> cloneOfClone = clone->Clone();
  // The copy of a copy goes through the same checks, since it must refer to the definition and not
  // to the clone it was made from.
  for (ParkingLotClass* copy : {clone.get(), cloneOfClone.get()}) {
    EXPECT_EQ(lot->GetGuid(), copy->GetGuid());
    EXPECT_TRUE(copy->GetIsClone());
    EXPECT_EQ(lot->GetThumbnail(), copy->GetThumbnail());
    EXPECT_EQ(&texture, copy->GetTexture());
    EXPECT_EQ("North", copy->GetName());
    EXPECT_EQ(0, copy->GetId());  // not copied
    EXPECT_EQ(lot->GetXml(), copy->GetXml());
    // Compared with the first clone because the definition can differ: its first stall was read
    // with a width of 0.1, and in a copy it has the lot's 0.15.
    EXPECT_EQ(Describe(*clone), Describe(*copy));
    ASSERT_EQ(lot->elements.size(), copy->elements.size());
    EXPECT_EQ(lot->elements[2]->NodeCount(), copy->elements[2]->NodeCount());
    EXPECT_DOUBLE_EQ(lot->elements[5]->Node(3).GetX(), copy->elements[5]->Node(3).GetX());
    EXPECT_EQ(0x0000FFu, copy->GetColor(pekStall));
    // Red is the low byte of a colour, so 0x0000FF gives a full 255 here.
    EXPECT_EQ(255, copy->elements[0]->p_r);
    EXPECT_FALSE(copy->GetVisible(pekArrow));
    EXPECT_FALSE(copy->elements[4]->p_visible);
    // The lot's widths now reach every element of the kind.
    EXPECT_DOUBLE_EQ(0.3, copy->elements[2]->lineWidth);
    EXPECT_DOUBLE_EQ(0.15, copy->elements[0]->lineWidth);
    EXPECT_DOUBLE_EQ(0.2, copy->elements[3]->p_thickness);
    EXPECT_DOUBLE_EQ(0.25, copy->GetOutLine()->p_thickness);
    EXPECT_TRUE(copy->GetOutLine()->p_textureStretched);
    EXPECT_DOUBLE_EQ(2, copy->GetOutLine()->textureLength);
    EXPECT_DOUBLE_EQ(3, copy->GetOutLine()->textureWidth);
    EXPECT_TRUE(copy->p_textureRatioOutline);
    EXPECT_DOUBLE_EQ(1, copy->GetScale());
    EXPECT_DOUBLE_EQ(1, copy->elements[0]->scale);
    // Unlike the thumbnail and the texture, the stall's GLVBO and the elements belong to each
    // copy, so a change to one lot's elements does not reach the other's.
    EXPECT_NE(lot->p_elementStallGLVBO.get(), copy->p_elementStallGLVBO.get());
    EXPECT_NE(lot->elements[0].get(), copy->elements[0].get());
  }
  // One user is registered first, so that a release by either clone would show as 0 below. The
  // clones go before the definition because they point at its thumbnail and texture.
  texture.AcquireTexture();
  cloneOfClone.reset();
  clone.reset();
  EXPECT_EQ(1, texture.GetUsers());  // clones release nothing
  // Reading the width also shows that the bitmap outlived the clones that shared it.
  EXPECT_EQ(58, lot->GetThumbnail()->GetWidth());
  lot.reset();
  EXPECT_EQ(0, texture.GetUsers());  // the definition releases its texture
}

TEST(ParkingLotFileClone, DefinitionsInUseCannotBeDeleted) {
  Owned<ParkingLotClass> lot = LotFromBody(OutlineXml());
  Owned<ParkingLotClass> other = LotFromBody(OutlineXml());
  // The lot is listed twice and not first, so CanDelete has to look past the first entry.
  std::vector<TGUID> placed = {other->GetGuid(), lot->GetGuid(), lot->GetGuid()};
  EXPECT_FALSE(lot->CanDelete(placed));
  EXPECT_FALSE(other->CanDelete(placed));
  // Removes both entries of the lot at once; one left over would still block the deletion. The
  // other definition's entry stays and must not matter.
  std::erase(placed, lot->GetGuid());
  EXPECT_TRUE(lot->CanDelete(placed));
  EXPECT_TRUE(lot->CanDelete({}));
}

}  // namespace
