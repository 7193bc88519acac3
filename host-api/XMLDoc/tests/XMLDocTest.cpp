// The document binding: parsing and binding the root, children made on
// first access, collections in order, typed attributes and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "XMLDoc/XMLDoc.h"

TEST(XMLDocDocument, BindsTheRootMakingItWhenMissingAndRefusesBadText) {
  TXMLDocument doc;
  doc.LoadFromXML("  ");
  EXPECT_TRUE(doc.DocumentElement().IsNull());
  TXMLNode root = doc.GetDocBinding("Root");
  EXPECT_EQ(root.XML(), "<Root/>");

  doc.LoadFromXML("<?xml version=\"1.0\"?><Root a=\"1\"><B/></Root>");
  EXPECT_EQ(doc.GetDocBinding("Root").XML(), "<Root a=\"1\"><B/></Root>") << "no declaration";
  // This call removes the element bound just before, so a node kept from the earlier binding must
  // not be used after it.
  EXPECT_EQ(doc.GetDocBinding("Other").XML(), "<Other/>") << "another root takes the place";

  try {
    // The document holds Other at this point, so the null element checked below shows that a
    // failed load drops the earlier contents too.
    doc.LoadFromXML("<Root><B></Root>");
    ADD_FAILURE() << "no error";
  } catch (const EXMLDocError& e) {
    EXPECT_NE(std::string(e.what()).find("not well-formed"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(doc.DocumentElement().IsNull()) << "nothing half-read stays";
}

TEST(XMLDocNode, ChildrenAreMadeOnFirstAccessAndKeptInOrder) {
  TXMLDocument doc;
  TXMLNode root = doc.GetDocBinding("R");
  TXMLNode list = root.ChildNode("List");
  // The nodes are compared by their text; the count of 1 below is what proves that the second call
  // found the element instead of appending another.
  EXPECT_EQ(root.ChildNode("List").XML(), list.XML());
  EXPECT_EQ(root.ChildCount("List"), 1);
  list.AddChild("I").SetInteger("n", 1);
  list.AddChild("I").SetInteger("n", 3);
  // The list holds 1 and 3, so index 1 puts 2 before the 3; index 9 lies past the three elements
  // and appends 4, which makes n equal the index plus one.
  list.InsertChild("I", 1).SetInteger("n", 2);
  list.InsertChild("I", 9).SetInteger("n", 4);
  list.AddChild("Other");
  ASSERT_EQ(list.ChildCount("I"), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Child("I", i).GetInteger("n"), i + 1);
  EXPECT_TRUE(list.Child("I", 4).IsNull());
  EXPECT_TRUE(list.Child("I", -1).IsNull());
  list.ClearChildren("I");
  EXPECT_EQ(list.XML(), "<List><Other/></List>");
  list.ClearChildren();
  EXPECT_EQ(list.XML(), "<List/>");
}

TEST(XMLDocNode, TypedAttributesRoundTripAndNameWhatIsWrong) {
  TXMLDocument doc;
  TXMLNode n = doc.GetDocBinding("N");
  n.SetDouble("d", 0.1);
  n.SetSingle("f", 0.1f);
  n.SetInteger("i", -7);
  // This value needs more digits than a double holds, so it comes back whole only if no step goes
  // through floating point.
  n.SetInteger("l", std::numeric_limits<int64_t>::max());
  n.SetBoolean("b", true);
  n.SetAttribute("t", "a<\"&b");
  EXPECT_EQ(n.GetAttribute("d"), "0.1");
  EXPECT_EQ(n.GetDouble("d"), 0.1);
  EXPECT_EQ(n.GetSingle("f"), 0.1f);
  EXPECT_EQ(n.GetInteger("i"), -7);
  EXPECT_EQ(n.GetInt64("l"), std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(n.GetBoolean("b"));
  EXPECT_EQ(n.GetAttribute("t"), "a<\"&b");
  EXPECT_EQ(n.GetAttribute("none"), "");

  TXMLDocument back;
  back.LoadFromXML(n.XML());
  TXMLNode r = back.DocumentElement();
  EXPECT_EQ(r.GetDouble("d"), 0.1);
  EXPECT_EQ(r.GetSingle("f"), 0.1f);
  EXPECT_EQ(r.GetAttribute("t"), "a<\"&b");

  // The bad values fail for different reasons: 1.5 has a fraction, 3000000000 exceeds the 32-bit
  // limit of 2147483647, the comma is no decimal point, and 1e39 passes the float maximum of about
  // 3.4e38 though a double could hold it.
  back.LoadFromXML("<N b1=\"TRUE\" b2=\"False\" b3=\"yes\" i=\"1.5\" big=\"3000000000\" d=\"1,5\" f=\"1e39\"/>");
  r = back.DocumentElement();
  EXPECT_TRUE(r.GetBoolean("b1"));
  EXPECT_FALSE(r.GetBoolean("b2"));
  const struct {
    const char* name;
    const char* message;
  } bad[] = {{"b3", "'yes' of the attribute \"b3\" of \"N\" is not a valid boolean value."},
             {"i", "'1.5' of the attribute \"i\" of \"N\" is not a valid integer value."},
             {"big", "'3000000000' of the attribute \"big\" of \"N\" is not a valid integer value."},
             {"d", "'1,5' of the attribute \"d\" of \"N\" is not a valid floating point value."},
             {"f", "'1e39' of the attribute \"f\" of \"N\" is not a valid single precision value."},
             {"gone", "The attribute \"gone\" of \"N\" is missing."}};
  for (const auto& c : bad) {
    try {
      const std::string name = c.name;
      if (name == "b3") r.GetBoolean(name);
      else if (name == "d") r.GetDouble(name);
      else if (name == "f") r.GetSingle(name);
      else r.GetInteger(name);
      ADD_FAILURE() << c.name;
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}
